/*
 * Shows a form as a Win32 window and carries events both ways between the two. The constructor
 * makes the menu, the window and its controls, brings them to the form's state and only then
 * attaches itself to the form. Messages enter through windowProc, which finds the object from the
 * window's user data and passes them to message() and command(); these call the form, and the form
 * answers by having controls shown again. Two fields are shared by these paths: applying_ keeps
 * the window's own updates from being taken for input, and focus_ remembers which control gets the
 * focus back. window_ becomes null when the window is destroyed, so the object can outlive it.
 */
#include "FormWindow.h"

#include "Controls.h"
#include "Utf16.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cwctype>
#include <stdexcept>

namespace app::win {

using forms::Kind;

namespace {

// The windows of forms/ alive in this thread, for the message loops.
std::vector<FormWindow *> liveWindows;

// A window class for each form, "T" and its name (TForm1, TForm2 ...), so
// that a window can be found by the form it shows.
std::wstring className(const forms::Description &description)
{
    return L"T" + kx::win::wide(description.name);
}

} // namespace

// If anything throws once the window is being made, the destructor does not run, as the object was
// never complete; the catch block below has to undo the work itself. The form is attached last, so
// it cannot call in before every control exists.
FormWindow::FormWindow(forms::Form &form, HWND owner)
    : form_(form)
    , owner_(owner)
{
    const forms::Description &description = form.description();
    const size_t count = description.controls.size();
    controls_.assign(count, nullptr);
    parts_.assign(count, -1);
    texts_.resize(count);
    items_.resize(count);
    rows_.resize(count);
    // Windows makes the controls enabled and visible, and these start out saying so. The first
    // show() therefore acts only on those whose state differs.
    enabled_.assign(count, 1);
    visible_.assign(count, 1);

    static const bool commonControls = [] {
        INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES};
        return InitCommonControlsEx(&classes) != FALSE;
    }();
    (void)commonControls;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const std::wstring name = className(description);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // A class stays registered after its window is gone, so a second window of the same form finds
    // it and skips the registration, which would fail for a name already taken.
    if (!GetClassInfoExW(instance, name.c_str(), &windowClass)) {
        windowClass.lpfnWndProc = windowProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        // Windows expects a system colour used as a brush to be given plus one.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = name.c_str();
        if (!RegisterClassExW(&windowClass))
            throw std::runtime_error("RegisterClassExW failed");
    }

