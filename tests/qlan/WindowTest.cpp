// The diagnostics window on the offscreen platform.
#include "../support/QlanFixture.h"
#include "Instance.h"
#include "OknoDLL.h"
#include "kx4860/ResultCodes.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// The library's own window; its classes stay inside the library.
QWidget *windowOf(KxHandle handle)
{
    // The handle is the address of the instance's record, so it has to belong to an instance that
    // is still open.
    const auto &window = reinterpret_cast<qlan::TData *>(handle)->window;
    return window ? static_cast<QWidget *>(window->nativeWindow()) : nullptr;
}

QWidget *windowOf(const QlanInstance &instance)
{
    return windowOf(instance.handle);
}

// Finds a label by its Qt object name. A name that does not exist gives a text such as "(no
// Label2)", so the comparison fails with the name in its message instead of going through a null
// pointer.
QString label(const QlanInstance &instance, const char *name)
{
    const auto *found = windowOf(instance)->findChild<QLabel *>(QLatin1String(name));
    return found ? found->text() : QStringLiteral("(no %1)").arg(QLatin1String(name));
}

// What Label20 shows when there are no reply bytes: sixteen times "00", joined with " - ".
const QString kSixteenZeros = QStringList(16, QStringLiteral("00")).join(QStringLiteral(" - "));

TEST(QlanWindow, ShownAtInitWithItsFreshState)
{
    // The last argument, 256, is the block's flags entry with only bit eight set, the bit that
    // makes the window visible at init.
    QlanInstance instance("127.0.0.1", 5000, 100, 256);
    QWidget *window = windowOf(instance);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral(" QLAN"));
    EXPECT_EQ(window->size(), QSize(490, 249));
    EXPECT_EQ(label(instance, "Label2"), QStringLiteral("2.00"));
    EXPECT_EQ(label(instance, "Label10"), QStringLiteral("9600"));
    EXPECT_EQ(label(instance, "Label12"), QStringLiteral("10"));
    EXPECT_EQ(label(instance, "Label14"), QStringLiteral("2"));
    EXPECT_EQ(label(instance, "Label26"), QStringLiteral("00000000"));
    EXPECT_EQ(label(instance, "Label18"), QStringLiteral("00 - 00 - 00 - 00 - 00 - 00 - 00 - 00"));
    EXPECT_EQ(label(instance, "Label20"), kSixteenZeros);
    EXPECT_EQ(label(instance, "Label34"), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(label(instance, "Label6"), QStringLiteral("        "));
    EXPECT_EQ(label(instance, "Label8"), QStringLiteral("    "));
    // Label4 lists all sixteen block entries as unsigned decimals. The first is the host text's
    // address cut to 32 bits, which differs from run to run, so it is taken from the instance's
    // own block. The last is the flags, 256.
    EXPECT_EQ(label(instance, "Label4"),
              QStringLiteral("%1 - 5000 - 100 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 256")
                  .arg(uint32_t(instance.init[0])));
    const std::vector<std::pair<const char *, const char *>> captions = {{"Label1", "Verze DLL"},
                                                                         {"Label3", "Parametry"},
                                                                         {"Label33", "IP adresa"},
                                                                         {"Label15", "Čas UDP"},
                                                                         {"Label17", "Vyslaná zpráva (hex)"},
                                                                         {"Label19", "Přijatá zpráva (hex)"},
                                                                         {"Label21", "Status přijmu (hex)"},
                                                                         {"Label25", "ID zprávy (hex)"},
                                                                         {"Label27", "Doba komunikace"},
                                                                         {"Label5", "Typ KX"},
                                                                         {"Label7", "Verze KX"},
                                                                         {"Label9", "Baud"},
                                                                         {"Label11", "Timeout"},
                                                                         {"Label13", "Opakování"},
                                                                         {"Label23", "Status registr (hex)"},
                                                                         {"Label31", "Počet opakování"},
                                                                         {"Label29", "Časová značka"}};
    // The captions contain Czech letters, so they are converted explicitly from UTF-8. The label's
    // name is added to the message because the loop checks them all on one line.
    for (const auto &[name, caption] : captions)
        EXPECT_EQ(label(instance, name), QString::fromUtf8(caption)) << name;
}

TEST(QlanWindow, ParametersShowTheContractsThirtyTwoBitValues)
{
    static const char host[] = "127.0.0.1";
    std::array<intptr_t, KX_INIT_BLOCK_SIZE> block{};
    block[0] = reinterpret_cast<intptr_t>(host);
    block[1] = 5000;
    // Shown unsigned: -1 reads as 4294967295, which is 2^32 - 1.
    block[2] = -1;
    // On a 64-bit system the entry keeps its bit 32, and the label must show only the low 32 bits,
    // 2. On a 32-bit system the mask has already cut the constant to 2, so the same text is
    // expected on both.
    block[3] = intptr_t(0x100000002LL & UINTPTR_MAX);
    KxHandle handle = 0;
    ASSERT_EQ(QLAN_Init(&handle, block.data()), 0);
    QWidget *window = windowOf(handle);
    window->show(); // refreshes
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("Label4"))->text(),
              QStringLiteral("%1 - 5000 - 4294967295 - 2 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0")
                  .arg(uint32_t(block[0])));
    // This instance was made directly through QLAN_Init, so no QlanInstance releases it. The
    // window was reached through its record and must not be used after this.
    QLAN_Done(&handle);
}

