// The launcher window under the (private) X server: its controls, texts, places
// and initial states, the settings that start, a close request and quit produce,
// and what it paints.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Item.H>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/launcher.h"
#include "app/shell.h"
#include "platform/display.h"
#include "platform/messages.h"
#include "platform/png_io.h"
#include "test_support.h"
#include "x11_helpers.h"

namespace {

// Exercises the launcher window on a test X display. Each fixture test opens it through
// launcherOpen with a mode list and a desktop mode, drives it either directly or from inside
// launcherRunLoop through a one-shot timeout, then reads back widget state, the settings record or
// the painted pixels. The fixture requires the display and resets shell state before every test
// and destroys any window still open afterwards. The LauncherRun tests go through runLauncher
// instead and find buttons by their labels. Modes lists 800x600/32 twice so that duplicates can be
// seen to survive into the list.
const std::vector<DisplayMode> Modes = {
    {640, 480, 32}, {800, 600, 16}, {800, 600, 32}, {800, 600, 32}, {1024, 768, 32}};
// Passed to every launcherOpen; the settings fall back to it when 800x600/32 is not offered, as
// the second and third tests show.
const DisplayMode Desktop{1280, 1024, 32};

// Fl_Choice::size() counts the terminating empty menu item, so the loop stops one short of it. A
// null label becomes an empty string so the result still has one entry per item.
std::vector<std::string> menuTexts(Fl_Choice* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->size() - 1; ++i) out.push_back(c->menu()[i].label() ? c->menu()[i].label() : "");
    return out;
}

// Runs `act` from inside the launcher's loop, the way a user acts while it waits.
std::function<void()> g_action;
// FLTK's timeout callback gets only a void pointer, here unused, so the action is reached through
// the global g_action.
void runAction(void*) { g_action(); }
// Stores the action, schedules it 0.05 s ahead and only then enters launcherRunLoop. In every test
// the action is what ends the loop, by starting, by sending Return or by sending a close request.
void runLoopWith(LauncherWindow& w, std::function<void()> act) {
    g_action = std::move(act);
    Fl::add_timeout(0.05, runAction);
    launcherRunLoop(w);
}

class Launcher : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp skips the test body. resetShellState gives each test the same shell
    // state.
    void SetUp() override {
        ASSERT_TRUE(ensureDisplay(1280, 1024));
        resetShellState();
    }
    // Tests that loop over cases destroy each window themselves; this handles a window left open
    // by a single-window test.
    void TearDown() override {
        if (w.window) launcherDestroy(w);
    }
    LauncherWindow w;
};

}  // namespace

