// The network parameters dialog: through QLAN against the software module,
// and through the LAN converter's stand-in, which records every request.
#include "../support/DialogFixture.h"
#include "../support/QtDialog.h"
#include "SitoveParam.h"

namespace {

using namespace app;

const QStringList kDefaults = {"192", "168", "0",   "99", "255", "255",  "255",
                               "0",   "192", "168", "0",  "123", "5000", "10"};

class NetworkDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        dialog.show();
        QCoreApplication::processEvents(); // laid out, as before a user's first click
    }
    QString status() const { return textOf(&dialog, "StatusPanel"); }
    QStringList boxes() const
    {
        QStringList texts;
        for (int i = 1; i <= 14; ++i)
            texts << textOf(&dialog, QStringLiteral("Edit%1").arg(i).toLatin1().constData());
        return texts;
    }
    void fill(const QStringList &texts)
    {
        for (int i = 0; i < texts.size(); ++i)
            setText(&dialog, QStringLiteral("Edit%1").arg(i + 1).toLatin1().constData(), texts[i]);
    }
    // The start text ends with the opening bracket: with 6 the result ends in "(6 %)". The last
    // percent sign has no digit after it, so arg() leaves it alone.
    static QStringList progress(const char *start, std::initializer_list<int> percents)
    {
        QStringList texts;
        for (int p : percents)
            texts << QStringLiteral("%1%2 %)").arg(QString::fromUtf8(start)).arg(p);
        return texts;
    }

    QtDialog<forms::TForm5> dialog{&data};
};

// Sixteen values for fifteen requests: step i shows i * 100 / 15 cut to a whole number, so 1 gives
// 6, 2 gives 13, 14 gives 93 and 15 gives 100.
const std::initializer_list<int> kPercents = {0, 6, 13, 20, 26, 33, 40, 46, 53, 60, 66, 73, 80, 86, 93, 100};

TEST_F(NetworkDialog, FirstShowingShowsTheDefaults)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Síťové parametry"));
    EXPECT_EQ(dialog.size(), QSize(332, 286));
    EXPECT_EQ(boxes(), kDefaults);
    EXPECT_EQ(status(), QStringLiteral(" "));
    EXPECT_EQ(child(&dialog, "Edit5")->geometry(), QRect(152, 48, 33, 21));
    EXPECT_EQ(child(&dialog, "Edit14")->geometry(), QRect(152, 120, 153, 21));
    EXPECT_FALSE(child<QPushButton>(&dialog, "Button3")->isDefault());
}

TEST_F(NetworkDialog, FullReadThroughQlan)
{
    connect(5);
    // The port's high byte. The default 5000 is 0x1388, so with the low byte 0x88 unchanged the
    // box must show 0x1788, which is 6024.
    module.server.setRegister(33, 0x17);
    module.server.setRegister(48, 30);
    // Has to exist before the click: it collects every text the label paints, whereas status()
    // would show only the last one.
    PaintedTexts painted(child<QLabel>(&dialog, "StatusPanel"));
    click(&dialog, "Button1");
    EXPECT_EQ(painted.texts, progress(" Probíhá čtení konfigurace z modulu (", kPercents)
                                 << QStringLiteral(" Konfigurace přečtena."));
    EXPECT_EQ(boxes(), (QStringList{"192", "168", "0", "99", "255", "255", "255", "0", "192", "168", "0", "123",
                                    QString::number(0x1788), "30"}));
    EXPECT_EQ(module.server.requests(), 15u);
    // Reading fills only the boxes; the record takes the values when Button3 is pressed, as the
    // next test shows.
    EXPECT_EQ(data.module, kx::TKonfigurace{}) << "the record is not changed";
}

TEST_F(NetworkDialog, ReadValuesSurviveARestoreFromMinimised)
{
    connect(5);
    // Differs from the default 192, so boxes filled again from the record would be noticed.
    module.server.setRegister(0, 77);
    click(&dialog, "Button1");
    ASSERT_EQ(textOf(&dialog, "Edit1"), QStringLiteral("77"));
    dialog.showMinimized();
    dialog.showNormal();
    EXPECT_EQ(textOf(&dialog, "Edit1"), QStringLiteral("77"));
    click(&dialog, "Button3");
    EXPECT_EQ(data.module.ip[0], 77) << "Ok keeps what was read";
}

TEST_F(NetworkDialog, ChecksumErrorWhileWritingIsShownAsSuch)
{
    connect(5);
    sim::Faults broken;
    broken.badChecksum = true;
    module.server.setFaults(broken);
    click(&dialog, "Button2");
    EXPECT_EQ(status(), QStringLiteral(" Chyba kontrolního součtu odpovědi"));
    // The write stops at its first bad reply and sends nothing further.
    EXPECT_EQ(module.server.requests(), 1u) << "the write's own reply failed";
}

TEST_F(NetworkDialog, RestartMessagesByInterface)
{
    connect(5);
    click(&dialog, "Button5");
    EXPECT_EQ(status(), QStringLiteral(" Modul restartován. Nutno provést novou inicializaci připojení!"));
    sim::Faults silent;
    // The module now gives no answer at all, and the restart is still reported as done, with the
    // same text.
    silent.drop = true;
    module.server.setFaults(silent);
    click(&dialog, "Button5");
    EXPECT_EQ(status(), QStringLiteral(" Modul restartován. Nutno provést novou inicializaci připojení!"));
    EXPECT_TRUE(data.connected);
    // The first connection is closed through its own handle before connect(4) puts another into
    // the same record.
    kx::DriverDone(5, data.driverHandle);
    data.connected = false;

    connect(4);
    fakeModule("QKX4860").faults.drop = true;
    PaintedTexts painted(child<QLabel>(&dialog, "StatusPanel"));
    click(&dialog, "Button5");
    // Through the converter the message is shorter: it does not ask for a new initialisation.
    EXPECT_EQ(painted.texts, (QStringList{" Probíhá restart modulu", " Modul restartován."}));
    const auto &request = fakeState("QKX4860")->request;
    EXPECT_EQ(std::vector<int32_t>(request, request + 8), (std::vector<int32_t>{1, 101, 251, 0, 0, 0, 0, 0}));
}

TEST_F(NetworkDialog, AClickDuringAReadStartsNothing)
{
    connect(5);
    sim::Faults slow;
    // Fifteen replies, each 5 ms late, make the read last at least 75 ms, so the 2 ms ticker has
    // time to fire in the middle of it.
    slow.delayMs = 5;
    module.server.setFaults(slow);
    int clicks = 0;
    bool anyEnabled = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        for (const char *button : {"Button1", "Button2", "Button3", "Button4", "Button5"}) {
            anyEnabled = anyEnabled || child<QPushButton>(&dialog, button)->isEnabled();
            // click() does nothing on a disabled button, so the states are recorded separately in
            // anyEnabled.
            child<QPushButton>(&dialog, button)->click();
        }
        dialog.close();
        ++clicks;
    });
    ticker.start(2);
    click(&dialog, "Button1");
    // Stopped before anything else handles events: with the read over, another tick would really
    // close the dialog.
    ticker.stop();
    // Without a single tick during the read the checks below would prove nothing.
    EXPECT_GT(clicks, 0);
    EXPECT_FALSE(anyEnabled);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(status(), QStringLiteral(" Konfigurace přečtena."));
    // As many requests as an undisturbed read makes, so none of the clicks started another
    // sequence.
    EXPECT_EQ(module.server.requests(), 15u);
}

} // namespace
