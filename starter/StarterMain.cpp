// The launcher's entry: the command line is not read.
#define SDL_MAIN_HANDLED

#include "LauncherWindow.h"

int main() {
    SetMessageBoxHandler(starter::SdlMessageBox);
    // The tables are large; they live for the whole run anyway.
    static starter::LauncherState state;
    int code = 0;
    {
        starter::LauncherWindow window(state);
        // Without a window the launcher cannot be used at all.
        code = window.Open() ? window.Run() : 1;
    }
    SDL_Quit();
    return code;
}
