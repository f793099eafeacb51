// The controls of a form window: made from the description, placed and
// sized for the window's DPI, and showing the logic's state.
#include "Controls.h"

#include "FormWindow.h"
#include "Utf16.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace app::win {

using forms::Kind;

namespace {

// Enough room for every item of the longest list when it drops down.
constexpr int kDroppedItems = 9;

} // namespace

// The length from Windows leaves out the terminator, so one more character is allotted for it, and
// the count actually copied then trims the buffer. For "abc" that is a length of 3, a buffer of 4
// and a final size of 3. A window with no text, or a failed call, gives an empty string.
std::wstring windowText(HWND window)
{
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

// Runs before the window exists, because the finished menu is handed to CreateWindowExW. An item
// must come after its parent in the description: the parent's popup is looked up in submenus,
// which this same loop fills. A parent index beyond the list throws from at().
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
        // The count before the item is appended is the position it is about to take: the first
        // gets 0, the second 1. menuChanged addresses items by this position, since those that
        // open a submenu are given no command id.
        menuPlaces_[i] = {parent, UINT(GetMenuItemCount(parent))};
        const bool hasChildren = std::any_of(items.begin(), items.end(),
                                             [&](const forms::MenuItem &other) { return other.parent == int(i); });
        if (hasChildren) {
            submenus[i] = CreatePopupMenu();
            AppendMenuW(parent, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(submenus[i]),
                        kx::win::wide(item.caption).c_str());
        } else {
            // The id carries the item's index in the description, which command() gets back by
            // subtracting kFirstMenuId.
            AppendMenuW(parent, MF_STRING, UINT_PTR(kFirstMenuId + int(i)), kx::win::wide(item.caption).c_str());
        }
    }
}

// Makes the controls at no size and no place; layout() gives them both afterwards. Only the order
// of creation follows the tabs: controls_ stays indexed as the description is, which is what the
// other methods rely on. A failure throws, and the constructor then destroys the window with
// whatever children it has so far.
void FormWindow::createControls()
{
    const auto &controls = form_.description().controls;
    // Made in the tab order: Tab follows the order the controls were made in.
    std::vector<size_t> order(controls.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // A negative tab counts as the largest number and so goes last. Tabs 2, -1 and 0 give the
    // order 2, 0, 1. The sort has to be stable so that controls with equal tabs, the negative ones
    // among them, keep the description's order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int ta = controls[a].tab < 0 ? INT_MAX : controls[a].tab;
        const int tb = controls[b].tab < 0 ? INT_MAX : controls[b].tab;
        return ta < tb;
    });
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    int parts = 0;
    for (const size_t i : order) {
        const forms::Control &c = controls[i];
        // The id holds the control's index in the description, not its place in the tab order.
        // indexOf() turns it back when a message arrives.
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
            // The subclass keeps a bare pointer to this object, so the button must not outlive it;
            // the destructor destroys the window, and the button with it.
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
                    std::wstring caption = kx::win::wide(c.columns[k].caption);
                    LVCOLUMNW column{};
                    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
                    column.pszText = caption.data();
                    // Not yet scaled: sizeColumns sets the width for the DPI once layout() runs.
                    column.cx = c.columns[k].width;
                    column.iSubItem = int(k);
                    SendMessageW(control, LVM_INSERTCOLUMNW, WPARAM(k), reinterpret_cast<LPARAM>(&column));
                }
            }
            break;
        case Kind::StatusLine:
            // Owner drawn, so the window gets WM_DRAWITEM for it and drawStatusLine paints the
            // text.
            control = make(WS_EX_CLIENTEDGE, L"STATIC", SS_OWNERDRAW);
            break;
        case Kind::Panel:
            // Placed by the window, as high as the description's bar
            // whatever the font would make it.
            if (!statusBar_)
                statusBar_ = make(0, STATUSCLASSNAMEW, CCS_NORESIZE | CCS_NOPARENTALIGN);
            // The panels share one status bar window, so controls_ holds the same handle for each
            // and parts_ tells them apart. The bar's id is that of the first panel made. Parts are
            // numbered in creation order while layout() lists their edges in the description's
            // order, so the tabs must not change the order of the panels among themselves.
            control = statusBar_;
            parts_[i] = parts++;
            break;
        }
        if (!control)
            throw std::runtime_error("CreateWindowExW failed for a control");
        controls_[i] = control;
    }
}

