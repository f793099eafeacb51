/*
 * Holds what a window's controls and menu items show, apart from the view that draws them. User
 * actions come in by name through pressed, edited, selected and chosen, which filter them before
 * changing state or calling the derived window. Setters go the other way: they store the new
 * state, then notify the view, if there is one. A Sequence object marks a run of work: while it
 * lives its window is busy, and input to the other windows is refused too. The window list and the
 * sequence count are shared without a lock, so they need the one user-interface thread.
 */
#include "Form.h"

#include "kx4860/Cp1250.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <thread>

namespace forms {

namespace {

// The windows alive, all on the one user-interface thread, and how many
// sequences run among them.
std::vector<Form *> liveForms;
int runningSequences = 0;

// The painting of a window held while many of its controls change.
class Held {
public:
    explicit Held(View *view)
        : view_(view)
    {
        if (view_)
            view_->holdPainting(true);
    }
    ~Held()
    {
        if (view_)
            view_->holdPainting(false);
    }
    // A copy would release the held painting a second time.
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;

private:
    View *view_;
};

} // namespace

Form::Form(const Description &description)
    : description_(description)
    , states_(description.controls.size())
    , menuStates_(description.menu.size())
{
    for (size_t i = 0; i < states_.size(); ++i) {
        states_[i].text = std::string(description.controls[i].text);
        // Stop buttons start disabled; a Sequence enables them for as long as it lives.
        states_[i].enabled = !description.controls[i].stops;
    }
    liveForms.push_back(this);
}

Form::~Form()
{
    liveForms.erase(std::find(liveForms.begin(), liveForms.end(), this));
}

bool Form::anySequence()
{
    return runningSequences > 0;
}

size_t Form::menuIndexOf(std::string_view name) const
{
    const auto &menu = description_.menu;
    for (size_t i = 0; i < menu.size(); ++i) {
        if (menu[i].name == name)
            return i;
    }
    throw std::out_of_range(std::string(description_.name) + " has no menu item " + std::string(name));
}

size_t Form::indexOf(std::string_view name) const
{
    const auto &controls = description_.controls;
    for (size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].name == name)
            return i;
    }
    throw std::out_of_range(std::string(description_.name) + " has no control " + std::string(name));
}

// Ids are checked against this window's own number of controls, so an index too large for it
// throws instead of reaching past states_.
size_t Form::placeOf(ControlId control) const
{
    if (control.index() >= states_.size())
        throw std::out_of_range(std::string(description_.name) + " has no control " + std::to_string(control.index()));
    return control.index();
}

size_t Form::placeOf(MenuId item) const
{
    if (item.index() >= menuStates_.size())
        throw std::out_of_range(std::string(description_.name) + " has no menu item " + std::to_string(item.index()));
    return item.index();
}

void Form::opened()
{
    onOpened();
}

bool Form::closing()
{
    // While busy the answer is no, and onClosing is not even asked.
    return !busy_ && onClosing();
}

// True when idle. During a sequence Esc becomes a press of the stop button, and the result is
// false whether or not there was one to press.
bool Form::escape()
{
    if (!busy_)
        return true;
    pressStop();
    return false;
}

bool Form::pressStop()
{
    const auto &controls = description_.controls;
    for (size_t i = 0; i < controls.size(); ++i) {
        // A stop button already pressed is disabled, so a second call finds none and returns
        // false.
        if (controls[i].stops && states_[i].enabled) {
            pressed(controls[i].name);
            return true;
        }
    }
    return false;
}

void Form::stopEverySequence()
{
    // A copy: a window may close in between.
    const std::vector<Form *> forms = liveForms;
    for (Form *form : forms) {
        if (form->busy_ && !form->pressStop())
            form->stopRequested_ = true; // a sequence without a button of its own
    }
}

// All three are needed to take the focus: enabled, visible and a tab position of 0 or more.
bool Form::focusable(size_t control) const
{
    return states_[control].enabled && states_[control].visible && description_.controls[control].tab >= 0;
}

void Form::focusOn(ControlId control)
{
    const size_t i = placeOf(control);
    // The sequence has disabled the input controls, so the wish is kept until its destructor has
    // enabled them again.
    if (busy_)
        focusAfter_ = int(i);
    else if (view_)
        view_->focus(i);
}