    // A dialog: fixed border, no minimise or maximise box, no taskbar button.
    const DWORD style = description.dialog ? WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN
                                           : WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    const DWORD exStyle = description.dialog ? WS_EX_DLGMODALFRAME : 0;
    // Centred on the monitor of `near` at that DPI: a dialog's description
    // gives its client area, the main window's its outer size.
    struct Place {
        int x, y;
        SIZE size;
    };
    // In a work area of 1920 by 1040 at the origin, a window of 800 by 600 is put at 560, 220. For
    // a window larger than the area the offset would be negative; it is held at 0 so that the
    // caption and the left edge stay on the screen.
    const auto place = [&](HWND beside, UINT dpi) {
        const int width = scaled(description.width, dpi);
        const int height = scaled(description.height, dpi);
        const SIZE size = description.dialog ? outerSize(width, height, style, exStyle, dpi) : SIZE{width, height};
        const RECT work = workArea(beside);
        return Place{int(work.left + std::max(0L, (work.right - work.left - size.cx) / 2)),
                     int(work.top + std::max(0L, (work.bottom - work.top - size.cy) / 2)), size};
    };
    // Made at the DPI it is likely to get, and placed again if it gets another.
    const UINT likely = dpiOf(owner);
    const Place where = place(owner, likely);
    createMenu();
    liveWindows.push_back(this);
    // The result is not needed: windowProc stores the handle in window_ at WM_NCCREATE, from the
    // pointer passed last here. Messages sent during creation thus already find the object.
    CreateWindowExW(exStyle, name.c_str(), kx::win::wide(description.caption).c_str(), style, where.x, where.y,
                    where.size.cx, where.size.cy, owner, menu_, instance, this);
    try {
        if (!window_)
            throw std::runtime_error("CreateWindowExW failed");
        // The real DPI is known only once the window is on a monitor. This comes before the
        // controls are made, so they are laid out just once, for the final size.
        if (const UINT dpi = dpiOf(window_); dpi != likely) {
            const Place again = place(window_, dpi);
            SetWindowPos(window_, nullptr, again.x, again.y, again.size.cx, again.size.cy,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        createControls();
    } catch (...) {
        // A menu that belongs to a window is destroyed with it, so it is destroyed by hand only
        // when no window took it.
        if (window_)
            DestroyWindow(window_);
        else if (menu_)
            DestroyMenu(menu_);
        liveWindows.erase(std::find(liveWindows.begin(), liveWindows.end(), this));
        throw;
    }
    layout(dpiOf(window_));
    for (size_t i = 0; i < count; ++i)
        show(i);
    for (size_t i = 0; i < description.menu.size(); ++i)
        menuChanged(i);
    form_.attach(this);
}

// The form is detached first so that nothing it does while the window goes can call back into this
// object. DestroyWindow still sends messages here, so it must run while the members exist; the
// WM_NCDESTROY among them sets window_ to null.
FormWindow::~FormWindow()
{
    form_.attach(nullptr);
    if (window_)
        DestroyWindow(window_);
    liveWindows.erase(std::find(liveWindows.begin(), liveWindows.end(), this));
}

// Finds the form window that holds the given window, or null. GA_ROOT follows parents but not
// owners, so a control in a dialog leads to the dialog and not to the window behind it. The test
// of window_ keeps an object whose window is destroyed from matching a null root.
FormWindow *FormWindow::of(HWND window)
{
    const HWND root = GetAncestor(window, GA_ROOT);
    for (FormWindow *form : liveWindows) {
        if (form->window_ && form->window_ == root)
            return form;
    }
    return nullptr;
}

// The control is remembered even when it cannot take the focus now, because the window is inactive
// or the control disabled. WM_ACTIVATE or show() gives it the focus later.
void FormWindow::focus(size_t control)
{
    const HWND to = controls_.at(control);
    focus_ = to;
    if (window_ && GetActiveWindow() == window_ && IsWindowEnabled(to))
        moveFocus(to);
}

// Gives the index of the control with the focus, or -1 if there is none and none is remembered.
int FormWindow::focused() const
{
    const HWND now = GetFocus();
    const int index = now && IsChild(window_, now) ? indexOf(now) : -1;
    if (index >= 0 || !focus_ || !IsWindow(focus_))
        return index;
    return indexOf(focus_); // the window is not active: what it gives back
}

int FormWindow::defaultButton() const
{
    const auto &controls = form_.description().controls;
    for (size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].kind == Kind::Button && controls[i].isDefault)
            return int(i);
    }
    return -1;
}

void FormWindow::pause()
{
    processPending();
}

// Takes the same way as the close box, so the form can refuse. The message is sent, not posted:
// the answer is settled when this returns.
void FormWindow::close()
{
    if (window_)
        SendMessageW(window_, WM_CLOSE, 0, 0);
}

void FormWindow::show()
{
    if (!window_)
        return;
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
}

// The form is asked first and may refuse. A main window is destroyed at once, while a dialog is
// only hidden and marked closed; its window and controls last until the destructor, so their
// contents can still be read.
void FormWindow::closeRequested()
{
    if (!form_.closing())
        return;
    if (!form_.description().dialog) {
        DestroyWindow(window_);
        return;
    }
    closed_ = true;
    // The owner first, so that it becomes the active window again.
    if (owner_)
        EnableWindow(owner_, TRUE);
    ShowWindow(window_, SW_HIDE);
}

// The handle is compared as well as the id, so a window that merely has an id in this range is not
// taken for a control. Null and foreign windows give -1. For the shared status bar the result is
// the panel that was made first.
int FormWindow::indexOf(HWND control) const
{
    const int index = GetDlgCtrlID(control) - kFirstControlId;
    return index >= 0 && size_t(index) < controls_.size() && controls_[size_t(index)] == control ? index : -1;
}

