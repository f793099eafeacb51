// What every window's logic gets from Form: the sequence's disabling and
// its stop button, the guard across windows, menu items' state, progress
// bars and tables painted as a sequence goes.
#include "FormFixture.h"

#include <array>
#include <chrono>
#include <optional>

namespace {

using namespace forms;
using Strings = std::vector<std::string>;

constexpr std::array<Column, 2> kColumns = {{{"A", 40}, {"B", 40}}};

constexpr std::array<Control, 6> kControls = {{
    {Kind::Edit, "Edit1", 8, 8, 60, 21, "", 0},
    {Kind::Button, "Run", 8, 40, 60, 25, "Run", 1, false, {}, true},
    {Kind::Button, "Stop", 80, 40, 60, 25, "Stop", 2, true},
    {Kind::Button, "Other", 150, 40, 60, 25, "Other", 3},
    {Kind::Progress, "Bar", 8, 80, 200, 17},
    {Kind::Table, "Rows", 8, 100, 200, 80, "", 4, false, kColumns},
}};

constexpr std::array<MenuItem, 3> kMenu = {{
    {"Tools", "&Tools"},
    {"Go", "Go", 0},
    {"Trace", "Trace", 0, true},
}};

const Description kWindow = {"Test", "Test", 220, 220, true, kControls, kMenu};

consteval ControlId id(std::string_view name)
{
    return controlOf(kControls, name);
}

consteval MenuId menuId(std::string_view name)
{
    return menuItemOf(kMenu, name);
}

// Runs a sequence when "Run" is pressed (or "Go" chosen) and lets the test
// act at each step; records what reaches it.
class TestForm : public Form {
public:
    TestForm()
        : Form(kWindow)
    {
    }
    std::function<void(TestForm &)> step;
    int steps = 3;
    Strings heard;
    std::vector<bool> others;
    int stoppedAfter = -1;

    using Form::addRow;
    using Form::focusOn;
    using Form::pause;
    using Form::setEnabled;
    using Form::setMenuChecked;
    using Form::setMenuEnabled;
    using Form::setRows;
    using Form::setVisible;
    using Form::showProgress;