TEST_F(Launcher, WindowHasTheControlsTextsPlacesAndInitialStates) {
    // settleDisplay pumps events and syncs with the server so the window is mapped before its root
    // position is read.
    ASSERT_TRUE(launcherOpen(w, Modes, Desktop));
    settleDisplay();
    EXPECT_STREQ(w.window->label(), "glTOLV System Launcher");
    EXPECT_EQ(w.window->w(), 210);
    EXPECT_EQ(w.window->h(), 325);
    // Centred on the screen, halves rounded toward zero; with no window manager
    // on the test server the X window sits exactly there.
    int sx, sy, sw, sh;
    Fl::screen_xywh(sx, sy, sw, sh, 0);
    int rootX = -1, rootY = -1;
    windowRootPosition(w.window, rootX, rootY);
    // With a screen of 1280x1024 at 0,0: x = (1280-210)/2 = 535 and y = (1024-325)/2 = 349, since
    // 699/2 truncates.
    EXPECT_EQ(rootX, sx + (sw - 210) / 2);
    EXPECT_EQ(rootY, sy + (sh - 325) / 2);

    struct Expected {
        Fl_Widget* control;
        const char* text;
        ControlPlace place;
        bool dropDown;
    };
    // Rows are in creation order. Rows with null text are the drop-downs, whose labels are not
    // compared.
    const Expected controls[] = {
        {w.resolution, nullptr, {20, 33, 135, 120}, true},
        {w.fullScreen, "Fullscreen", {20, 60, 175, 20}, false},
        {w.textureDepth, nullptr, {20, 113, 135, 120}, true},
        {w.compression, "Compression (Ugly+Fast)", {20, 140, 175, 20}, false},
        {w.trilinear, "TriLinear Filter (Pretty+Slow)", {20, 160, 175, 20}, false},
        {w.sound, nullptr, {20, 213, 135, 120}, true},
        {w.start, "Let's trip!", {10, 270, 75, 22}, false},
        {w.quit, "Outta here!", {120, 270, 75, 22}, false},
    };
    // Starts at -1 so a first control at child index 0 still passes EXPECT_GT.
    int previousIndex = -1;
    for (const Expected& e : controls) {
        ASSERT_NE(e.control, nullptr);
        // Names the failing row; the three drop-downs share one trace text.
        SCOPED_TRACE(e.text ? e.text : "drop-down list");
        if (e.text) {
            EXPECT_STREQ(e.control->label(), e.text);
        }
        EXPECT_EQ(e.control->x(), e.place.x);
        EXPECT_EQ(e.control->y(), e.place.y);
        EXPECT_EQ(e.control->w(), e.place.width);
        // A drop-down list's place counts its open list; closed it is one line high.
        EXPECT_EQ(e.control->h(), e.dropDown ? DropDownHeight : e.place.height);
        EXPECT_EQ(e.control->labelfont(), w.font);
        EXPECT_EQ(e.control->labelsize(), w.fontSize);
        if (e.dropDown) {
            // dropDown is set only on the three Fl_Choice rows, which is what lets the cast reach
            // textfont and textsize.
            auto* c = static_cast<Fl_Choice*>(e.control);
            EXPECT_EQ(c->textfont(), w.font);
            EXPECT_EQ(c->textsize(), w.fontSize);
        }
        // Controls are created (and reached by the keyboard) in the table's order.
        int index = w.window->find(e.control);
        EXPECT_GT(index, previousIndex);
        previousIndex = index;
    }
    // Goes through Fl_Widget so that dynamic_cast checks the runtime type: the full-screen control
    // must be a check button.
    EXPECT_NE(dynamic_cast<Fl_Check_Button*>(static_cast<Fl_Widget*>(w.fullScreen)), nullptr);

    // Every mode in enumeration order, duplicates kept; the first 800x600 / 32 selected.
    EXPECT_EQ(menuTexts(w.resolution),
              (std::vector<std::string>{"640x480 / 32", "800x600 / 16", "800x600 / 32", "800x600 / 32",
                                        "1024x768 / 32"}));
    // Index 2 is the first of the two 800x600/32 entries; the duplicate at index 3 is not the one
    // chosen.
    EXPECT_EQ(w.resolution->value(), 2);
    EXPECT_EQ(menuTexts(w.textureDepth),
              (std::vector<std::string>{"Default", "16Bit (Ugly+Fast)", "32Bit (Pretty+Slow)"}));
    EXPECT_EQ(w.textureDepth->value(), 0);
    EXPECT_EQ(menuTexts(w.sound),
              (std::vector<std::string>{"Default", "No Sound", "Direct Sound", "Windows Wave Out"}));
    EXPECT_EQ(w.sound->value(), 0);
    EXPECT_EQ(w.fullScreen->value(), 1);
    EXPECT_EQ(w.compression->value(), 1);
    EXPECT_EQ(w.trilinear->value(), 1);
    // Start holds keyboard focus as soon as the window opens.
    EXPECT_EQ(Fl::focus(), w.start);

    const char* labelTexts[] = {"Resolution / Bits", "Textures", "Sound Driver"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(w.labels[i]->label(), labelTexts[i]);
        // This exact colour is what the painting test counts as solid pixels.
        EXPECT_EQ(w.labels[i]->labelcolor(), fl_rgb_color(0, 0, 128));
        EXPECT_EQ(w.labels[i]->labelfont(), w.font);
    }

    // Tahoma where installed, else its narrow relative, else any sans-serif face;
    // one font whose lines are 15 pixels high.
    int fonts = Fl::set_fonts(nullptr);
    auto installed = [&](const char* name) {
        for (int i = 0; i < fonts; ++i)
            if (std::strcmp(Fl::get_font(Fl_Font(i)), name) == 0) return true;
        return false;
    };
    const char* expectedFace = installed(" Tahoma")                  ? " Tahoma"
                               : installed(" DejaVu Sans Condensed") ? " DejaVu Sans Condensed"
                                                                     : Fl::get_font(FL_HELVETICA);
    EXPECT_STREQ(Fl::get_font(Fl_Font(w.font)), expectedFace);
    // Together the two checks pin the size to the largest one whose line fits 15 pixels: if size
    // 12 gives 15 and size 13 gives 16, fontSize must be 12.
    EXPECT_LE(fontLineHeight(w.font, w.fontSize), 15);
    EXPECT_GT(fontLineHeight(w.font, w.fontSize + 1), 15);
    // Every text fits its control at that size.
    for (Fl_Widget* c : {static_cast<Fl_Widget*>(w.fullScreen), static_cast<Fl_Widget*>(w.compression),
                         static_cast<Fl_Widget*>(w.trilinear)}) {
        SCOPED_TRACE(c->label());
        // The check mark, its gap and the label's inset come first.
        EXPECT_LE(fontTextWidth(w.font, w.fontSize, c->label()) + w.fontSize + 7, c->w());
    }
    for (Fl_Widget* c : {static_cast<Fl_Widget*>(w.start), static_cast<Fl_Widget*>(w.quit)}) {
        SCOPED_TRACE(c->label());
        // Buttons allow 6 pixels beyond the text width.
        EXPECT_LE(fontTextWidth(w.font, w.fontSize, c->label()) + 6, c->w());
    }

    // A title and a border, no caption buttons.
    EXPECT_EQ(motifDecorations(w.window), 2 | 8);
}

