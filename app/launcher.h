// The launcher: the settings window shown before the production in normal mode
// (display mode, full screen, texture options, sound output). It fills
// LauncherSettings; creating the display with them is createDisplay's job.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/shell.h"
#include "platform/display_modes.h"

class Fl_Double_Window;
class Fl_Choice;
class Fl_Check_Button;
class Fl_Button;
class Fl_Box;
struct Fl_Menu_Item;

constexpr const char* LauncherTitle = "glTOLV System Launcher";
constexpr int LauncherClientWidth = 210;   // pixels
constexpr int LauncherClientHeight = 325;  // pixels
constexpr int DropDownHeight = 21;         // a closed drop-down list; its place's height is the open list's

// A control's place in client pixels.
struct ControlPlace {
    int x, y, width, height;
};
constexpr ControlPlace ResolutionPlace{20, 33, 135, 120};
constexpr ControlPlace FullScreenPlace{20, 60, 175, 20};
constexpr ControlPlace TextureDepthPlace{20, 113, 135, 120};
constexpr ControlPlace CompressionPlace{20, 140, 175, 20};
constexpr ControlPlace TrilinearPlace{20, 160, 175, 20};
constexpr ControlPlace SoundPlace{20, 213, 135, 120};
constexpr ControlPlace StartPlace{10, 270, 75, 22};
constexpr ControlPlace QuitPlace{120, 270, 75, 22};

// The painted labels: top-left corner of the text and the text.
struct LauncherLabel {
    int x, y;
    const char* text;
};
constexpr LauncherLabel LauncherLabels[3] = {
    {10, 10, "Resolution / Bits"}, {10, 90, "Textures"}, {10, 190, "Sound Driver"}};
constexpr uint8_t LabelRed = 0, LabelGreen = 0, LabelBlue = 128;  // dark blue

// The mode selected when the list offers it.
constexpr const char* PreferredModeText = "800x600 / 32";

enum class LauncherState { Open, Started };

// The window and its controls while it is open. Written by the launcher; tests
// reach the controls through it.
struct LauncherWindow {
    Fl_Double_Window* window = nullptr;
    Fl_Choice* resolution = nullptr;
    Fl_Check_Button* fullScreen = nullptr;
    Fl_Choice* textureDepth = nullptr;
    Fl_Check_Button* compression = nullptr;
    Fl_Check_Button* trilinear = nullptr;
    Fl_Choice* sound = nullptr;
    Fl_Button* start = nullptr;
    Fl_Button* quit = nullptr;
    Fl_Box* labels[3] = {};
    int font = 0;                           // FLTK font index of every control
    int fontSize = 0;                       // FLTK size giving 15-pixel lines
    std::vector<DisplayMode> modes;         // the resolution list, in list order
    DisplayMode desktop;                    // taken when no resolution is selected
    std::vector<std::string> modeTexts;     // menu texts of the resolution list
    std::vector<Fl_Menu_Item> modeItems;    // menu of the resolution list (ends with an empty item)
    LauncherState state = LauncherState::Open;
    LauncherSettingsRecord settings;        // what the close request read
};

// The entry the resolution list starts on: the first that begins with "800x600 / 32",
// else the first that is the desktop's current mode, else none (-1).
int preferredModeIndex(const std::vector<std::string>& texts, const std::vector<DisplayMode>& modes,
                       const DisplayMode& desktop);

// Builds the window centred on the screen with every control in its initial
// state, shows it and gives the start button the keyboard focus. False when no
// display can be opened.
bool launcherOpen(LauncherWindow& w, const std::vector<DisplayMode>& modes, const DisplayMode& desktop);

// Runs the toolkit until start or a close request read the settings into
// w.settings and closed the window. The quit button ends the program from inside.
void launcherRunLoop(LauncherWindow& w);

// The close request: reads the controls into `settings` (the chosen mode, or the
// desktop's when no resolution is selected), then closes the window.
void launcherCloseRequest(LauncherWindow& w);

// Deletes the window (after the loop, or when a test gives up on it).
void launcherDestroy(LauncherWindow& w);

// The whole launcher: lists the display modes, runs the window, copies the
// settings into LauncherSettings, starts the toolkit with the program's command
// line and creates the display. The extra display flags go to createDisplay
// (the stencil flag). Ends the program with a message when no window can open.
void runLauncher(int* argc, char** argv, unsigned extraFlags);