// Called once the controls exist and again when the DPI changes, so it must set everything that
// depends on the DPI. dpi_ is stored first because sizeColumns and placeStatusBar read it.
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
            // A status bar wants the right edge of each part, not its width. Scaled widths of 100,
            // 60 and 80 become the edges 100, 160 and 240, of which the last is replaced by -1
            // further down.
            rights.push_back((rights.empty() ? 0 : rights.back()) + scaled(c.width, dpi_));
            continue;
        }
        int height = scaled(c.height, dpi_);
        // A label with no height in the description gets one line of the font in use.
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
            // The item height is moved by the difference between the wanted and the measured
            // height. With a field of 21 that measures 23, an item height of 15 becomes 13, and
            // the next pass measures again. The tries are limited in case the system never gives
            // the exact height, and an error from CB_GETITEMHEIGHT, which is negative, skips the
            // loop.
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
    // The bar is made only for a panel, so when it exists rights has at least one entry and back()
    // is valid. An edge of -1 stretches the part to the end of the bar.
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
    // In a client area 500 wide with a scroll bar of 17, 483 is left. Columns of 100 and 150 leave
    // 233, which the last one takes if its own width is less. When the others use up the room the
    // last keeps its own width, and the table scrolls sideways.
    int left = client.right - GetSystemMetrics(SM_CXVSCROLL);
    for (size_t k = 0; k < c.columns.size(); ++k) {
        int width = scaled(c.columns[k].width, dpi_);
        if (k + 1 == c.columns.size())
            width = std::max(width, left);
        SendMessageW(table, LVM_SETCOLUMNWIDTH, WPARAM(k), width);
        left -= width;
    }
}