// Each case reopens the fixture's window with its own mode list and destroys it at the end of the
// pass.
TEST_F(Launcher, WithoutThePreferredModeTheDesktopsModeIsSelectedWhenOffered) {
    const struct {
        const char* name;
        std::vector<DisplayMode> modes;
        int selected;  // -1: nothing
    } cases[] = {
        {"the desktop's mode", {{640, 480, 16}, {1280, 1024, 16}, {1280, 1024, 32}, {1280, 1024, 32}}, 2},
        {"neither offered", {{640, 480, 16}, {800, 600, 16}, {1024, 768, 32}}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(launcherOpen(w, c.modes, Desktop));
        EXPECT_EQ(w.resolution->value(), c.selected);
        if (c.selected < 0) {
            // With nothing selected, value() is -1 and text() is null.
            EXPECT_EQ(w.resolution->text(), nullptr);
        } else {
            EXPECT_STREQ(w.resolution->text(), "1280x1024 / 32");
        }
        launcherDestroy(w);
    }
}

TEST_F(Launcher, StartAndCloseRequestProduceTheSettingsOfTheControls) {
    struct Case {
        const char* name;
        std::vector<DisplayMode> modes;
        std::function<void(LauncherWindow&)> change;
        bool closeRequest;  // close the window instead of pressing start
        LauncherSettingsRecord expected;
    };
    auto untouched = [](LauncherWindow&) {};
    auto changeAll = [](LauncherWindow& l) {
        l.fullScreen->value(0);
        l.compression->value(0);
        // Index 4 of Modes is 1024x768/32. Depth index 2 maps to Bits32 and sound index 3 maps to
        // HardwareDevice, as the expected rows show.
        l.resolution->value(4);
        l.textureDepth->value(2);
        l.sound->value(3);
    };
    auto onlyTrilinearOff = [](LauncherWindow& l) {
        l.trilinear->value(0);
        l.textureDepth->value(1);
        l.sound->value(1);
    };
    // Offers neither 800x600/32 nor the desktop mode, so nothing is selected and start takes
    // Desktop's 1280x1024/32.
    const std::vector<DisplayMode> without800{{640, 480, 16}, {1024, 768, 32}};
    constexpr TextureDepth DefaultDepth = TextureDepth::Default, Depth16 = TextureDepth::Bits16,
                           Depth32 = TextureDepth::Bits32;
    constexpr SoundOutputChoice DefaultSound = SoundOutputChoice::Default, NoSound = SoundOutputChoice::NoSound,
                                Device = SoundOutputChoice::HardwareDevice;
    // expected: width, height, bits, fullScreen, compression, trilinear, depth, sound, windowed
    const Case cases[] = {
        {"start untouched", Modes, untouched, false, {800, 600, 32, true, true, true, DefaultDepth, DefaultSound, false}},
        {"close untouched", Modes, untouched, true, {800, 600, 32, true, true, true, DefaultDepth, DefaultSound, false}},
        {"start after changes", Modes, changeAll, false, {1024, 768, 32, false, false, true, Depth32, Device, false}},
        {"close after changes", Modes, onlyTrilinearOff, true, {800, 600, 32, true, true, false, Depth16, NoSound, false}},
        {"desktop sound server", Modes, [](LauncherWindow& l) { l.sound->value(2); }, false,
         {800, 600, 32, true, true, true, DefaultDepth, SoundOutputChoice::DesktopServer, false}},
        {"no selection takes the desktop", without800, untouched, false,
         {1280, 1024, 32, true, true, true, DefaultDepth, DefaultSound, false}},
        {"no modes at all", {}, untouched, true, {1280, 1024, 32, true, true, true, DefaultDepth, DefaultSound, false}},
    };
    // Start and a close request must both end in state Started with the window hidden and the
    // controls' settings recorded, so closing acts like starting. The windowed field is not
    // compared here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(launcherOpen(w, c.modes, Desktop));
        settleDisplay();
        runLoopWith(w, [&] {
            c.change(w);
            if (c.closeRequest)
                sendCloseRequest(w.window);
            else
                w.start->do_callback();
        });
        EXPECT_EQ(w.state, LauncherState::Started);
        EXPECT_FALSE(w.window->shown());
        const LauncherSettingsRecord& s = w.settings;
        EXPECT_EQ(s.width, c.expected.width);
        EXPECT_EQ(s.height, c.expected.height);
        EXPECT_EQ(s.bits, c.expected.bits);
        EXPECT_EQ(s.fullScreen, c.expected.fullScreen);
        EXPECT_EQ(s.textureCompression, c.expected.textureCompression);
        EXPECT_EQ(s.trilinear, c.expected.trilinear);
        EXPECT_EQ(s.textureDepth, c.expected.textureDepth);
        EXPECT_EQ(s.soundOutput, c.expected.soundOutput);
        launcherDestroy(w);
    }
}

