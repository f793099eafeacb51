// The address and baud rate dialog against a stand-in library whose
// software module keeps the registers.
#include "../support/DialogFixture.h"
#include "../support/QtDialog.h"
#include "NastavAdr.h"

#include <QComboBox>

namespace {

using namespace app;

// Each test gets a new dialog, already on the screen, over the connection record of the base
// fixture.
class AddressDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        dialog.show();
        QCoreApplication::processEvents(); // laid out, as before a user's first click
    }
    QString status() const { return textOf(&dialog, "StatusPanel"); }
    QComboBox *rates() const { return child<QComboBox>(&dialog, "ComboBox1"); }
    // Connected through the USB stand-in; its module answers at address 1.
    sim::Module &connectUsb()
    {
        connect(3);
        return fakeModule("QUSB4860");
    }
    int sent() const { return fakeState("QUSB4860")->sendCalls; }

    // As a member of the derived class it is built after the record it points to and destroyed
    // before it.
    QtDialog<forms::TForm12> dialog{&data};
};

TEST_F(AddressDialog, FirstShowingShowsTheDefaults)
{
    // The record is given other values than the defaults once the dialog is up; the fields must
    // still show address 1 and 9600 Bd.
    data.moduleAddress = 7;
    data.baudRate = 57600;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Nastavení komunikační adresy a rychlosti"));
    EXPECT_EQ(dialog.size(), QSize(393, 200));
    EXPECT_EQ(textOf(&dialog, "Edit1"), QStringLiteral("1"));
    EXPECT_EQ(rates()->currentText(), QStringLiteral("9600 Bd"));
    EXPECT_EQ(status(), QStringLiteral(" "));
    EXPECT_EQ(textOf(&dialog, "Label1"), QStringLiteral("Adresa modulu  (0-255)"));
}

TEST_F(AddressDialog, ReadAndWriteWithProgress)
{
    sim::Module &module = connectUsb();
    // Register 63 holds the address and 62 the index of the baud rate in the list, where 7 stands
    // for 57600 Bd.
    module.setRegister(63, 9);
    module.setRegister(62, 7);
    // Gathers the texts the label really paints, as the steps in between are gone when the click
    // returns.
    PaintedTexts painted(child<QLabel>(&dialog, "StatusPanel"));
    click(&dialog, "Button2");
    EXPECT_EQ(painted.texts,
              (QStringList{" Probíhá čtení konfigurace z modulu (0 %)", " Probíhá čtení konfigurace z modulu (50 %)",
                           " Probíhá čtení konfigurace z modulu (100 %)", " Konfigurace přečtena."}));
    EXPECT_EQ(textOf(&dialog, "Edit1"), QStringLiteral("9"));
    EXPECT_EQ(rates()->currentText(), QStringLiteral("57600 Bd"));
    const auto &log = fakeState("QUSB4860")->log;
    // In these records the second number is the command, 102 to read and 103 to write; the fifth
    // and sixth are the register, and in a write the last two are its value.
    EXPECT_EQ(std::vector<int32_t>(log[0], log[0] + 8), (std::vector<int32_t>{1, 102, 0, 0, 63, 63, 0, 0}));
    EXPECT_EQ(std::vector<int32_t>(log[1], log[1] + 8), (std::vector<int32_t>{1, 102, 0, 0, 62, 62, 0, 0}));

    // Leaves only the texts of the writing for the next comparison.
    painted.texts.clear();
    setText(&dialog, "Edit1", QStringLiteral("12"));
    rates()->setCurrentIndex(2);
    click(&dialog, "Button1");
    EXPECT_EQ(painted.texts, (QStringList{" ", " Probíhá zápis konfigurace do modulu (0 %)",
                                          " Probíhá zápis konfigurace do modulu (50 %)",
                                          " Probíhá zápis konfigurace do modulu (100 %)", " Konfigurace zapsána."}));
    EXPECT_EQ(module.registerValue(63), 12);
    EXPECT_EQ(module.registerValue(62), 2);
    EXPECT_EQ(std::vector<int32_t>(log[2], log[2] + 8), (std::vector<int32_t>{1, 103, 0, 0, 63, 63, 12, 12}));
    // The write of register 63 is followed by a read of the same register.
    EXPECT_EQ(std::vector<int32_t>(log[3], log[3] + 8), (std::vector<int32_t>{1, 102, 0, 0, 63, 63, 0, 0}));
    // Two calls from the reading and four from the writing.
    EXPECT_EQ(sent(), 6);
    EXPECT_EQ(data.moduleAddress, 1) << "the connection keeps its address";
}

TEST_F(AddressDialog, BaudIndexAboveEightLeavesNoSelection)
{
    sim::Module &module = connectUsb();
    // One past the last index, 8, so the list can show no rate for it.
    module.setRegister(62, 9);
    click(&dialog, "Button2");
    EXPECT_EQ(rates()->currentIndex(), -1);
    // Counted after the reading, so that the refused write must add nothing.
    const int before = sent();
    click(&dialog, "Button1");
    EXPECT_EQ(status(), QStringLiteral(" Komunikační rychlost musí být v rozsahu 600Bd-115200Bd."));
    EXPECT_EQ(sent(), before);
    // A copy from before the closing, to show that Button3 leaves the configuration as it was.
    const kx::TKonfigurace kept = data.module;
    click(&dialog, "Button3");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(data.module, kept);
}

} // namespace
