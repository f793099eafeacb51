// What every dialog owes its window manager and keyboard: a restore from
// minimised keeps what the user typed, Enter presses the focused button and
// nothing in an edit box.
#include "../support/DialogFixture.h"
#include "../support/QtDialog.h"
#include "NastavAdr.h"
#include "Pripojeni.h"
#include "SitoveParam.h"

#include <QKeyEvent>

namespace {

using namespace app;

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

void pressEnter(QWidget *widget)
{
    widget->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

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
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(this->dialog.isVisible());
}

} // namespace
