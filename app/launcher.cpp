// The launcher window (FLTK): controls, close handling and the run before the display.
#include "app/launcher.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Item.H>

#include <cstring>

#include "app/display.h"
#include "app/launcher_toolkit.h"
#include "platform/display.h"
#include "platform/messages.h"

namespace {

// An entry of a fixed choice list: its text and the setting it stands for.
template <typename T>
struct ListItem {
    const char* text;
    T value;
};

// The lists in display order; the selected index maps to a value through these.
constexpr ListItem<TextureDepth> TextureDepthItems[] = {{"Default", TextureDepth::Default},
                                                        {"16Bit (Ugly+Fast)", TextureDepth::Bits16},
                                                        {"32Bit (Pretty+Slow)", TextureDepth::Bits32}};
constexpr ListItem<SoundOutputChoice> SoundItems[] = {{"Default", SoundOutputChoice::Default},
                                                      {"No Sound", SoundOutputChoice::NoSound},
                                                      {"Direct Sound", SoundOutputChoice::DesktopServer},
                                                      {"Windows Wave Out", SoundOutputChoice::HardwareDevice}};

// FLTK indents left-aligned labels by 3 pixels inside their box; the box starts
// that much further left so the text begins at the label's corner.
constexpr int LabelInset = 3;

void styleControl(Fl_Widget* c, const LauncherWindow& w) {
    c->labelfont(Fl_Font(w.font));
    c->labelsize(w.fontSize);
}

Fl_Choice* addList(const ControlPlace& p, const LauncherWindow& w) {
    auto* c = new Fl_Choice(p.x, p.y, p.width, DropDownHeight);
    styleControl(c, w);
    c->textfont(Fl_Font(w.font));
    c->textsize(w.fontSize);
    return c;
}

Fl_Check_Button* addCheckBox(const ControlPlace& p, const char* text, const LauncherWindow& w) {
    auto* c = new Fl_Check_Button(p.x, p.y, p.width, p.height, text);
    styleControl(c, w);
    c->value(1);
    return c;
}

// Fixed texts go through add(), which would read "/" as a submenu; none of them has one.
template <typename T, size_t N>
void addFixedItems(Fl_Choice* c, const ListItem<T> (&items)[N]) {
    for (const ListItem<T>& item : items) c->add(item.text);
    c->value(0);
}

// The value of the list's selected entry; the first entry's when none is selected.
template <typename T, size_t N>
T selectedValue(const Fl_Choice* c, const ListItem<T> (&items)[N]) {
    int index = c->value();
    return index >= 0 && size_t(index) < N ? items[index].value : items[0].value;
}

void onStart(Fl_Widget*, void* data) {
    // The start button sends the window a close request.
    launcherCloseRequest(*static_cast<LauncherWindow*>(data));
}

void onQuit(Fl_Widget*, void*) { exitProgram(0); }

void onWindowCallback(Fl_Widget*, void* data) {
    // FLTK also calls this for the Escape key; only a real close request counts.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    launcherCloseRequest(*static_cast<LauncherWindow*>(data));
}

}  // namespace

int preferredModeIndex(const std::vector<std::string>& texts, const std::vector<DisplayMode>& modes,
                       const DisplayMode& desktop) {
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i].compare(0, std::strlen(PreferredModeText), PreferredModeText) == 0) return int(i);
    // Today's screens rarely offer 800x600; the mode the desktop runs in always works.
    for (size_t i = 0; i < modes.size(); ++i)
        if (modes[i] == desktop) return int(i);
    return -1;
}