void Form::pressed(std::string_view button)
{
    const size_t i = indexOf(button);
    if (!states_[i].enabled)
        return;
    // Stop buttons are handled before the busy check, since they are pressed while a sequence
    // runs. The flag is set before onPressed, so the handler already sees the request.
    if (description_.controls[i].stops) {
        // Once: the sequence stops at its next step.
        stopRequested_ = true;
        states_[i].enabled = false;
        notify(i);
    } else if (busy_ || anySequence()) {
        // One sequence at a time: a sequence in any window blocks the ordinary buttons of all of
        // them.
        return;
    }
    onPressed(ControlId(i));
}

void Form::edited(std::string_view edit, std::string text)
{
    const size_t i = indexOf(edit);
    // While a sequence reads the fields nothing changes under it; the
    // renderer shows what the field holds again.
    if (busy_ || anySequence())
        return notify(i);
    states_[i].text = std::move(text);
}

void Form::selected(std::string_view list, int index)
{
    const size_t i = indexOf(list);
    if (busy_ || anySequence())
        return notify(i);
    // Choosing the same entry again does not call onSelected, so the handler's work is not
    // repeated.
    if (states_[i].index == index)
        return;
    states_[i].index = index;
    onSelected(ControlId(i));
}

void Form::chosen(std::string_view menuItem)
{
    const size_t i = menuIndexOf(menuItem);
    if (!busy_ && !anySequence() && menuStates_[i].enabled)
        onChosen(MenuId(i));
}

void Form::notify(size_t control)
{
    if (view_)
        view_->changed(control);
}

void Form::notifyMenu(size_t item)
{
    if (view_)
        view_->menuChanged(item);
}

// Called when the count of running sequences leaves 0 and when it returns there, so the other
// windows hear of one start and one end even if sequences nest.
void Form::tellOthers(bool running)
{
    // A copy: a window may close in between.
    const std::vector<Form *> others = liveForms;
    for (Form *form : others) {
        if (form != this) {
            // Its menu bar drawn once for all the items it greys.
            const Held held(form->view_);
            form->onOtherSequence(running);
        }
    }
}

void Form::setMenuEnabled(MenuId item, bool enabled)
{
    const size_t i = placeOf(item);
    menuStates_[i].enabled = enabled;
    notifyMenu(i);
}

void Form::setMenuChecked(MenuId item, bool checked)
{
    const size_t i = placeOf(item);
    menuStates_[i].checked = checked;
    notifyMenu(i);
}

void Form::setText(ControlId control, std::string text)
{
    const size_t i = placeOf(control);
    states_[i].text = std::move(text);
    notify(i);
}

// Unlike setText, asks the view to paint the control at once, so the text can show while a
// sequence keeps the thread occupied.
void Form::showNow(ControlId control, std::string text)
{
    setText(control, std::move(text));
    if (view_)
        view_->paint(control.index());
}

void Form::setIndex(ControlId control, int index)
{
    const size_t i = placeOf(control);
    states_[i].index = index;
    notify(i);
}

// Items and index change together under one notice, so the view is not told of a new list with the
// old selection.
void Form::setItems(ControlId control, std::vector<std::string> items, int index)
{
    const size_t i = placeOf(control);
    states_[i].items = std::move(items);
    states_[i].index = index;
    notify(i);
}

void Form::setVisible(ControlId control, bool visible)
{
    const size_t i = placeOf(control);
    states_[i].visible = visible;
    notify(i);
}

void Form::setEnabled(ControlId control, bool enabled)
{
    const size_t i = placeOf(control);
    states_[i].enabled = enabled;
    notify(i);
}

void Form::showProgress(ControlId control, int value, int maximum)
{
    const size_t i = placeOf(control);
    states_[i].value = value;
    states_[i].maximum = maximum;
    notify(i);
    if (view_)
        view_->paint(i);
}

void Form::setRows(ControlId control, std::vector<std::vector<std::string>> rows, int index)
{
    const size_t i = placeOf(control);
    states_[i].rows = std::move(rows);
    states_[i].index = index;
    notify(i);
}

void Form::addRow(ControlId control, std::vector<std::string> row)
{
    const size_t i = placeOf(control);
    states_[i].rows.push_back(std::move(row));
    notify(i);
    if (view_)
        view_->paint(i);
}

// The view's own pause comes first and the sleep is added to it; without a view the full kPause
// still passes.
void Form::pause()
{
    if (view_)
        view_->pause();
    std::this_thread::sleep_for(kPause);
}

