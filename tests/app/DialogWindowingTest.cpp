// What every dialog owes its window manager and keyboard: a restore from
// minimised keeps what the user typed, Enter presses the focused button and
// nothing in an edit box.
#include "../support/DialogFixture.h"
#include "../support/QtDialog.h"
#include "HledatModuly.h"
#include "NastavAdr.h"
#include "Pripojeni.h"
#include "SitoveParam.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QStatusBar>

namespace {

using namespace app;

// The dialog works on the fixture's own data record, so a test can look at either side. Inside a
// TYPED_TEST the fixture is a dependent base class, which is why the tests must write
// this->dialog.
template <typename Dialog> class EveryDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        dialog.show();
        QCoreApplication::processEvents();
    }
    QtDialog<Dialog> dialog{&this->data};
};

using Dialogs = ::testing::Types<forms::TForm2, forms::TForm12, forms::TForm5>;
TYPED_TEST_SUITE(EveryDialog, Dialogs);

// An edit box does not accept Return, so Qt passes the event up to the dialog, where a default
// button would be clicked. Sending it to the widget itself therefore tests both the box and its
// dialog.
void pressEnter(QWidget *widget)
{
    widget->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// 42 exists only in the edit box, not in the record. Were the fields filled again when the window
// comes back, it would be lost.
TYPED_TEST(EveryDialog, RestoreFromMinimisedKeepsWhatWasTyped)
{
    setText(&this->dialog, "Edit1", QStringLiteral("42"));
    this->dialog.showMinimized();
    QCoreApplication::processEvents();
    this->dialog.showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(textOf(&this->dialog, "Edit1"), QStringLiteral("42"));
}

TYPED_TEST(EveryDialog, EnterPressesTheFocusedButtonOnly)
{
    int clicks = 0;
    const auto buttons = this->dialog.template findChildren<QPushButton *>();
    ASSERT_FALSE(buttons.isEmpty());
    // One counter serves all the buttons, so a press that lands on a wrong button is counted too.
    for (QPushButton *button : buttons)
        QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });

    pressEnter(child(&this->dialog, "Edit1"));
    EXPECT_EQ(clicks, 0) << "no default button";
    EXPECT_TRUE(this->dialog.isVisible());

    // The last button in each dialog closes it: Cancel.
    QPushButton *cancel = nullptr;
    for (QPushButton *button : buttons)
        if (button->text() == QStringLiteral("Cancel"))
            cancel = button;
    ASSERT_NE(cancel, nullptr);
    pressEnter(cancel);
    // The count runs on from the edit box: 0 there plus 1 here, so the Cancel button was clicked
    // once and no other with it.
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(this->dialog.isVisible());
}

// Adds nothing to EveryDialog; a suite of its own lets the status bar test run over another list
// of dialogs.
template <typename Dialog> class StatusBarDialog : public EveryDialog<Dialog> {
};
using StatusBarDialogs = ::testing::Types<forms::TForm12, forms::TForm5, forms::THledatModuly>;
TYPED_TEST_SUITE(StatusBarDialog, StatusBarDialogs);

TYPED_TEST(StatusBarDialog, TheStatusBarShowsItsPanelWhole)
{
    const auto *bar = child<QStatusBar>(&this->dialog, "StatusBar1");
    ASSERT_NE(bar, nullptr);
    const auto *panel = child<QLabel>(&this->dialog, "StatusPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_GE(panel->geometry().left(), 0);
    // QRect::right() is the last column inside, left + width - 1, so equal values still mean that
    // the panel fits.
    EXPECT_LE(panel->geometry().right(), bar->contentsRect().right()) << "cut at the bar's right edge";
}

// A fault of the logic (here a control name the window lacks) is reported
// where the event came in, and the window goes on.
constexpr std::array<forms::Control, 1> kFaultyControls = {{
    {forms::Kind::Button, "Button1", 8, 8, 75, 25, "&Chyba", 0},
}};
const forms::Description kFaulty = {"Faulty", "Faulty", 100, 50, true, kFaultyControls};

class Faulty : public forms::Form {
public:
    Faulty()
        : Form(kFaulty)
    {
    }
    int presses = 0;

private:
    void onPressed(forms::ControlId) override
    {
        // Counted before the lookup, which leaves this handler by an exception.
        ++presses;
        indexOf("Nope"); // a name the window lacks, looked up as the program runs
    }
};

TEST(Fault, AnExceptionOutOfTheLogicIsReportedAndTheWindowGoesOn)
{
    Faulty logic;
    Dialog dialog(logic);
    dialog.show();
    // The second round shows that the window still takes presses after the first fault.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        QString said;
        // Set up before the click, which returns only after the message box is closed. If no box
        // comes, said stays empty and the checks below fail.
        whenModal([&](QWidget *box) {
            if (auto *message = qobject_cast<QMessageBox *>(box))
                said = message->text();
            box->close();
        });
        click(&dialog, "Button1");
        EXPECT_TRUE(said.startsWith(QStringLiteral("Vnitřní chyba programu"))) << said.toStdString();
        EXPECT_NE(said.indexOf(QStringLiteral("Faulty has no control Nope")), -1) << said.toStdString();
        EXPECT_EQ(logic.presses, round);
        EXPECT_TRUE(dialog.isVisible());
    }
}

} // namespace