TEST_F(Launcher, EscapeDoesNotCloseAndEnterStarts) {
    ASSERT_TRUE(launcherOpen(w, Modes, Desktop));
    settleDisplay();
    bool openAfterEscape = false;
    runLoopWith(w, [&] {
        sendKey(w.window, TestKey::Escape);
        settleDisplay();
        // State is sampled inside the action while the loop still runs; Return then ends it.
        openAfterEscape = w.state == LauncherState::Open && w.window->shown();
        sendKey(w.window, TestKey::Return);
    });
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(w.state, LauncherState::Started);
    // A width of 800 shows that Return took the preselected 800x600 mode.
    EXPECT_EQ(w.settings.width, 800);
}

TEST_F(Launcher, LabelsArePaintedDarkBlueFromTheirCorners) {
    ASSERT_TRUE(launcherOpen(w, Modes, Desktop));
    // Repeated settling lets the window finish painting before the capture.
    for (int i = 0; i < 20; ++i) settleDisplay();
    int width = 0, height = 0;
    std::vector<uint8_t> rgb = grabWindow(w.window, width, height);
    ASSERT_EQ(width, 210);
    ASSERT_EQ(height, 325);
    // Optional: writes the capture to a PNG for inspection; the checks do not depend on it.
    if (const char* shot = std::getenv("GLTOLV_LAUNCHER_SHOT")) writePng(shot, width, height, 3, rgb.data());
    for (const LauncherLabel& l : LauncherLabels) {
        SCOPED_TRACE(l.text);
        // Ink is dark blue; smoothed glyph edges blend it with the grey.
        int ink = 0, solid = 0, left = width, top = height;
        // Scans from 5 pixels above and to the left of each label's corner, down 25 rows and
        // across to x = 199.
        for (int y = l.y - 5; y < l.y + 20; ++y)
            for (int x = l.x - 5; x < 200; ++x) {
                const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
                // Equal red and green with blue more than 60 above them catches the ink and its
                // blends. For example, (0,0,128) and (96,96,160) pass (160 > 156), while a neutral
                // grey such as (192,192,192) fails.
                if (p[0] == p[1] && p[2] > p[0] + 60) {
                    ++ink;
                    left = std::min(left, x);
                    top = std::min(top, y);
                }
                // At least one unblended (0,0,128) pixel must exist.
                if (p[0] == 0 && p[1] == 0 && p[2] == 128) ++solid;
            }
        EXPECT_GT(ink, 40);
        EXPECT_GT(solid, 0);
        // Glyphs start a pixel or two inside their cell.
        EXPECT_GE(left, l.x);
        EXPECT_LE(left, l.x + 3);
        EXPECT_GE(top, l.y);
        EXPECT_LE(top, l.y + 6);
    }
}