bool launcherOpen(LauncherWindow& w, const std::vector<DisplayMode>& modes, const DisplayMode& desktop) {
    if (!launcherOpenDisplay()) return false;
    w.modes = modes;
    w.desktop = desktop;
    w.state = LauncherState::Open;
    w.font = launcherFont();
    w.fontSize = launcherFontSize(w.font);

    int sx = 0, sy = 0, sw = 0, sh = 0;
    Fl::screen_xywh(sx, sy, sw, sh, 0);
    w.window = new Fl_Double_Window(sx + (sw - LauncherClientWidth) / 2, sy + (sh - LauncherClientHeight) / 2,
                                    LauncherClientWidth, LauncherClientHeight, LauncherTitle);
    w.window->callback(onWindowCallback, &w);

    for (int i = 0; i < 3; ++i) {
        const LauncherLabel& l = LauncherLabels[i];
        auto* box = new Fl_Box(l.x - LabelInset, l.y, LauncherClientWidth - l.x, LauncherFontHeight + 2, l.text);
        box->box(FL_NO_BOX);
        box->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_TOP);
        box->labelcolor(fl_rgb_color(LabelRed, LabelGreen, LabelBlue));
        styleControl(box, w);
        w.labels[i] = box;
    }

    w.resolution = addList(ResolutionPlace, w);
    // Mode texts contain "/", so the menu is built from items instead of add().
    w.modeTexts.clear();
    for (const DisplayMode& m : modes) w.modeTexts.push_back(displayModeText(m.width, m.height, m.bits));
    w.modeItems.assign(w.modeTexts.size() + 1, Fl_Menu_Item{});
    for (size_t i = 0; i < w.modeTexts.size(); ++i) w.modeItems[i].text = w.modeTexts[i].c_str();
    w.resolution->menu(w.modeItems.data());
    w.resolution->value(static_cast<const Fl_Menu_Item*>(nullptr));  // nothing selected
    const int preferred = preferredModeIndex(w.modeTexts, modes, desktop);
    if (preferred >= 0) w.resolution->value(preferred);
    w.fullScreen = addCheckBox(FullScreenPlace, "Fullscreen", w);

    w.textureDepth = addList(TextureDepthPlace, w);
    addFixedItems(w.textureDepth, TextureDepthItems);
    w.compression = addCheckBox(CompressionPlace, "Compression (Ugly+Fast)", w);
    w.trilinear = addCheckBox(TrilinearPlace, "TriLinear Filter (Pretty+Slow)", w);

    w.sound = addList(SoundPlace, w);
    addFixedItems(w.sound, SoundItems);

    w.start = new Fl_Button(StartPlace.x, StartPlace.y, StartPlace.width, StartPlace.height, "Let's trip!");
    styleControl(w.start, w);
    w.start->shortcut(FL_Enter);
    w.start->callback(onStart, &w);
    w.quit = new Fl_Button(QuitPlace.x, QuitPlace.y, QuitPlace.width, QuitPlace.height, "Outta here!");
    styleControl(w.quit, w);
    w.quit->callback(onQuit, &w);

    w.window->end();
    w.window->show();
    launcherRemoveCaptionButtons(w.window);
    w.start->take_focus();
    Fl::flush();
    return true;
}

void launcherCloseRequest(LauncherWindow& w) {
    if (w.state != LauncherState::Open) return;
    LauncherSettingsRecord& s = w.settings;
    s.fullScreen = w.fullScreen->value() != 0;
    s.textureCompression = w.compression->value() != 0;
    s.trilinear = w.trilinear->value() != 0;
    s.textureDepth = selectedValue(w.textureDepth, TextureDepthItems);
    s.soundOutput = selectedValue(w.sound, SoundItems);
    int index = w.resolution->value();
    const DisplayMode& m = index >= 0 && size_t(index) < w.modes.size() ? w.modes[size_t(index)] : w.desktop;
    s.width = m.width;
    s.height = m.height;
    s.bits = m.bits;
    w.state = LauncherState::Started;
    w.window->hide();
}

void launcherRunLoop(LauncherWindow& w) {
    while (w.state == LauncherState::Open) {
        // A window closed behind our back counts as a close request.
        if (!w.window->shown())
            launcherCloseRequest(w);
        else
            Fl::wait(0.25);
    }
    Fl::flush();
}

void launcherDestroy(LauncherWindow& w) {
    delete w.window;  // deletes the controls with it
    w = LauncherWindow{};
    Fl::check();
}

void runLauncher(int* argc, char** argv, unsigned extraFlags) {
    LauncherWindow w;
    if (!launcherOpen(w, listDisplayModes(), currentDisplayMode()))
        fatalError("Launcher: WinCreate failed.", "Warning", MessageIcon::None);
    launcherRunLoop(w);
    LauncherSettingsRecord chosen = w.settings;
    launcherDestroy(w);
    // The window flag is set by display creation below.
    LauncherSettings = chosen;
    LauncherSettings.windowed = false;
    initToolkit(argc, argv);
    createDisplay(chosen.width, chosen.height, chosen.bits, chosen.fullScreen, extraFlags);
}
