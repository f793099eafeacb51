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
    static QStringList progress(const char *start, std::initializer_list<int> percents)
    {
        QStringList texts;
        for (int p : percents)
            texts << QStringLiteral("%1%2 %)").arg(QString::fromUtf8(start)).arg(p);
        return texts;
    }

    QtDialog<forms::TForm5> dialog{&data};
};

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

struct CheckCase {
    const char *name;
    std::vector<std::pair<int, const char *>> boxes; // box number, text
    const char *message;                             // null: passes
};

class NetworkChecks : public NetworkDialog, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(NetworkChecks, FirstFailingBoxSpeaks)
{
    connect(4);
    for (const auto &[box, text] : GetParam().boxes)
        setText(&dialog, QStringLiteral("Edit%1").arg(box).toLatin1().constData(), QString::fromLatin1(text));
    click(&dialog, "Button2");
    if (GetParam().message) {
        EXPECT_EQ(status(), u' ' + QString::fromUtf8(GetParam().message));
        EXPECT_EQ(fakeState("QKX4860")->sendCalls, 0) << "nothing sent";
    } else {
        EXPECT_EQ(status(), QStringLiteral(" Konfigurace zapsána."));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, NetworkChecks,
    ::testing::Values(CheckCase{"ip256", {{1, "256"}}, "Hodnoty IP adresy musí být v rozsahu 0-255."},
                      CheckCase{"ipNegative", {{4, "-1"}}, "Hodnoty IP adresy musí být v rozsahu 0-255."},
                      CheckCase{"ipEmpty", {{2, ""}}, "Hodnoty IP adresy musí být v rozsahu 0-255."},
                      CheckCase{"ipLetters", {{3, "ab"}}, "Hodnoty IP adresy musí být v rozsahu 0-255."},
                      CheckCase{"mask", {{8, "300"}}, "Hodnoty masky musí být v rozsahu 0-255."},
                      CheckCase{"gateway", {{9, "x"}}, "Hodnoty brany musí být v rozsahu 0-255."},
                      CheckCase{"port65536", {{13, "65536"}}, "Hodnota portu musí být v rozsahu 0-65535."},
                      CheckCase{"portNegative", {{13, "-1"}}, "Hodnota portu musí být v rozsahu 0-65535."},
                      CheckCase{"timeout0", {{14, "0"}}, "Hodnota timeoutu musí být v rozsahu 1-255."},
                      CheckCase{"timeout256", {{14, "256"}}, "Hodnota timeoutu musí být v rozsahu 1-255."},
                      CheckCase{"ipBeforePort", {{13, "x"}, {2, "x"}}, "Hodnoty IP adresy musí být v rozsahu 0-255."},
                      CheckCase{"maskBeforeTimeout", {{14, "0"}, {6, "-3"}}, "Hodnoty masky musí být v rozsahu 0-255."},
                      CheckCase{"edges", {{13, "65535"}, {14, "255"}, {1, "0"}}, nullptr},
                      CheckCase{"timeout1", {{14, "1"}, {13, "0"}}, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NetworkDialog, FullReadThroughQlan)
{
    connect(5);
    module.server.setRegister(33, 0x17);
    module.server.setRegister(48, 30);
    PaintedTexts painted(child<QLabel>(&dialog, "StatusPanel"));
    click(&dialog, "Button1");
    EXPECT_EQ(painted.texts, progress(" Probíhá čtení konfigurace z modulu (", kPercents)
                                 << QStringLiteral(" Konfigurace přečtena."));
    EXPECT_EQ(boxes(), (QStringList{"192", "168", "0", "99", "255", "255", "255", "0", "192", "168", "0", "123",
                                    QString::number(0x1788), "30"}));
    EXPECT_EQ(module.server.requests(), 15u);
    EXPECT_EQ(data.module, kx::TKonfigurace{}) << "the record is not changed";
}

TEST_F(NetworkDialog, ReadValuesSurviveARestoreFromMinimised)
{
    connect(5);
    module.server.setRegister(0, 77);
    click(&dialog, "Button1");
    ASSERT_EQ(textOf(&dialog, "Edit1"), QStringLiteral("77"));
    dialog.showMinimized();
    dialog.showNormal();
    EXPECT_EQ(textOf(&dialog, "Edit1"), QStringLiteral("77"));
    click(&dialog, "Button3");
    EXPECT_EQ(data.module.ip[0], 77) << "Ok keeps what was read";
}

TEST_F(NetworkDialog, ReadFailingAtThePortsHighByte)
{
    connect(4);
    sim::Module &fake = fakeModule("QKX4860");
    fake.faults.failFrom = 33;
    fake.setRegister(0, 10);
    setText(&dialog, "Edit13", QStringLiteral("1"));
    setText(&dialog, "Edit14", QStringLiteral("99"));
    click(&dialog, "Button1");
    EXPECT_EQ(status(), QStringLiteral(" Chyba spojení s modulem KX-4860"));
    QStringList expected = kDefaults;
    expected[0] = "10";
    expected[12] = "136";
    expected[13] = "10"; // the working copy's, not the typed text
    EXPECT_EQ(boxes(), expected);
}

TEST_F(NetworkDialog, FullWriteMakesThirtyTransactions)
{
    connect(4);
    const QStringList values = {"10", "1", "2", "3", "255", "255", "0", "0", "10", "1", "2", "254", "5001", "20"};
    fill(values);
    PaintedTexts painted(child<QLabel>(&dialog, "StatusPanel"));
    click(&dialog, "Button2");
    EXPECT_EQ(painted.texts, QStringList{" "} + progress(" Probíhá zápis konfigurace do modulu (", kPercents)
                                 << QStringLiteral(" Konfigurace zapsána."));
    const FakeState &state = *fakeState("QKX4860");
    ASSERT_EQ(state.sendCalls, 30);
    const std::array<int32_t, 15> registers = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 32, 33, 48};
    const std::array<int32_t, 15> written = {10, 1, 2, 3, 255, 255, 0, 0, 10, 1, 2, 254, 5001 & 0xFF, 5001 >> 8, 20};
    for (size_t s = 0; s < 15; ++s) {
        const int32_t r = registers[s], v = written[s];
        EXPECT_EQ(std::vector<int32_t>(state.log[2 * s], state.log[2 * s] + 8),
                  (std::vector<int32_t>{1, 103, 0, 0, r, r, v, v}));
        EXPECT_EQ(std::vector<int32_t>(state.log[2 * s + 1], state.log[2 * s + 1] + 8),
                  (std::vector<int32_t>{1, 102, 0, 0, r, r, v, v}))
            << "the read-back carries the value too";
        EXPECT_EQ(fakeModule("QKX4860").registerValue(r), v);
    }
    EXPECT_EQ(data.module, kx::TKonfigurace{}) << "the record is not changed";
}

TEST_F(NetworkDialog, WriteMismatchAtRegisterFive)
{
    connect(4);
    sim::Module &fake = fakeModule("QKX4860");
    fake.faults.ignoreWritesTo = 5;
    fill({"10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "20", "21", "22", "23"});
    PaintedTexts painted(child<QLabel>(&dialog, "StatusPanel"));
    click(&dialog, "Button2");
    ASSERT_GE(painted.texts.size(), 2);
    EXPECT_EQ(painted.texts[painted.texts.size() - 2], QStringLiteral(" Probíhá zápis konfigurace do modulu (33 %)"));
    EXPECT_EQ(painted.texts.back(), QStringLiteral(" Chyba zápisu dat."));
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(fake.registerValue(r), 10 + r);
    EXPECT_EQ(fake.registerValue(6), 255) << "not reached";
    EXPECT_EQ(fakeState("QKX4860")->sendCalls, 12);
}

TEST_F(NetworkDialog, ChecksumErrorWhileWritingIsShownAsSuch)
{
    connect(5);
    sim::Faults broken;
    broken.badChecksum = true;
    module.server.setFaults(broken);
    click(&dialog, "Button2");
    EXPECT_EQ(status(), QStringLiteral(" Chyba kontrolního součtu odpovědi"));
    EXPECT_EQ(module.server.requests(), 1u) << "the write's own reply failed";
}

TEST_F(NetworkDialog, RestartMessagesByInterface)
{
    connect(5);
    click(&dialog, "Button5");
    EXPECT_EQ(status(), QStringLiteral(" Modul restartován. Nutno provést novou inicializaci připojení!"));
    sim::Faults silent;
    silent.drop = true;
    module.server.setFaults(silent);
    click(&dialog, "Button5");
    EXPECT_EQ(status(), QStringLiteral(" Modul restartován. Nutno provést novou inicializaci připojení!"));
    EXPECT_TRUE(data.connected);
    kx::DriverDone(5, data.driverHandle);
    data.connected = false;

    connect(4);
    fakeModule("QKX4860").faults.drop = true;
    PaintedTexts painted(child<QLabel>(&dialog, "StatusPanel"));
    click(&dialog, "Button5");
    EXPECT_EQ(painted.texts, (QStringList{" Probíhá restart modulu", " Modul restartován."}));
    const auto &request = fakeState("QKX4860")->request;
    EXPECT_EQ(std::vector<int32_t>(request, request + 8), (std::vector<int32_t>{1, 101, 251, 0, 0, 0, 0, 0}));
}

TEST_F(NetworkDialog, WithoutAConnection)
{
    for (const char *button : {"Button1", "Button2"}) {
        click(&dialog, button);
        EXPECT_EQ(status(), QStringLiteral(" Připojení k modulu není inicializováno.")) << button;
    }
    child<QLabel>(&dialog, "StatusPanel")->setText(QStringLiteral(" x"));
    click(&dialog, "Button5");
    EXPECT_EQ(status(), QStringLiteral(" x")) << "restart does nothing and says nothing";
}

TEST_F(NetworkDialog, OkKeepsTheAddressFieldsAndCancelKeepsNothing)
{
    data.module.address = 77;
    data.module.baudIndex = 6;
    dialog.show();
    fill({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"});
    click(&dialog, "Button4");
    EXPECT_EQ(data.module.ip, (std::array<uint8_t, 4>{192, 168, 0, 99}));

    dialog.show();
    fill({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"});
    click(&dialog, "Button3");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(data.module.ip, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(data.module.gateway, (std::array<uint8_t, 4>{9, 10, 11, 12}));
    EXPECT_EQ(data.module.udpPort, 13);
    EXPECT_EQ(data.module.udpTimeout, 14);
    EXPECT_EQ(data.module.address, 77);
    EXPECT_EQ(data.module.baudIndex, 6);

    dialog.show();
    setText(&dialog, "Edit14", QStringLiteral("0"));
    click(&dialog, "Button3");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(data.module.udpTimeout, 14);
}

TEST_F(NetworkDialog, AClickDuringAReadStartsNothing)
{
    connect(5);
    sim::Faults slow;
    slow.delayMs = 5;
    module.server.setFaults(slow);
    int clicks = 0;
    bool anyEnabled = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        for (const char *button : {"Button1", "Button2", "Button3", "Button4", "Button5"}) {
            anyEnabled = anyEnabled || child<QPushButton>(&dialog, button)->isEnabled();
            child<QPushButton>(&dialog, button)->click();
        }
        dialog.close();
        ++clicks;
    });
    ticker.start(2);
    click(&dialog, "Button1");
    ticker.stop();
    EXPECT_GT(clicks, 0);
    EXPECT_FALSE(anyEnabled);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(status(), QStringLiteral(" Konfigurace přečtena."));
    EXPECT_EQ(module.server.requests(), 15u);
}

} // namespace
