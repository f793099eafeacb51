// A window apart from any toolkit: its description (a constant table of
// controls with their names, places, design texts and tab order, its menu,
// its status bar) and its logic (events in, the state of every control out).
// A renderer (app/qt/ on Linux, app/win/ on Windows) builds the controls from
// the description, forwards the user's events and shows the state; the
// window's behaviour is the logic's alone.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace forms {

enum class Kind {
    Label,      // a caption
    Edit,       // a one-line edit box
    List,       // a drop-down list without free text
    Button,     // a push button
    StatusLine, // a white panel with a lowered bevel, text at its left
    Panel,      // a panel of the window's status bar, in order from the left
    Progress,   // a progress bar
    Table,      // rows of texts under column headings; one row selected
};

// A column of a table: its heading and width.
struct Column {
    std::string_view caption;
    int width = 0;
};

// Places and sizes are pixels at 96 DPI. A label's height of 0 is its
// text's own; a status bar panel's width is its least, and the last panel
// of a bar takes what the bar has left.
struct Control {
    Kind kind;
    std::string_view name; // Edit1, Button2 ...: the renderers' names too
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string_view text = {}; // the design text; "&" marks an access key
    int tab = -1;               // the place in the tab order; -1: no tab stop
    // A button that stops a running sequence: enabled only while one runs.
    bool stops = false;
    std::span<const Column> columns = {}; // a table's
    // The button Enter presses wherever the focus is (the design's windows
    // have none: there Enter presses a focused button only).
    bool isDefault = false;
};

// One item of the menu bar (parent -1) or of a submenu (the index of its
// parent item). An item without children is a command.
struct MenuItem {
    std::string_view name; // Pipojen1 ...
    std::string_view caption;
    int parent = -1;
    bool check = false; // a command that shows a check mark while on
};

// What a menu item shows now.
struct MenuState {
    bool enabled = true;
    bool checked = false;
};

struct Description {
    std::string_view name;    // Form1, Form2 ...
    std::string_view caption; // exactly as shown
    // The main window's outer size; a dialog's client area.
    int width = 0;
    int height = 0;
    bool dialog = true; // fixed border, centred, modal; else the main window
    std::span<const Control> controls;
    std::span<const MenuItem> menu = {};
};

// The pause between two module transactions: the pending window messages,
// then this long a wait.
inline constexpr std::chrono::milliseconds kPause{1};

// A control or menu item of a window as the window's own code names it: its
// place in the window's table, found when the program is built, so that a
// name the table lacks does not build. A window's file names its table
// once, `consteval ControlId id(std::string_view name) { return
// controlOf(kControls, name); }`, then `setText(id("Edit13"), ...)`. The
// renderers and tests, which have names only at run time, use
// `Form::indexOf`.
template <typename Row> class Id {
public:
    constexpr size_t index() const { return index_; }
    friend constexpr bool operator==(const Id &, const Id &) = default;

private:
    constexpr explicit Id(size_t index)
        : index_(index)
    {
    }
    friend class Form;
    template <typename R> friend consteval Id<R> idIn(std::span<const R> rows, std::string_view name);

    size_t index_;
};
using ControlId = Id<Control>;
using MenuId = Id<MenuItem>;

// Not constexpr: reached while the build looks a name up, they stop the
// build there, and the compiler's message names them.
inline void noControlOfThatName() {}
inline void noMenuItemOfThatName() {}

template <typename Row> consteval Id<Row> idIn(std::span<const Row> rows, std::string_view name)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].name == name)
            return Id<Row>(i);
    }
    if constexpr (std::is_same_v<Row, Control>)
        noControlOfThatName();
    else
        noMenuItemOfThatName();
    return Id<Row>(rows.size());
}

consteval ControlId controlOf(std::span<const Control> controls, std::string_view name)
{
    return idIn(controls, name);
}

consteval MenuId menuItemOf(std::span<const MenuItem> menu, std::string_view name)
{
    return idIn(menu, name);
}

// The items of those names, in their order.
template <size_t N, size_t... I>
consteval std::array<MenuId, N> menuItemsOf(std::span<const MenuItem> menu, const std::string_view (&names)[N],
                                            std::index_sequence<I...>)
{
    return {menuItemOf(menu, names[I])...};
}

template <size_t N>
consteval std::array<MenuId, N> menuItemsOf(std::span<const MenuItem> menu, const std::string_view (&names)[N])
{
    return menuItemsOf(menu, names, std::make_index_sequence<N>{});
}

inline constexpr std::string_view kFontFace = "MS Sans Serif";
inline constexpr int kFontPixels = 11; // "height -11", 8 points at 96 DPI
inline constexpr int kStatusBarHeight = 19;

// What a control shows now.
struct ControlState {
    std::string text;                           // an edit's text, a label's, button's or panel's caption
    std::vector<std::string> items;             // a list's
    int index = -1;                             // a list's or a table's selection; -1: none
    std::vector<std::vector<std::string>> rows; // a table's, a text for each column
    int value = 0;                              // a progress bar's, of `maximum`
    int maximum = 100;
    bool enabled = true;
    bool visible = true;
};

// What the logic asks of its renderer.
class View {
public:
    virtual ~View() = default;
    // The state of a control changed; the renderer shows it when it next
    // paints.
    virtual void changed(size_t control) = 0;
    // ... and paints it now: a module sequence keeps the window busy.
    virtual void paint(size_t control) = 0;
    // Many controls or menu items change together (the inputs a sequence
    // disables and gives back, the main window's menus while another window
    // works): from `true` to `false` the renderer may paint them once, when
    // it next paints, where that is cheaper than each on its own. Never
    // around paint().
    virtual void holdPainting(bool hold) = 0;
    // Lets the pending window messages be processed (the pause between two
    // module transactions, which then waits kPause).
    virtual void pause() = 0;
    // Closes the window.
    virtual void close() = 0;
    // The state of a menu item changed.
    virtual void menuChanged(size_t item) = 0;
    // Gives the control the keyboard focus (when the window is next active,
    // if it is not now).
    virtual void focus(size_t control) = 0;
    // The control that has the keyboard focus; -1 for none of the window's.
    virtual int focused() const = 0;
};