    void run()
    {
        const Sequence sequence(*this);
        for (int i = 0; i < steps; ++i) {
            if (stopRequested()) {
                stoppedAfter = i;
                return;
            }
            showProgress(id("Bar"), i + 1, steps);
            pause();
            if (step)
                step(*this);
        }
    }

private:
    void onPressed(ControlId button) override
    {
        heard.emplace_back(description().controls[button.index()].name);
        if (button == id("Run"))
            run();
    }
    void onChosen(MenuId item) override
    {
        heard.emplace_back(description().menu[item.index()].name);
        if (item == menuId("Go"))
            run();
    }
    // As the main window greys its menus while another window works.
    void onOtherSequence(bool running) override
    {
        others.push_back(running);
        setMenuEnabled(menuId("Go"), !running);
    }
};

TEST(Form, ASequenceDisablesItsInputsEnablesItsStopAndGivesEachBackAfterwards)
{
    TestForm form;
    RecordingView view(form);
    EXPECT_FALSE(form.state("Stop").enabled) << "no sequence yet";
    form.run();
    for (const Strings &enabled : view.enabledAtPauses)
        EXPECT_EQ(enabled, Strings{"Stop"});
    for (const char *input : {"Edit1", "Run", "Other", "Rows"})
        EXPECT_TRUE(form.state(input).enabled) << input;
    EXPECT_FALSE(form.state("Stop").enabled);
    EXPECT_FALSE(form.busy());
}

// Greying the inputs is one repaint, and so is giving them back; what a
// step shows at once is painted at once all the same.
TEST(Form, ASequenceChangesItsInputsTogetherInOneRepaintEach)
{
    struct Case {
        const char *name;
        const char *disabledBefore;        // stays so, and is not touched
        std::optional<ControlId> disabled; // the same, by its id
        bool stopAtFirstStep;
        std::vector<Strings> holds;
    };
    const Strings greyed = {"Edit1", "Run", "Stop", "Other", "Rows"};
    const Strings given = {"Edit1", "Run", "Other", "Rows", "Stop"};
    const Case cases[] = {
        {"every input enabled", nullptr, std::nullopt, false, {greyed, given}},
        {"one disabled before",
         "Other",
         id("Other"),
         false,
         {{"Edit1", "Run", "Stop", "Rows"}, {"Edit1", "Run", "Rows", "Stop"}}},
        // The stop button greys when pressed, between the two holds.
        {"stopped", nullptr, std::nullopt, true, {greyed, given}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestForm form;
        RecordingView view(form);
        if (c.disabledBefore)
            form.setEnabled(*c.disabled, false);
        if (c.stopAtFirstStep)
            form.step = [](TestForm &f) { f.pressed("Stop"); };
        form.run();
        EXPECT_EQ(view.holds, c.holds);
        EXPECT_EQ(view.whileHeld, Strings{}) << "no paint or pause while held";
        EXPECT_FALSE(view.holding);
        EXPECT_EQ(std::count(view.events.begin(), view.events.end(), "paint Bar"), c.stopAtFirstStep ? 1 : 3)
            << "each step's progress painted at once";
        if (c.disabledBefore) {
            EXPECT_FALSE(form.state(c.disabledBefore).enabled);
        }
    }
}

// The pause between two transactions: the window's messages first, then the
// wait, which is the logic's and lasts as long with or without a renderer.
TEST(Form, APauseLetsTheMessagesInThenWaits)
{
    using Clock = std::chrono::steady_clock;
    for (const bool withView : {true, false}) {
        SCOPED_TRACE(withView ? "with a view" : "without one");
        TestForm form;
        std::optional<RecordingView> view;
        Clock::time_point from = Clock::now();
        if (withView) {
            view.emplace(form);
            view->onPause = [&] { from = Clock::now(); };
        }
        form.pause();
        EXPECT_GE(Clock::now() - from, kPause);
        if (view) {
            EXPECT_EQ(view->events, Strings{"pause"});
        }
    }
}

TEST(Form, WhatTheUserDoesDuringASequence)
{
    struct Case {
        const char *name;
        std::function<void(TestForm &)> act;
        Strings heard; // after "Run"
        int stoppedAfter;
    };
    const Case cases[] = {
        {"stop", [](TestForm &f) { f.pressed("Stop"); }, {"Stop"}, 1},
        {"stop twice: heard once",
         [](TestForm &f) {
             f.pressed("Stop");
             f.pressed("Stop");
         },
         {"Stop"},
         1},
        {"another button", [](TestForm &f) { f.pressed("Other"); }, {}, -1},
        {"the same button", [](TestForm &f) { f.pressed("Run"); }, {}, -1},
        {"a menu command", [](TestForm &f) { f.chosen("Go"); }, {}, -1},
        {"a row chosen", [](TestForm &f) { f.selected("Rows", 0); }, {}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestForm form;
        RecordingView view(form);
        form.addRow(id("Rows"), {"1", "2"});
        form.step = c.act;
        form.pressed("Run");
        Strings expected{"Run"};
        expected.insert(expected.end(), c.heard.begin(), c.heard.end());
        EXPECT_EQ(form.heard, expected);
        EXPECT_EQ(form.stoppedAfter, c.stoppedAfter);
        EXPECT_EQ(form.state("Rows").index, -1);
    }
    // The next sequence starts without the last one's stop.
    TestForm form;
    form.step = [](TestForm &f) {
        if (f.state("Bar").value == 1)
            f.pressed("Stop");
    };
    form.run();
    EXPECT_EQ(form.stoppedAfter, 1);
    form.step = nullptr;
    form.stoppedAfter = -1;
    form.run();
    EXPECT_EQ(form.stoppedAfter, -1);
    EXPECT_EQ(form.state("Bar").value, 3);
}

// The disabled control that had the focus would leave it with no one:
// Enter and Space would do nothing after the sequence.
TEST(Form, TheFocusIsOnStopDuringASequenceAndGoesBackAfterwards)
{
    struct Case {
        const char *name;
        const char *before; // null: none of the window's controls
        std::function<void(TestForm &)> step;
        Strings during; // at each step
        const char *after;
    };
    const Case cases[] = {
        {"the button pressed", "Run", nullptr, {"Stop", "Stop", "Stop"}, "Run"},
        {"an edit box (a menu command ran it)", "Edit1", nullptr, {"Stop", "Stop", "Stop"}, "Edit1"},
        {"stopped", "Run", [](TestForm &f) { f.pressed("Stop"); }, {""}, "Run"},
        {"Esc", "Run", [](TestForm &f) { EXPECT_FALSE(f.escape()); }, {""}, "Run"},
        {"a field a message named",
         "Run",
         [](TestForm &f) { f.focusOn(id("Edit1")); },
         {"Stop", "Stop", "Stop"},
         "Edit1"},
        {"none had it", nullptr, nullptr, {"Stop", "Stop", "Stop"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestForm form;
        RecordingView view(form);
        if (c.before)
            view.focusOn(c.before);
        Strings during;
        form.step = [&](TestForm &f) {
            if (c.step)
                c.step(f);
            during.push_back(view.focusedName());
        };
        form.run();
        EXPECT_EQ(during, c.during);
        EXPECT_EQ(view.focusedName(), c.after);
        EXPECT_TRUE(form.escape()) << "Esc closes once nothing runs";
    }
}

// A control disabled when the sequence ends passes the focus on to the
// first of the tab order that can take it.
TEST(Form, TheFocusGoesToTheFirstThatCanTakeIt)
{
    TestForm form;
    RecordingView view(form);
    // Edit1, the first in the tab order, hidden: Run is next.
    form.setVisible(id("Edit1"), false);
    form.setEnabled(id("Other"), false);
    view.focusOn("Run");
    form.step = [](TestForm &f) { f.focusOn(id("Other")); };
    form.run();
    EXPECT_EQ(view.focusedName(), "Run");
}

TEST(Form, AStopOfEverySequenceStopsEachAtItsNextStep)
{
    TestForm first;
    TestForm idle;
    RecordingView view(first);
    first.step = [](TestForm &) { Form::stopEverySequence(); };
    first.run();
    EXPECT_EQ(first.stoppedAfter, 1);
    EXPECT_EQ(first.heard, Strings{"Stop"}) << "as its stop button stops it";
    idle.step = nullptr;
    idle.run();
    EXPECT_EQ(idle.stoppedAfter, -1) << "a window that ran nothing is not stopped later";
}

TEST(Form, ASequenceInOneWindowStartsNothingInAnother)
{
    TestForm first;
    TestForm second;
    RecordingView view(second);
    second.edited("Edit1", "kept");
    first.step = [&](TestForm &) {
        EXPECT_TRUE(Form::anySequence());
        second.pressed("Run");
        second.pressed("Other");
        second.chosen("Go");
        second.edited("Edit1", "typed");
        second.selected("Rows", 0);
    };
    first.run();
    EXPECT_EQ(second.heard, Strings{});
    EXPECT_EQ(second.state("Edit1").text, "kept");
    EXPECT_EQ(second.others, (std::vector<bool>{true, false})) << "told when it began and ended";
    EXPECT_EQ(view.holds, (std::vector<Strings>{{"menu Go disabled"}, {"menu Go enabled"}}))
        << "its menu bar drawn once for what it changes then";
    EXPECT_EQ(first.others, std::vector<bool>{}) << "not told of its own";
    EXPECT_FALSE(Form::anySequence());
    second.pressed("Other");
    EXPECT_EQ(second.heard, Strings{"Other"}) << "free again afterwards";
}

// The look-up made when the program is built finds what the renderers'
// look-up by name finds. An id of a window with more controls than this
// one names nothing here, and is refused as an unknown name is.
TEST(Form, AnIdMadeWhenBuiltIsTheControlOfItsName)
{
    TestForm form;
    const std::pair<ControlId, std::string_view> controls[] = {
        {id("Edit1"), "Edit1"}, {id("Run"), "Run"}, {id("Stop"), "Stop"},
        {id("Other"), "Other"}, {id("Bar"), "Bar"}, {id("Rows"), "Rows"},
    };
    for (const auto &[control, name] : controls)
        EXPECT_EQ(control.index(), form.indexOf(name)) << name;
    const std::pair<MenuId, std::string_view> items[] = {
        {menuId("Tools"), "Tools"}, {menuId("Go"), "Go"}, {menuId("Trace"), "Trace"}};
    for (const auto &[item, name] : items)
        EXPECT_EQ(item.index(), form.menuIndexOf(name)) << name;

    constexpr std::array<Control, kControls.size() + 1> kMore = {{
        {Kind::Label, "A"},
        {Kind::Label, "B"},
        {Kind::Label, "C"},
        {Kind::Label, "D"},
        {Kind::Label, "E"},
        {Kind::Label, "F"},
        {Kind::Label, "Last"},
    }};
    constexpr std::array<MenuItem, kMenu.size() + 1> kMoreMenu = {
        {{"A", "A"}, {"B", "B"}, {"C", "C"}, {"Last", "Last"}}};
    RecordingView view(form);
    EXPECT_THROW(form.setEnabled(controlOf(kMore, "Last"), false), std::out_of_range);
    EXPECT_THROW(form.focusOn(controlOf(kMore, "Last")), std::out_of_range);
    EXPECT_THROW(form.setMenuChecked(menuItemOf(kMoreMenu, "Last"), true), std::out_of_range);
    EXPECT_EQ(view.events, Strings{}) << "no menu item changed";
    EXPECT_EQ(view.focusLog, Strings{}) << "no focus moved";
}

TEST(Form, MenuItemsProgressAndRows)
{
    TestForm form;
    RecordingView view(form);
    form.setMenuEnabled(menuId("Go"), false);
    form.chosen("Go");
    EXPECT_EQ(form.heard, Strings{}) << "a disabled command does nothing";
    form.setMenuEnabled(menuId("Go"), true);
    form.setMenuChecked(menuId("Trace"), true);
    form.chosen("Go");
    EXPECT_EQ(form.heard, Strings{"Go"});
    EXPECT_TRUE(form.menuState("Trace").checked);
    EXPECT_THROW(form.chosen("Nothing"), std::out_of_range);

    view.events.clear();
    form.showProgress(id("Bar"), 7, 9);
    form.addRow(id("Rows"), {"a", "b"});
    form.addRow(id("Rows"), {"c", "d"});
    EXPECT_EQ(view.events, (Strings{"paint Bar", "paint Rows", "paint Rows"})) << "each painted at once";
    EXPECT_EQ(form.state("Bar").value, 7);
    EXPECT_EQ(form.state("Bar").maximum, 9);
    EXPECT_EQ(form.state("Rows").rows, (std::vector<Strings>{{"a", "b"}, {"c", "d"}}));
    form.selected("Rows", 1);
    EXPECT_EQ(form.state("Rows").index, 1);
    form.setRows(id("Rows"), {}, -1);
    EXPECT_EQ(form.state("Rows").rows.size(), 0u);
    EXPECT_EQ(form.state("Rows").index, -1);
}

} // namespace