// The bar is made with CCS_NORESIZE and does not follow the window by itself, so this has to run
// on each WM_SIZE as well as from layout().
void FormWindow::placeStatusBar()
{
    RECT client{};
    GetClientRect(window_, &client);
    const int height = scaled(forms::kStatusBarHeight, dpi_);
    SetWindowPos(statusBar_, nullptr, 0, client.bottom - height, client.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Brings one control in line with the form's state. Most kinds are compared with what was last
// shown, or with what the window holds, and left alone when equal, which saves repaints while a
// sequence reports often. Once the window is destroyed the call does nothing.
void FormWindow::show(size_t index)
{
    if (!window_)
        return;
    const forms::ControlState &state = form_.state(index);
    const HWND control = controls_[index];
    const Kind kind = form_.description().controls[index].kind;
    // Some of the messages below come back at once as notifications, such as EN_CHANGE after
    // SetWindowTextW. While this is set, command() and message() do not report them to the form as
    // the user's input.
    applying_ = true;
    switch (kind) {
    // Equal text is not set again, as that would throw the caret back to the start while the user
    // types.
    case Kind::Edit:
        // What the user typed is not in texts_: the window holds it.
        if (kx::win::utf8(windowText(control)) != state.text)
            SetWindowTextW(control, kx::win::wide(state.text).c_str());
        break;
    case Kind::List:
        // Emptying the list also drops its selection, so the items must be settled before the
        // selection is compared below.
        if (items_[index] != state.items) {
            SendMessageW(control, CB_RESETCONTENT, 0, 0);
            for (const std::string &item : state.items)
                SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kx::win::wide(item).c_str()));
            items_[index] = state.items;
        }
        // An index of -1 stands for no selection, both in what CB_GETCURSEL returns and in what
        // CB_SETCURSEL takes.
        if (SendMessageW(control, CB_GETCURSEL, 0, 0) != state.index)
            SendMessageW(control, CB_SETCURSEL, WPARAM(state.index), 0);
        break;
    case Kind::Panel:
        if (texts_[index] != state.text) {
            SendMessageW(control, SB_SETTEXTW, WPARAM(parts_[index]),
                         reinterpret_cast<LPARAM>(kx::win::wide(state.text).c_str()));
            texts_[index] = state.text;
        }
        break;
    case Kind::Label:
    case Kind::StatusLine:
    case Kind::Button:
        if (texts_[index] != state.text) {
            SetWindowTextW(control, kx::win::wide(state.text).c_str());
            texts_[index] = state.text;
        }
        break;
    case Kind::Progress:
        // A maximum of 0 is raised to 1 so that the range is never empty; a value of 0 then shows
        // an empty bar.
        SendMessageW(control, PBM_SETRANGE32, 0, std::max(state.maximum, 1));
        SendMessageW(control, PBM_SETPOS, WPARAM(state.value), 0);
        break;
    case Kind::Table:
        showRows(index, state);
        break;
    }
    // Panels are left out because they share one window: disabling or hiding one would do so to
    // all.
    if (kind != Kind::Panel) {
        if (bool(enabled_[index]) != state.enabled) {
            // A control disabled for a sequence gets the focus back after
            // it: a disabled window loses it, and nothing would have it.
            if (!state.enabled && GetFocus() == control)
                focus_ = control;
            EnableWindow(control, state.enabled);
            enabled_[index] = state.enabled;
            // The focus goes back only if no control has taken it meanwhile and this window is the
            // active one. Otherwise a control enabled in the background would pull the focus from
            // where the user is now.
            if (state.enabled && focus_ == control && (!GetFocus() || GetFocus() == window_) &&
                GetActiveWindow() == window_)
                SetFocus(control);
        }
        if (bool(visible_[index]) != state.visible) {
            // SW_SHOWNA shows the control without activating it.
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
    // If A and B are shown and the state has A, B and C, only C is added; if it has A and C, the
    // table is emptied and filled anew. The sizes are compared first because std::equal reads as
    // many rows from the state as are shown.
    const bool prefix = shown.size() <= state.rows.size() && std::equal(shown.begin(), shown.end(), state.rows.begin());
    if (!prefix) {
        SendMessageW(table, LVM_DELETEALLITEMS, 0, 0);
        shown.clear();
    }
    for (size_t row = shown.size(); row < state.rows.size(); ++row) {
        const auto &cells = state.rows[row];
        for (size_t k = 0; k < cells.size(); ++k) {
            std::wstring text = kx::win::wide(cells[k]);
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = int(row);
            item.iSubItem = int(k);
            item.pszText = text.data();
            // The first cell creates the row and the others fill its further columns, so cell 0
            // has to come first. The text buffer need only last for the call, as the list view
            // keeps its own copy.
            SendMessageW(table, k == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, k == 0 ? 0 : WPARAM(row),
                         reinterpret_cast<LPARAM>(&item));
        }
        shown.push_back(cells);
    }
    // Gives -1 when no row is selected, which is also how the state says so.
    const int current = int(SendMessageW(table, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    if (current != state.index) {
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = 0;
        // An item of -1 means every row: the old selection and outline are cleared before the new
        // row gets them, and with a state index of -1 the table is left with none.
        SendMessageW(table, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&item));
        if (state.index >= 0) {
            item.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageW(table, LVM_SETITEMSTATE, WPARAM(state.index), reinterpret_cast<LPARAM>(&item));
            SendMessageW(table, LVM_ENSUREVISIBLE, WPARAM(state.index), FALSE);
        }
    }
}

// Sets an item's enabled and checked state by its position in its parent menu, as createMenu noted
// it. A form without a menu has nothing to update.
void FormWindow::menuChanged(size_t item)
{
    if (!menu_)
        return;
    const forms::MenuState &state = form_.menuState(item);
    const auto [parent, place] = menuPlaces_.at(item);
    // EnableMenuItem returns the state before the call, or -1 if there is no such item. An item
    // that was grayed and is now enabled makes both sides of the comparison below true, so the bar
    // is redrawn; one that was grayed and stays so does not.
    const UINT was = EnableMenuItem(parent, place, MF_BYPOSITION | (state.enabled ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(parent, place, MF_BYPOSITION | (state.checked ? MF_CHECKED : MF_UNCHECKED));
    // The menu bar is drawn anew only when told.
    if (parent == menu_ && window_ && was != UINT(-1) && bool(was & MF_GRAYED) == state.enabled) {
        if (held_)
            menuBarStale_ = true;
        else
            DrawMenuBar(window_);
    }
}

// Gives a table that has rows but no selection one when the focus arrives: the outlined row, or
// the first if none is outlined. applying_ is not set here, so the LVN_ITEMCHANGED that follows
// can reach the form as a choice of the user's.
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

void FormWindow::changed(size_t control)
{
    show(control);
}

// Unlike changed(), does not wait for the message loop: UpdateWindow has the control painted
// before this returns, so progress is seen during long work.
void FormWindow::paint(size_t control)
{
    show(control);
    if (window_)
        UpdateWindow(controls_[control]);
}

// Only the menu bar waits: it is drawn whole, once for all its items. The
// controls paint each their own part, which under wine costs half of one
// repaint of the region they take together.
void FormWindow::holdPainting(bool hold)
{
    held_ = hold;
    // However many items changed while painting was held, the bar is drawn once. The mark is
    // cleared even when the window is gone, so no stale request is carried into the next hold.
    if (!hold && menuBarStale_ && window_)
        DrawMenuBar(window_);
    if (!hold)
        menuBarStale_ = false;
}

// Paints the whole control, background included, each time Windows asks. The text is read from the
// window itself, where show() put it.
void FormWindow::drawStatusLine(const DRAWITEMSTRUCT &item) const
{
    FillRect(item.hDC, &item.rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const std::wstring text = windowText(item.hwndItem);
    // The device context is lent by the system, so the font it came with is kept here and selected
    // again at the end.
    const HGDIOBJ old = SelectObject(item.hDC, formFont(dpi_));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(COLOR_WINDOWTEXT));
    RECT room = item.rcItem;
    // A negative amount shrinks the rectangle, here by the margin on the left and the right only.
    InflateRect(&room, -scaled(kStatusLineMargin, dpi_), 0);
    DrawTextW(item.hDC, text.c_str(), int(text.size()), &room, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(item.hDC, old);
}

} // namespace app::win