class Form {
public:
    explicit Form(const Description &description);
    virtual ~Form();
    Form(const Form &) = delete;
    Form &operator=(const Form &) = delete;

    const Description &description() const { return description_; }
    size_t size() const { return states_.size(); }
    const ControlState &state(size_t control) const { return states_.at(control); }
    const ControlState &state(std::string_view name) const { return states_.at(indexOf(name)); }
    const MenuState &menuState(size_t item) const { return menuStates_.at(item); }
    const MenuState &menuState(std::string_view name) const { return menuStates_.at(menuIndexOf(name)); }
    size_t menuIndexOf(std::string_view name) const;
    // The index of the control of that name; throws std::out_of_range for
    // a name the window does not have.
    size_t indexOf(std::string_view name) const;
    // A module sequence runs: every input is disabled, and the window must
    // not close.
    bool busy() const { return busy_; }
    // The user pressed a stop button during the running sequence.
    bool stopRequested() const { return stopRequested_; }
    // A sequence runs in this window or any other: the windows share the
    // one connection, and a message handled during a wait must start no
    // second sequence on it.
    static bool anySequence();
    // A stop from outside (a signal): every running sequence is asked to
    // stop at its next step, as its stop button would ask it.
    static void stopEverySequence();

    // The renderer; none until attached (a window's logic runs without one
    // in tests of its own).
    void attach(View *view) { view_ = view; }

    // Events. While a sequence runs nothing starts and nothing changes: a
    // button or menu command of the window does nothing (a stop button asks
    // the sequence to stop), an edit or a choice is refused (the renderer
    // shows the field as it was), closing is refused.
    // The window is opened (not shown again after being minimised).
    void opened();
    // The user asks to close (close box, Esc, a Cancel button); true when
    // the window may close.
    bool closing();
    // Esc: while a sequence runs it presses the stop button (the window
    // stays); otherwise true, and the renderer asks to close as for the
    // close box.
    bool escape();
    void pressed(std::string_view button);
    // The user typed: the text is kept, no more.
    void edited(std::string_view edit, std::string text);
    void selected(std::string_view list, int index);
    void chosen(std::string_view menuItem);

protected:
    // What each window does with its events.
    virtual void onOpened() {}
    virtual bool onClosing() { return true; }
    virtual void onPressed(ControlId) {}
    virtual void onSelected(ControlId) {}
    virtual void onChosen(MenuId) {}
    // A sequence began or ended in another window.
    virtual void onOtherSequence(bool /*running*/) {}

    // The window's own code names its controls by ids made when the
    // program is built.
    const std::string &text(ControlId control) const { return state(control.index()).text; }
    int index(ControlId control) const { return state(control.index()).index; }
    void setText(ControlId control, std::string text);
    // Sets the text and paints it at once.
    void showNow(ControlId control, std::string text);
    void setIndex(ControlId control, int index);
    void setItems(ControlId control, std::vector<std::string> items, int index);
    void setVisible(ControlId control, bool visible);
    void setEnabled(ControlId control, bool enabled);
    void setMenuEnabled(MenuId item, bool enabled);
    void setMenuChecked(MenuId item, bool checked);
    // A progress bar's value, painted at once.
    void showProgress(ControlId control, int value, int maximum);
    void setRows(ControlId control, std::vector<std::vector<std::string>> rows, int index);
    // One more row, painted at once: a sequence finds it.
    void addRow(ControlId control, std::vector<std::string> row);
    // The pending window messages, then kPause.
    void pause();
    void close();
    // The field a message names gets the focus: at once, or when the
    // running sequence ends.
    void focusOn(ControlId control);

    // For the length of a module sequence: busy, every enabled input
    // disabled, each given back the state it had afterwards; the stop
    // buttons enabled, the first with the focus, which goes back to the
    // control that had it (or to the field a message named) at the end.
    class Sequence {
    public:
        explicit Sequence(Form &form);
        ~Sequence();
        Sequence(const Sequence &) = delete;
        Sequence &operator=(const Sequence &) = delete;

    private:
        Form &form_;
        std::vector<size_t> disabled_;
        int focusBefore_ = -1;
    };

private:
    // The id's place among this window's controls or menu items; throws
    // std::out_of_range for one beyond them (an id of another window).
    size_t placeOf(ControlId control) const;
    size_t placeOf(MenuId item) const;
    void notify(size_t control);
    void notifyMenu(size_t item);
    // Presses the first enabled stop button; false when there is none.
    bool pressStop();
    // Can take the focus: enabled, visible, in the tab order.
    bool focusable(size_t control) const;
    // Tells every other live window that a sequence began or ended here.
    void tellOthers(bool running);

    const Description &description_;
    std::vector<ControlState> states_;
    std::vector<MenuState> menuStates_;
    View *view_ = nullptr;
    bool busy_ = false;
    bool stopRequested_ = false;
    int focusAfter_ = -1; // the field a message named during a sequence
};

// The caption without its access-key mark ("&Připojení" -> "Připojení"),
// and the key it marks, upper-case ('P'); 0 for none.
std::string withoutMark(std::string_view caption);
char32_t accessKey(std::string_view caption);

} // namespace forms