TEST(LauncherRun, QuitEndsTheProgramAtOnceWithoutADisplay) {
    // The "threadsafe" style re-runs the test binary for the child, so the child starts fresh
    // rather than from a forked copy of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(ensureDisplay(1280, 1024));
    // Quit must exit with code 0 inside runLauncher after running the registered exit procedures.
    // Returning from runLauncher would print "display created" and exit with 3 instead.
    EXPECT_EXIT(
        {
            registerExitProcedure([] { std::fputs("exit procedures ran\n", stderr); });
            Fl::add_timeout(0.1, [](void*) {
                Fl_Window* win = Fl::first_window();
                // No LauncherWindow is available here, so the quit button is found among the first
                // window's children by its label.
                for (int i = 0; win && i < win->children(); ++i) {
                    Fl_Widget* c = win->child(i);
                    if (c->label() && std::strcmp(c->label(), "Outta here!") == 0) c->do_callback();
                }
            });
            runLauncher(nullptr, nullptr, 0);
            std::fputs("display created\n", stderr);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "exit procedures ran");
}

TEST(LauncherRun, StartCreatesTheDisplayWithTheChosenSettings) {
    ASSERT_TRUE(ensureDisplay(1280, 1024));
    resetShellState();
    // Unlike the fixture tests, this one initialises the toolkit itself before runLauncher.
    initToolkit(nullptr, nullptr);
    Fl::add_timeout(0.1, [](void*) {
        Fl_Window* win = Fl::first_window();
        ASSERT_NE(win, nullptr);
        Fl_Widget* start = nullptr;
        for (int i = 0; i < win->children(); ++i) {
            Fl_Widget* c = win->child(i);
            if (!c->label()) continue;
            if (std::strcmp(c->label(), "Fullscreen") == 0) static_cast<Fl_Check_Button*>(c)->value(0);
            if (std::strcmp(c->label(), "Let's trip!") == 0) start = c;
        }
        ASSERT_NE(start, nullptr);
        start->do_callback();
    });
    runLauncher(nullptr, nullptr, 0);
    // The expected mode is the current desktop mode unless the display lists 800x600/32, matching
    // how the launcher chooses.
    DisplayMode expected = currentDisplayMode();
    for (const DisplayMode& m : listDisplayModes())
        if (m == DisplayMode{800, 600, 32}) expected = m;
    EXPECT_EQ(LauncherSettings.width, expected.width);
    EXPECT_EQ(LauncherSettings.height, expected.height);
    EXPECT_EQ(LauncherSettings.bits, expected.bits);
    // Clearing the Fullscreen box gives fullScreen false and windowed true.
    EXPECT_FALSE(LauncherSettings.fullScreen);
    EXPECT_TRUE(LauncherSettings.windowed);
    EXPECT_TRUE(LauncherSettings.textureCompression);
    EXPECT_TRUE(LauncherSettings.trilinear);
    EXPECT_EQ(Fl::first_window(), nullptr);  // the launcher is gone
}