bool FormWindow::isButton(HWND control) const
{
    const int index = indexOf(control);
    return index >= 0 && form_.description().controls[size_t(index)].kind == Kind::Button;
}

// Selects all the text of an edit field it moves to, as dialogs do, so that typing replaces it.
// SetFocus alone would leave the selection as it was.
void FormWindow::moveFocus(HWND to)
{
    if (!to)
        return;
    SetFocus(to);
    const int index = indexOf(to);
    if (index >= 0 && form_.description().controls[size_t(index)].kind == Kind::Edit)
        SendMessageW(to, EM_SETSEL, 0, -1);
}

// Returns whether the command was used; if not, message() leaves it to Windows. An lParam of 0
// means a menu item or a key turned into a command, otherwise it is the handle of the control that
// sent the notification.
bool FormWindow::command(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    const forms::Description &description = form_.description();
    if (lParam == 0) {
        // The item with index 2 arrives as kFirstMenuId + 2. For a smaller id the difference wraps
        // to a huge number, which the checks below turn away.
        const size_t item = size_t(id - kFirstMenuId);
        if (code == 0 && id >= kFirstMenuId && item < description.menu.size()) {
            form_.chosen(description.menu[item].name);
            return true;
        }
        // Esc, from IsDialogMessage: stops a running sequence, else closes.
        if (id == IDCANCEL && description.dialog) {
            if (form_.escape())
                closeRequested();
            return true;
        }
        // Enter where the focus is on no button: the default button's, if
        // the window has one.
        if (const int button = defaultButton(); id == IDOK && button >= 0) {
            form_.pressed(description.controls[size_t(button)].name);
            return true;
        }
        return false;
    }
    const int index = indexOf(reinterpret_cast<HWND>(lParam));
    if (index < 0)
        return false;
    const forms::Control &c = description.controls[size_t(index)];
    // What show() sets comes back as EN_CHANGE too, hence the test of applying_ in the branches
    // for edits and lists. A click needs no such test, as show() never causes one.
    if (c.kind == Kind::Button && code == BN_CLICKED) {
        form_.pressed(c.name);
    } else if (c.kind == Kind::Edit && code == EN_CHANGE) {
        if (!applying_)
            form_.edited(c.name, kx::win::utf8(windowText(controls_[size_t(index)])));
    } else if (c.kind == Kind::List && code == CBN_SELCHANGE) {
        if (!applying_)
            form_.selected(c.name, int(SendMessageW(controls_[size_t(index)], CB_GETCURSEL, 0, 0)));
    } else {
        return false;
    }
    return true;
}

