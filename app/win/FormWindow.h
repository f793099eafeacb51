// The Win32 renderer of a window of forms/: a top-level window of its own
// with native controls built from the description (EDIT, COMBOBOX, BUTTON,
// STATIC, the menu bar, the common controls' status bar, progress bar and
// list view), each with the control ID of its place in the description. It
// forwards the user's events to the logic and shows its state; it holds no
// text, check or behaviour of its own. Places and sizes are scaled from 96 DPI to the window's.
// The window and its messages are here; its controls are built and shown in
// Controls.cpp, the loops that dispatch its messages are MessageLoop.h's,
// and what it measures by (DPI, font, work area) is Metrics.h's.
#pragma once

#include "Form.h"
#include "MessageLoop.h"
#include "Metrics.h"

#include <windows.h>

#include <string>
#include <vector>

namespace app::win {

// The control of index i in the description has ID kFirstControlId + i, the
// menu item of index i kFirstMenuId + i: no control can then be taken for
// IDOK or IDCANCEL, which IsDialogMessage sends for Enter and Esc.
inline constexpr int kFirstControlId = 100;
inline constexpr int kFirstMenuId = 1000;
// The room between a status line's edge and its text, each side, at 96 DPI.
inline constexpr int kStatusLineMargin = 3;

class FormWindow : public forms::View {
public:
    // The window of the form, hidden; a dialog is owned by `owner`.
    FormWindow(forms::Form &form, HWND owner = nullptr);
    ~FormWindow() override;
    FormWindow(const FormWindow &) = delete;
    FormWindow &operator=(const FormWindow &) = delete;

    forms::Form &form() const { return form_; }
    // Null once the window is gone.
    HWND handle() const { return window_; }
    // The control of that index; the status bar for a status bar's panel.
    HWND control(size_t index) const { return controls_.at(index); }
    // Shows the window; the logic hears of its opening the first time.
    void show();
    // A dialog that has closed (its modal loop ends).
    bool closed() const { return closed_; }

    void changed(size_t control) override;
    void paint(size_t control) override;
    void holdPainting(bool hold) override;
    void pause() override;
    void close() override;
    void menuChanged(size_t item) override;
    void focus(size_t control) override;
    int focused() const override;

    // The form window that `window` is, or that holds it; null for any other.
    static FormWindow *of(HWND window);

protected:
    // The close box, Esc in a dialog, or the logic's close(): a dialog
    // closes when the logic lets it.
    virtual void closeRequested();
    virtual LRESULT message(UINT message, WPARAM wParam, LPARAM lParam);

private:
    friend void dispatch(MSG &message);
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // A stop button's keys: the driver's wait for a reply dispatches the
    // keyboard without IsDialogMessage, so Esc and the button's access key
    // reach the button itself, which has the focus while its sequence runs.
    static LRESULT CALLBACK stopButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR self);

    void createControls();
    void createMenu();
    // Places, sizes and font for the window's DPI.
    void layout(UINT dpi);
    void placeStatusBar();
    void sizeColumns(HWND table, const forms::Control &c);
    void show(size_t control);
    void showRows(size_t index, const forms::ControlState &state);
    // The index of the window's default button; -1 for none.
    int defaultButton() const;
    bool command(WPARAM wParam, LPARAM lParam);
    // The control's index from its window; -1 for none of ours.
    int indexOf(HWND control) const;
    bool isButton(HWND control) const;
    void moveFocus(HWND to);
    // A table given the focus without a selected row selects the row with
    // the focus outline (the first at first), as a click would.
    void selectFocusedRow(size_t index);
    // A status line: white, its text at the left and vertically centred,
    // a little way from its edge.
    void drawStatusLine(const DRAWITEMSTRUCT &item) const;

    forms::Form &form_;
    HWND owner_;
    HWND window_ = nullptr;
    HMENU menu_ = nullptr;
    // Each menu item's menu and place in it: a submenu's title is enabled
    // by its place.
    std::vector<std::pair<HMENU, UINT>> menuPlaces_;
    HWND statusBar_ = nullptr;
    std::vector<HWND> controls_;
    std::vector<int> parts_; // the panel's part of the status bar, by control; -1 for other kinds
    // What each control shows, so that an unchanged state costs nothing.
    std::vector<std::string> texts_;
    std::vector<std::vector<std::string>> items_;
    std::vector<std::vector<std::vector<std::string>>> rows_; // a table's
    std::vector<char> enabled_;
    std::vector<char> visible_;
    HWND focus_ = nullptr;      // the control to give the focus back to
    bool applying_ = false;     // the logic's state is being shown: no events back
    bool held_ = false;         // the painting is held (View::holdPainting)
    bool menuBarStale_ = false; // an item of the bar changed while held
    bool opened_ = false;
    bool closed_ = false;
    UINT dpi_ = 96;
};

} // namespace app::win
