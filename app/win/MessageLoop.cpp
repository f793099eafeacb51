/*
 * Both loops here hand what they take to dispatch, which offers a message to the form window
 * holding its target before it translates and dispatches it plainly. processPending empties the
 * queue without waiting, while runModal blocks in GetMessageW until its window has closed. Each
 * posts a WM_QUIT it receives again, since taking it from the queue would otherwise hide it from
 * the loop outside.
 */
#include "MessageLoop.h"

#include "FormWindow.h"
#include "Texts.h"
#include "Utf16.h"

namespace app::win {

void dispatch(MSG &message)
{
    if (FormWindow *form = message.hwnd ? FormWindow::of(message.hwnd) : nullptr) {
        const bool plainEnter = message.message == WM_KEYDOWN && message.wParam == VK_RETURN &&
                                !(GetKeyState(VK_SHIFT) & 0x8000) && !(GetKeyState(VK_CONTROL) & 0x8000);
        // The press is sent as the WM_COMMAND a click would send, before IsDialogMessageW can turn
        // Enter into a default button's command. A disabled button swallows the key.
        if (plainEnter && form->isButton(message.hwnd)) {
            if (IsWindowEnabled(message.hwnd))
                SendMessageW(form->window_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(message.hwnd), BN_CLICKED),
                             reinterpret_cast<LPARAM>(message.hwnd));
            return;
        }
        if (IsDialogMessageW(form->window_, &message))
            return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void reportFault(const char *what)
{
    // The box's own loop dispatches our messages: a fault meanwhile makes
    // no second box.
    static bool reporting = false;
    if (!reporting) {
        reporting = true;
        MessageBoxW(GetActiveWindow(), kx::win::wide(forms::text::internalFault(what)).c_str(),
                    kx::win::wide(forms::text::kFaultTitle).c_str(), MB_OK | MB_ICONERROR);
        reporting = false;
    }
}

bool processPending()
{
    MSG message;
    // Bounded: a window that never validates its WM_PAINT would keep the
    // queue busy for ever.
    for (int i = 0; i < 1000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(int(message.wParam));
            return false;
        }
        dispatch(message);
    }
    // Also reached after 1000 messages, so true does not mean that the queue is empty.
    return true;
}

void runModal(forms::Form &form, HWND owner)
{
    FormWindow window(form, owner);
    if (owner)
        EnableWindow(owner, FALSE);
    window.show();
    MSG message;
    while (!window.closed() && window.handle()) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == -1)
            break;
        if (got == 0) {
            PostQuitMessage(int(message.wParam)); // for the outermost loop
            break;
        }
        dispatch(message);
    }
    // Enabled before the destructor of `window` runs: Windows does not activate a disabled owner
    // and could bring another program's window to the front.
    if (owner)
        EnableWindow(owner, TRUE);
}

} // namespace app::win