void Form::close()
{
    if (view_)
        view_->close();
}

// The order matters: the flags are reset and the focus noted first, then the inputs are disabled,
// and last the stop button gets the focus.
Form::Sequence::Sequence(Form &form)
    : form_(form)
{
    form_.busy_ = true;
    form_.stopRequested_ = false;
    form_.focusAfter_ = -1;
    // Asked before any control is disabled, because disabling the focused one loses the focus.
    if (form_.view_)
        focusBefore_ = form_.view_->focused();
    // With two nested sequences the count goes 0, 1, 2, 1, 0, and only the first step up and the
    // last step down tell the others.
    if (runningSequences++ == 0)
        form_.tellOthers(true);
    const auto &controls = form_.description_.controls;
    {
        // One repaint for them all, not one each.
        const Held held(form_.view_);
        for (size_t i = 0; i < controls.size(); ++i) {
            const Kind kind = controls[i].kind;
            if (controls[i].stops) {
                form_.states_[i].enabled = true;
                form_.notify(i);
                continue;
            }
            const bool input = kind == Kind::Edit || kind == Kind::List || kind == Kind::Button || kind == Kind::Table;
            // Each gets back the state it had: a field hidden or disabled for
            // the interface type stays so.
            if (input && form_.states_[i].enabled) {
                form_.states_[i].enabled = false;
                form_.notify(i);
                // Only controls that were enabled are listed, so the destructor does not enable
                // one that was already off.
                disabled_.push_back(i);
            }
        }
    }
    // Esc and the stop button's access key act at once, and Tab starts
    // from there.
    for (size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].stops && form_.view_) {
            form_.view_->focus(i);
            break;
        }
    }
}

// Runs also when the work throws, so the window does not stay busy with its fields disabled.
Form::Sequence::~Sequence()
{
    const auto &controls = form_.description_.controls;
    {
        const Held held(form_.view_);
        for (const size_t i : disabled_) {
            form_.states_[i].enabled = true;
            form_.notify(i);
        }
        for (size_t i = 0; i < controls.size(); ++i) {
            if (controls[i].stops) {
                form_.states_[i].enabled = false;
                form_.notify(i);
            }
        }
    }
    // Cleared only after the inputs are enabled and the stop buttons disabled, and before the view
    // is asked to move the focus.
    form_.busy_ = false;
    // The disabled control that had the focus lost it: Enter and Space
    // would press nothing. A control disabled since gives it to the first
    // in the tab order that can take it.
    int to = form_.focusAfter_ >= 0 ? form_.focusAfter_ : focusBefore_;
    form_.focusAfter_ = -1;
    // A wish made by focusOn during the sequence wins over the earlier focus. If neither exists,
    // to is -1 and the focus is left alone.
    if (to >= 0 && !form_.focusable(size_t(to))) {
        to = -1;
        int lowest = INT_MAX;
        for (size_t i = 0; i < controls.size(); ++i) {
            // With tab positions 3, 1 and 2 and the control at 1 hidden, the one at 2 is chosen.
            // If none can take the focus, to stays -1.
            if (form_.focusable(i) && controls[i].tab < lowest) {
                lowest = controls[i].tab;
                to = int(i);
            }
        }
    }
    if (to >= 0 && form_.view_)
        form_.view_->focus(size_t(to));
    if (--runningSequences == 0)
        form_.tellOthers(false);
}

// The caption as it reads: "&Open" gives "Open" and "A && B" gives "A & B". A lone "&" at the very
// end is kept.
std::string withoutMark(std::string_view caption)
{
    std::string text;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size())
            ++i; // "&&" stands for one "&"
        text += caption[i];
    }
    return text;
}

// The character after the first single "&", as in "Sa&ve", which gives V; 0 when there is none.
// The loop stops one short of the end, so a closing "&" marks nothing.
char32_t accessKey(std::string_view caption)
{
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] == '&') {
            // Steps over both halves of the pair: in "R&&&D" the third "&" is the mark and the key
            // is D.
            ++i;
            continue;
        }
        size_t pos = i + 1;
        const auto c = kx4860::cp1250::nextUtf8(caption, pos);
        if (!c)
            return 0;
        // Only a to z are raised to capitals; other characters, accented letters included, come
        // back as written.
        return *c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c;
    }
    return 0;
}

} // namespace forms