TEST(QlanWindow, HiddenUnlessBitEightIsSet)
{
    // No flag at all, all the bits below bit eight, the bit just above it, and every bit except
    // it. None of them may show the window.
    for (intptr_t flags : {intptr_t(0), intptr_t(0xFF), intptr_t(0x200), ~intptr_t(256)}) {
        QlanInstance instance("127.0.0.1", 5000, 100, flags);
        // The window exists even when hidden, which is why the later tests can read its labels
        // without showing it.
        ASSERT_NE(windowOf(instance), nullptr);
        EXPECT_FALSE(windowOf(instance)->isVisible()) << flags;
    }
}

TEST(QlanWindow, RefreshedAfterEveryExchange)
{
    LoopbackModule module;
    // The short timeout of 40 ms keeps the test quick, because the dropped reply further down is
    // waited for in full.
    QlanInstance instance("127.0.0.1", module.server.port(), 40);
    ASSERT_EQ(instance.send({1, 102, 0, 0, 63, 63}).result, kx4860::kOk);
    EXPECT_EQ(label(instance, "Label26"), QStringLiteral("00000000")) << "counted after the refresh";
    // The reply to reading register 63: its number twice (3F is 63), the value 1 and a 0. The
    // remaining twelve of the sixteen places stay zero.
    EXPECT_EQ(label(instance, "Label20"), QStringLiteral("3F - 3F - 01 - 00 - ") +
                                              QStringList(12, QStringLiteral("00")).join(QStringLiteral(" - ")));
    // Kept from the successful exchange, to compare with what the labels show after the one
    // without a reply.
    const QString duration = label(instance, "Label28");
    const QString stamp = label(instance, "Label30");
    EXPECT_EQ(stamp, QString::number(reinterpret_cast<qlan::TData *>(instance.handle)->timeStamp));

    sim::Faults drop;
    drop.drop = true;
    module.server.setFaults(drop);
    instance.send({1, 200, 0, 0, 0, 0, 0, 0});
    // The request is shown in hex, so command 200 appears as C8.
    EXPECT_EQ(label(instance, "Label18"), QStringLiteral("01 - C8 - 00 - 00 - 00 - 00 - 00 - 00"));
    EXPECT_EQ(label(instance, "Label22"), QStringLiteral("0C"));
    EXPECT_EQ(label(instance, "Label24"), QStringLiteral("00"));
    // The bytes of the earlier reply must be gone: without a reply the label goes back to zeros.
    EXPECT_EQ(label(instance, "Label20"), kSixteenZeros);
    // With the reply dropped, the wait lasts at least the whole timeout of 40 ms.
    EXPECT_GE(label(instance, "Label16").toInt(), 40);
    // A lost reply changes neither the duration nor the time stamp, so both labels still describe
    // the last exchange that was answered.
    EXPECT_EQ(label(instance, "Label28"), duration);
    EXPECT_EQ(label(instance, "Label30"), stamp);
    EXPECT_EQ(label(instance, "Label32"), QStringLiteral("0"));
    // The counter is raised after the refresh, so the label lags by one: 0 after the first
    // exchange, 1 after the second.
    EXPECT_EQ(label(instance, "Label26"), QStringLiteral("00000001"));

    // Entries are 32-bit values and are not cut to bytes for display. Two digits are only the
    // minimum width: 300 gives 12C, -1 gives FFFFFFFF and 0x1000 gives 1000.
    instance.send({300, -1, 0x1000});
    EXPECT_EQ(label(instance, "Label18"), QStringLiteral("12C - FFFFFFFF - 1000 - 00 - 00 - 00 - 00 - 00"));
}

TEST(QlanWindow, SetConfigWritesItsLabelsOnlyWhenAccepted)
{
    QlanInstance instance("127.0.0.1", 5000);
    // The timeout of 20000 is accepted but shows as 10000, while the other two values appear as
    // they were given.
    ASSERT_EQ(QLAN_SetConfig(instance.handle, 19200, 20000, 3), kx4860::kOk);
    EXPECT_EQ(label(instance, "Label10"), QStringLiteral("19200"));
    EXPECT_EQ(label(instance, "Label12"), QStringLiteral("10000"));
    EXPECT_EQ(label(instance, "Label14"), QStringLiteral("3"));
    // The refused baud rate rejects the call as a whole: the timeout and the repeat count sent
    // with it must not reach their labels either.
    ASSERT_EQ(QLAN_SetConfig(instance.handle, 9601, 1, 1), kx4860::kWrongBaudRate);
    EXPECT_EQ(label(instance, "Label10"), QStringLiteral("19200"));
    EXPECT_EQ(label(instance, "Label12"), QStringLiteral("10000"));
    EXPECT_EQ(label(instance, "Label14"), QStringLiteral("3"));
}

TEST(QlanWindow, ClosingOnlyHides)
{
    LoopbackModule module;
    QlanInstance instance("127.0.0.1", module.server.port(), 100, 256);
    QWidget *window = windowOf(instance);
    // close() returns true when the window accepts the close, so the user's request is not
    // refused. It only hides the window.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    // Still the same object: closing neither deletes the window nor makes the instance create
    // another.
    EXPECT_EQ(windowOf(instance), window);
    // Exchanges go on after the close, and the labels of the hidden window are still refreshed.
    EXPECT_EQ(instance.send({1, 200, 0}).result, kx4860::kOk);
    EXPECT_EQ(label(instance, "Label18"), QStringLiteral("01 - C8 - 00 - 00 - 00 - 00 - 00 - 00"));
    // Qt by default quits an application when its last visible window closes. Closing this one
    // must not take the host's application down.
    EXPECT_FALSE(QApplication::closingDown());
}

} // namespace
