#include "FormWindow.h"

#include "Text.h"
#include "Texts.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cwctype>
#include <stdexcept>
#include <utility>

namespace app::win {

using forms::Kind;

namespace {

// The windows of forms/ alive in this thread, for the message loops.
std::vector<FormWindow *> liveWindows;

template <typename Function> Function user32(const char *name)
{
    const HMODULE user = GetModuleHandleW(L"user32.dll");
    return user ? reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(user, name))) : nullptr;
}

int scaled(int pixels, UINT dpi)
{
    return MulDiv(pixels, int(dpi), 96);
}

// The outer size of a window with that client area, at that DPI.
SIZE outerSize(int width, int height, DWORD style, DWORD exStyle, UINT dpi)
{
    using AdjustForDpi = BOOL(WINAPI *)(RECT *, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = user32<AdjustForDpi>("AdjustWindowRectExForDpi");
    RECT rect{0, 0, width, height};
    if (!adjustForDpi || !adjustForDpi(&rect, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// The work area of the monitor `window` is on, the primary one's without one.
RECT workArea(HWND window)
{
    const HMONITOR monitor = window ? MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY)
                                    : MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info))
        return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return info.rcWork;
}

// "T" and the form's name, as the form library names its window classes:
// TForm1, TForm2 ...
std::wstring className(const forms::Description &description)
{
    return L"T" + wide(description.name);
}

int textHeight(HFONT font)
{
    HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return metrics.tmHeight;
}

std::wstring windowText(HWND window)
{
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

// Enough room for every item of the longest list when it drops down.
constexpr int kDroppedItems = 9;

} // namespace

HFONT formFont(UINT dpi)
{
    static std::vector<std::pair<UINT, HFONT>> fonts;
    for (const auto &[fontDpi, font] : fonts) {
        if (fontDpi == dpi)
            return font;
    }
    HFONT font = CreateFontW(-scaled(forms::kFontPixels, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             EASTEUROPE_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, wide(forms::kFontFace).c_str());
    if (!font)
        font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    fonts.emplace_back(dpi, font);
    return font;
}

UINT dpiOf(HWND window)
{
    using GetDpiForWindow = UINT(WINAPI *)(HWND);
    static const auto forWindow = user32<GetDpiForWindow>("GetDpiForWindow");
    if (window && forWindow) {
        if (const UINT dpi = forWindow(window))
            return dpi;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? UINT(dpi) : 96;
}

void dispatch(MSG &message)
{
    if (FormWindow *form = message.hwnd ? FormWindow::of(message.hwnd) : nullptr) {
        const bool plainEnter = message.message == WM_KEYDOWN && message.wParam == VK_RETURN &&
                                !(GetKeyState(VK_SHIFT) & 0x8000) && !(GetKeyState(VK_CONTROL) & 0x8000);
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
        MessageBoxW(GetActiveWindow(), wide(forms::text::internalFault(what)).c_str(),
                    wide(forms::text::kFaultTitle).c_str(), MB_OK | MB_ICONERROR);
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
    return true;
}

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
    if (!GetClassInfoExW(instance, name.c_str(), &windowClass)) {
        windowClass.lpfnWndProc = windowProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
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
    CreateWindowExW(exStyle, name.c_str(), wide(description.caption).c_str(), style, where.x, where.y, where.size.cx,
                    where.size.cy, owner, menu_, instance, this);
    try {
        if (!window_)
            throw std::runtime_error("CreateWindowExW failed");
        if (const UINT dpi = dpiOf(window_); dpi != likely) {
            const Place again = place(window_, dpi);
            SetWindowPos(window_, nullptr, again.x, again.y, again.size.cx, again.size.cy,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        createControls();
    } catch (...) {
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

FormWindow::~FormWindow()
{
    form_.attach(nullptr);
    if (window_)
        DestroyWindow(window_);
    liveWindows.erase(std::find(liveWindows.begin(), liveWindows.end(), this));
}

FormWindow *FormWindow::of(HWND window)
{
    const HWND root = GetAncestor(window, GA_ROOT);
    for (FormWindow *form : liveWindows) {
        if (form->window_ && form->window_ == root)
            return form;
    }
    return nullptr;
}

void FormWindow::createMenu()
{
    const auto &items = form_.description().menu;
    if (items.empty())
        return;
    menu_ = CreateMenu();
    std::vector<HMENU> submenus(items.size(), nullptr);
    menuPlaces_.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const forms::MenuItem &item = items[i];
        const HMENU parent = item.parent >= 0 ? submenus.at(size_t(item.parent)) : menu_;
        menuPlaces_[i] = {parent, UINT(GetMenuItemCount(parent))};
        const bool hasChildren = std::any_of(items.begin(), items.end(),
                                             [&](const forms::MenuItem &other) { return other.parent == int(i); });
        if (hasChildren) {
            submenus[i] = CreatePopupMenu();
            AppendMenuW(parent, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(submenus[i]),
                        wide(item.caption).c_str());
        } else {
            AppendMenuW(parent, MF_STRING, UINT_PTR(kFirstMenuId + int(i)), wide(item.caption).c_str());
        }
    }
}

void FormWindow::createControls()
{
    const auto &controls = form_.description().controls;
    // Made in the tab order: Tab follows the order the controls were made in.
    std::vector<size_t> order(controls.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int ta = controls[a].tab < 0 ? INT_MAX : controls[a].tab;
        const int tb = controls[b].tab < 0 ? INT_MAX : controls[b].tab;
        return ta < tb;
    });
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    int parts = 0;
    for (const size_t i : order) {
        const forms::Control &c = controls[i];
        const auto make = [&](DWORD exStyle, const wchar_t *kind, DWORD style) {
            // Each control a group of its own: the arrow keys stay in it.
            return CreateWindowExW(exStyle, kind, L"", WS_CHILD | WS_VISIBLE | WS_GROUP | style, 0, 0, 0, 0, window_,
                                   reinterpret_cast<HMENU>(INT_PTR(kFirstControlId + int(i))), instance, nullptr);
        };
        HWND control = nullptr;
        switch (c.kind) {
        case Kind::Label:
            control = make(0, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX);
            break;
        case Kind::Edit:
            control = make(WS_EX_CLIENTEDGE, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL);
            break;
        case Kind::List:
            control = make(0, L"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST);
            break;
        case Kind::Button:
            control = make(0, L"BUTTON", WS_TABSTOP | (c.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
            if (control && c.stops)
                SetWindowSubclass(control, stopButtonProc, 0, reinterpret_cast<DWORD_PTR>(this));
            break;
        case Kind::Progress:
            control = make(0, PROGRESS_CLASSW, 0);
            break;
        case Kind::Table:
            control = make(WS_EX_CLIENTEDGE, WC_LISTVIEWW,
                           WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER);
            if (control) {
                SendMessageW(control, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
                for (size_t k = 0; k < c.columns.size(); ++k) {
                    std::wstring caption = wide(c.columns[k].caption);
                    LVCOLUMNW column{};
                    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
                    column.pszText = caption.data();
                    column.cx = c.columns[k].width;
                    column.iSubItem = int(k);
                    SendMessageW(control, LVM_INSERTCOLUMNW, WPARAM(k), reinterpret_cast<LPARAM>(&column));
                }
            }
            break;
        case Kind::StatusLine:
            control = make(WS_EX_CLIENTEDGE, L"STATIC", SS_OWNERDRAW);
            break;
        case Kind::Panel:
            // Placed by the window, as high as the description's bar
            // whatever the font would make it.
            if (!statusBar_)
                statusBar_ = make(0, STATUSCLASSNAMEW, CCS_NORESIZE | CCS_NOPARENTALIGN);
            control = statusBar_;
            parts_[i] = parts++;
            break;
        }
        if (!control)
            throw std::runtime_error("CreateWindowExW failed for a control");
        controls_[i] = control;
    }
}

void FormWindow::layout(UINT dpi)
{
    dpi_ = dpi;
    const HFONT font = formFont(dpi_);
    const int lineHeight = textHeight(font);
    const auto &controls = form_.description().controls;
    std::vector<int> rights;
    for (size_t i = 0; i < controls.size(); ++i) {
        const forms::Control &c = controls[i];
        const HWND control = controls_[i];
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (c.kind == Kind::Panel) {
            rights.push_back((rights.empty() ? 0 : rights.back()) + scaled(c.width, dpi_));
            continue;
        }
        int height = scaled(c.height, dpi_);
        if (c.kind == Kind::Label && c.height == 0)
            height = lineHeight;
        if (c.kind == Kind::List) {
            // The height given is the closed list's; the rest is room for
            // the items when it drops down.
            const int field = height;
            height += kDroppedItems * lineHeight + 2;
            SetWindowPos(control, nullptr, scaled(c.x, dpi_), scaled(c.y, dpi_), scaled(c.width, dpi_), height,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            // What the field's height comes to for an item height differs
            // between systems: adjusted until it is the one given.
            LRESULT item = SendMessageW(control, CB_GETITEMHEIGHT, WPARAM(-1), 0);
            for (int tries = 0; tries < 3 && item > 0; ++tries) {
                RECT closed{};
                GetWindowRect(control, &closed);
                if (closed.bottom - closed.top == field)
                    break;
                item += field - (closed.bottom - closed.top);
                SendMessageW(control, CB_SETITEMHEIGHT, WPARAM(-1), item);
            }
            continue;
        }
        SetWindowPos(control, nullptr, scaled(c.x, dpi_), scaled(c.y, dpi_), scaled(c.width, dpi_), height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        if (c.kind == Kind::Table)
            sizeColumns(control, c);
    }
    if (statusBar_) {
        placeStatusBar();
        // The last panel takes what the others leave.
        rights.back() = -1;
        SendMessageW(statusBar_, SB_SETPARTS, WPARAM(rights.size()), reinterpret_cast<LPARAM>(rights.data()));
    }
    InvalidateRect(window_, nullptr, TRUE);
}

// The last column takes what the others leave, less room for a scroll bar
// once rows fill the table: LVSCW_AUTOSIZE_USEHEADER gives it only its
// heading's width under wine.
void FormWindow::sizeColumns(HWND table, const forms::Control &c)
{
    RECT client{};
    GetClientRect(table, &client);
    int left = client.right - GetSystemMetrics(SM_CXVSCROLL);
    for (size_t k = 0; k < c.columns.size(); ++k) {
        int width = scaled(c.columns[k].width, dpi_);
        if (k + 1 == c.columns.size())
            width = std::max(width, left);
        SendMessageW(table, LVM_SETCOLUMNWIDTH, WPARAM(k), width);
        left -= width;
    }
}

void FormWindow::placeStatusBar()
{
    RECT client{};
    GetClientRect(window_, &client);
    const int height = scaled(forms::kStatusBarHeight, dpi_);
    SetWindowPos(statusBar_, nullptr, 0, client.bottom - height, client.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormWindow::show(size_t index)
{
    if (!window_)
        return;
    const forms::ControlState &state = form_.state(index);
    const HWND control = controls_[index];
    const Kind kind = form_.description().controls[index].kind;
    applying_ = true;
    switch (kind) {
    case Kind::Edit:
        // What the user typed is not in texts_: the window holds it.
        if (utf8(windowText(control)) != state.text)
            SetWindowTextW(control, wide(state.text).c_str());
        break;
    case Kind::List:
        if (items_[index] != state.items) {
            SendMessageW(control, CB_RESETCONTENT, 0, 0);
            for (const std::string &item : state.items)
                SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(item).c_str()));
            items_[index] = state.items;
        }
        if (SendMessageW(control, CB_GETCURSEL, 0, 0) != state.index)
            SendMessageW(control, CB_SETCURSEL, WPARAM(state.index), 0);
        break;
    case Kind::Panel:
        if (texts_[index] != state.text) {
            SendMessageW(control, SB_SETTEXTW, WPARAM(parts_[index]),
                         reinterpret_cast<LPARAM>(wide(state.text).c_str()));
            texts_[index] = state.text;
        }
        break;
    case Kind::Label:
    case Kind::StatusLine:
    case Kind::Button:
        if (texts_[index] != state.text) {
            SetWindowTextW(control, wide(state.text).c_str());
            texts_[index] = state.text;
        }
        break;
    case Kind::Progress:
        SendMessageW(control, PBM_SETRANGE32, 0, std::max(state.maximum, 1));
        SendMessageW(control, PBM_SETPOS, WPARAM(state.value), 0);
        break;
    case Kind::Table:
        showRows(index, state);
        break;
    }
    if (kind != Kind::Panel) {
        if (bool(enabled_[index]) != state.enabled) {
            // A control disabled for a sequence gets the focus back after
            // it: a disabled window loses it, and nothing would have it.
            if (!state.enabled && GetFocus() == control)
                focus_ = control;
            EnableWindow(control, state.enabled);
            enabled_[index] = state.enabled;
            if (state.enabled && focus_ == control && (!GetFocus() || GetFocus() == window_) &&
                GetActiveWindow() == window_)
                SetFocus(control);
        }
        if (bool(visible_[index]) != state.visible) {
            ShowWindow(control, state.visible ? SW_SHOWNA : SW_HIDE);
            visible_[index] = state.visible;
        }
    }
    applying_ = false;
}

// Rows are mostly added one at a time while a sequence finds them: those
// shown already stay.
void FormWindow::showRows(size_t index, const forms::ControlState &state)
{
    const HWND table = controls_[index];
    std::vector<std::vector<std::string>> &shown = rows_[index];
    const bool prefix = shown.size() <= state.rows.size() && std::equal(shown.begin(), shown.end(), state.rows.begin());
    if (!prefix) {
        SendMessageW(table, LVM_DELETEALLITEMS, 0, 0);
        shown.clear();
    }
    for (size_t row = shown.size(); row < state.rows.size(); ++row) {
        const auto &cells = state.rows[row];
        for (size_t k = 0; k < cells.size(); ++k) {
            std::wstring text = wide(cells[k]);
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = int(row);
            item.iSubItem = int(k);
            item.pszText = text.data();
            SendMessageW(table, k == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, k == 0 ? 0 : WPARAM(row),
                         reinterpret_cast<LPARAM>(&item));
        }
        shown.push_back(cells);
    }
    const int current = int(SendMessageW(table, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    if (current != state.index) {
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = 0;
        SendMessageW(table, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&item));
        if (state.index >= 0) {
            item.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageW(table, LVM_SETITEMSTATE, WPARAM(state.index), reinterpret_cast<LPARAM>(&item));
            SendMessageW(table, LVM_ENSUREVISIBLE, WPARAM(state.index), FALSE);
        }
    }
}

void FormWindow::menuChanged(size_t item)
{
    if (!menu_)
        return;
    const forms::MenuState &state = form_.menuState(item);
    const auto [parent, place] = menuPlaces_.at(item);
    const UINT was = EnableMenuItem(parent, place, MF_BYPOSITION | (state.enabled ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(parent, place, MF_BYPOSITION | (state.checked ? MF_CHECKED : MF_UNCHECKED));
    // The menu bar is drawn anew only when told.
    if (parent == menu_ && window_ && was != UINT(-1) && bool(was & MF_GRAYED) == state.enabled)
        DrawMenuBar(window_);
}

void FormWindow::focus(size_t control)
{
    const HWND to = controls_.at(control);
    focus_ = to;
    if (window_ && GetActiveWindow() == window_ && IsWindowEnabled(to))
        moveFocus(to);
}

int FormWindow::focused() const
{
    const HWND now = GetFocus();
    const int index = now && IsChild(window_, now) ? indexOf(now) : -1;
    if (index >= 0 || !focus_ || !IsWindow(focus_))
        return index;
    return indexOf(focus_); // the window is not active: what it gives back
}

void FormWindow::selectFocusedRow(size_t index)
{
    const HWND table = controls_[index];
    if (SendMessageW(table, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED) >= 0 ||
        SendMessageW(table, LVM_GETITEMCOUNT, 0, 0) <= 0)
        return;
    const LRESULT outlined = SendMessageW(table, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED);
    LVITEMW row{};
    row.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    row.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(table, LVM_SETITEMSTATE, WPARAM(outlined >= 0 ? outlined : 0), reinterpret_cast<LPARAM>(&row));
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

void FormWindow::changed(size_t control)
{
    show(control);
}

void FormWindow::paint(size_t control)
{
    show(control);
    if (window_)
        UpdateWindow(controls_[control]);
}

void FormWindow::pause()
{
    processPending();
    Sleep(1);
}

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

void FormWindow::moveFocus(HWND to)
{
    if (!to)
        return;
    SetFocus(to);
    const int index = indexOf(to);
    if (index >= 0 && form_.description().controls[size_t(index)].kind == Kind::Edit)
        SendMessageW(to, EM_SETSEL, 0, -1);
}

void FormWindow::drawStatusLine(const DRAWITEMSTRUCT &item) const
{
    FillRect(item.hDC, &item.rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const std::wstring text = windowText(item.hwndItem);
    const HGDIOBJ old = SelectObject(item.hDC, formFont(dpi_));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(COLOR_WINDOWTEXT));
    RECT room = item.rcItem;
    InflateRect(&room, -scaled(kStatusLineMargin, dpi_), 0);
    DrawTextW(item.hDC, text.c_str(), int(text.size()), &room, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(item.hDC, old);
}

bool FormWindow::command(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    const forms::Description &description = form_.description();
    if (lParam == 0) {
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
    if (c.kind == Kind::Button && code == BN_CLICKED) {
        form_.pressed(c.name);
    } else if (c.kind == Kind::Edit && code == EN_CHANGE) {
        if (!applying_)
            form_.edited(c.name, utf8(windowText(controls_[size_t(index)])));
    } else if (c.kind == Kind::List && code == CBN_SELCHANGE) {
        if (!applying_)
            form_.selected(c.name, int(SendMessageW(controls_[size_t(index)], CB_GETCURSEL, 0, 0)));
    } else {
        return false;
    }
    return true;
}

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
            if (const HWND focus = GetFocus(); focus && IsChild(window_, focus))
                focus_ = focus;
            return 0;
        }
        [[fallthrough]];
    case WM_SETFOCUS: {
        const bool usable = focus_ && IsWindow(focus_) && IsWindowEnabled(focus_) && IsWindowVisible(focus_);
        const HWND to = usable ? focus_ : GetNextDlgTabItem(window_, nullptr, FALSE);
        if (to && (GetWindowLongW(to, GWL_STYLE) & WS_TABSTOP)) {
            SetFocus(to);
            return 0;
        }
        break; // no control takes it: the window keeps it
    }
    case WM_NEXTDLGCTL:
        moveFocus(lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(window_, GetFocus(), wParam != 0));
        return 0;
    case WM_SIZE:
        if (statusBar_)
            placeStatusBar();
        break;
    case WM_DPICHANGED: {
        const RECT &suggested = *reinterpret_cast<const RECT *>(lParam);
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
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->window_ = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    try {
        result = self->message(message, wParam, lParam);
    } catch (const std::exception &error) {
        reportFault(error.what());
    } catch (...) {
        reportFault("?");
    }
    return result;
}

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
        if (key && char32_t(towupper(wchar_t(wParam))) == key) {
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                         reinterpret_cast<LPARAM>(button));
            return 0;
        }
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(button, stopButtonProc, 0);
    return DefSubclassProc(button, message, wParam, lParam);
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
    if (owner)
        EnableWindow(owner, TRUE);
}

} // namespace app::win