// A case that has dealt with its message returns; one that breaks out goes on to DefWindowProcW
// for the usual handling.
LRESULT FormWindow::message(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (command(wParam, lParam))
            return 0;
        break;
    case WM_CLOSE:
        closeRequested();
        return 0;
    case WM_NOTIFY: {
        const auto &header = *reinterpret_cast<const NMHDR *>(lParam);
        const int index = indexOf(header.hwndFrom);
        if (header.code == NM_SETFOCUS && index >= 0 &&
            form_.description().controls[size_t(index)].kind == Kind::Table) {
            selectFocusedRow(size_t(index));
            return 0;
        }
        if (header.code == LVN_ITEMCHANGED && index >= 0 && !applying_) {
            const auto &change = *reinterpret_cast<const NMLISTVIEW *>(lParam);
            // The list view also reports changes of the outline alone, so only a changed selection
            // bit counts. The row is then compared with the form's own, so a selection it already
            // knows is not reported again.
            if ((change.uChanged & LVIF_STATE) && ((change.uOldState ^ change.uNewState) & LVIS_SELECTED)) {
                const int current = int(SendMessageW(header.hwndFrom, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
                if (current != form_.state(size_t(index)).index)
                    form_.selected(form_.description().controls[size_t(index)].name, current);
            }
            return 0;
        }
        break;
    }
    case WM_SHOWWINDOW:
        // Marked before the call, so that a form showing its window again from opened() does not
        // get it twice. Later showings after a hide do not count as opening.
        if (wParam && !opened_) {
            opened_ = true;
            form_.opened();
        }
        break;
    case WM_DRAWITEM: {
        const auto &item = *reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
        const int index = indexOf(item.hwndItem);
        if (item.CtlType == ODT_STATIC && index >= 0 &&
            form_.description().controls[size_t(index)].kind == Kind::StatusLine) {
            drawStatusLine(item);
            return TRUE;
        }
        break;
    }
    case WM_ACTIVATE:
        // The control that had the focus gets it back when the window is
        // active again; at first the first in the tab order.
        if (LOWORD(wParam) == WA_INACTIVE) {
            // The focus is still on the control when the window is told it goes inactive, so this
            // is the moment to note it.
            if (const HWND focus = GetFocus(); focus && IsChild(window_, focus))
                focus_ = focus;
            return 0;
        }
        [[fallthrough]];
    case WM_SETFOCUS: {
        // The remembered control may have been disabled or hidden meanwhile; then the first tab
        // stop takes its place.
        const bool usable = focus_ && IsWindow(focus_) && IsWindowEnabled(focus_) && IsWindowVisible(focus_);
        const HWND to = usable ? focus_ : GetNextDlgTabItem(window_, nullptr, FALSE);
        if (to && (GetWindowLongW(to, GWL_STYLE) & WS_TABSTOP)) {
            SetFocus(to);
            return 0;
        }
        break; // no control takes it: the window keeps it
    }
    case WM_NEXTDLGCTL:
        // With lParam set, wParam is the control to go to. Otherwise wParam only tells the
        // direction: zero for the next control, anything else for the one before.
        moveFocus(lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(window_, GetFocus(), wParam != 0));
        return 0;
    case WM_SIZE:
        if (statusBar_)
            placeStatusBar();
        break;
    case WM_DPICHANGED: {
        const RECT &suggested = *reinterpret_cast<const RECT *>(lParam);
        // Sizing comes before layout(), which places the status bar by the client area and so
        // needs the new one. The WM_SIZE sent on the way still uses the old DPI, and layout() puts
        // that right.
        SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        layout(LOWORD(wParam));
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

// Messages that come before WM_NCCREATE find no object yet and go to the default handling.
LRESULT CALLBACK FormWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *self = reinterpret_cast<FormWindow *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        self = static_cast<FormWindow *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    // The last message a window gets. The link is cut both ways, so no later call uses the dead
    // handle or reaches this object through it.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->window_ = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    // An exception must not pass through the Windows code that called this procedure. It is
    // reported here instead, and the message counts as answered with 0.
    try {
        result = self->message(message, wParam, lParam);
    } catch (const std::exception &error) {
        reportFault(error.what());
    } catch (...) {
        reportFault("?");
    }
    return result;
}

// Turns Esc and the access key into the commands a dialog's key handling would make of them, so a
// stop button that has the focus answers even where a loop passes keys straight to it. Everything
// else goes on to the button's own procedure.
LRESULT CALLBACK FormWindow::stopButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR self)
{
    // Through the window's own procedure, as IsDialogMessage would send it.
    const HWND window = reinterpret_cast<FormWindow *>(self)->window_;
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE && window) {
        SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
        return 0;
    }
    if (message == WM_SYSCHAR && window && IsWindowEnabled(button)) {
        const int index = reinterpret_cast<FormWindow *>(self)->indexOf(button);
        const char32_t key =
            index >= 0 ? forms::accessKey(
                             reinterpret_cast<FormWindow *>(self)->form_.description().controls[size_t(index)].text)
                       : 0;
        // The typed character is raised to upper case before comparing, so s and S both match an
        // access key of S. A key of 0 means the caption has none, and never matches.
        if (key && char32_t(towupper(wchar_t(wParam))) == key) {
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                         reinterpret_cast<LPARAM>(button));
            return 0;
        }
    }
    // The subclass has to be taken off before the button's window is gone, and this is its last
    // message.
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(button, stopButtonProc, 0);
    return DefSubclassProc(button, message, wParam, lParam);
}

} // namespace app::win
