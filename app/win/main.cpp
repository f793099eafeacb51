#include "MainWindow.h"

#include <commctrl.h>
#include <mmsystem.h>

#include <exception>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show)
{
    // The pause between two module transactions (forms::kPause) lasts 1 ms,
    // not a timer tick of 15.6 ms.
    timeBeginPeriod(1);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    int code = 0;
    try {
        app::win::MainWindow form;
        form.show(show);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0)
            app::win::dispatch(message);
    } catch (const std::exception &) {
        code = 1; // no window could be made
    }
    timeEndPeriod(1);
    return code;
}
