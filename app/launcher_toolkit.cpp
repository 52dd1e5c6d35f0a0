// X11 and font details of the launcher window.
#include "app/launcher_toolkit.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include <cstring>

bool launcherOpenDisplay() {
    if (fl_display) return true;
    // FLTK ends the program when it cannot open the display; ask first.
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XCloseDisplay(d);
    fl_open_display();
    return true;
}

int launcherFont() {
    static int font = -1;
    if (font >= 0) return font;
    // FLTK names plain faces with a leading space.
    constexpr const char* Preferred[] = {" Tahoma", " DejaVu Sans Condensed"};
    int count = Fl::set_fonts(nullptr);
    font = FL_HELVETICA;  // the toolkit's sans-serif face
    for (const char* wanted : Preferred) {
        for (int i = 0; i < count; ++i) {
            const char* name = Fl::get_font(Fl_Font(i));
            if (name && std::strcmp(name, wanted) == 0) return font = i;
        }
    }
    return font;
}

int launcherFontSize(int font) {
    int size = 8;
    for (int s = 9; s <= LauncherFontHeight; ++s) {
        fl_font(Fl_Font(font), s);
        if (fl_height() > LauncherFontHeight) break;
        size = s;
    }
    return size;
}

void launcherRemoveCaptionButtons(Fl_Window* window) {
    // The Motif window-manager hints most window managers honour.
    struct MotifHints {
        unsigned long flags, functions, decorations;
        long inputMode;
        unsigned long status;
    };
    constexpr unsigned long HintFunctions = 1, HintDecorations = 2;
    constexpr unsigned long FunctionMove = 4, FunctionClose = 32;
    constexpr unsigned long DecorBorder = 2, DecorTitle = 8;
    MotifHints hints{HintFunctions | HintDecorations, FunctionMove | FunctionClose, DecorBorder | DecorTitle, 0, 0};
    Atom atom = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(fl_display, fl_xid(window), atom, atom, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hints), 5);
}
