// The network dialog's fifteen-register read and thirty-transaction write
// through the program's whole path (dialog, sequence, binding, QLAN, the
// software module on loopback) against their floor: the pauses the dialog
// makes between transactions plus as many bare UDP round trips of the same
// 28 bytes, measured in the same run, alternating.
// Run: build/default/bin/sequence_bench [rounds]
#include "BareClient.h"
#include "Dialog.h"
#include "Qxxx860.h"
#include "Server.h"
#include "SitoveParam.h"

#include <QApplication>
#include <QPushButton>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

double milliseconds(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What the dialog cannot do without: its pauses (the window's messages
// processed, 1 ms of sleep), and the round trips.
void floorOf(const BareClient &bare, int pauses, int roundTrips)
{
    for (int i = 0; i < pauses; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    for (int i = 0; i < roundTrips; ++i)
        bare.roundTrip();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    sim::Server server("127.0.0.1", 0);
    server.start();

    kx::TData data;
    kx::SetDefaults(&data);
    data.interfaceType = kx::kPcLan;
    data.moduleAddress = 1;
    data.initHostText = "127.0.0.1";
    data.initBlock[KX_INIT_HOST] = reinterpret_cast<std::intptr_t>(data.initHostText.c_str());
    data.initBlock[KX_INIT_PORT] = server.port();
    data.initBlock[KX_INIT_TIMEOUT] = 1000;
    if (kx::DriverInit(kx::kPcLan, data.driverHandle, data.initBlock) != kx4860::kOk) {
        std::fprintf(stderr, "sequence_bench: QLAN.so did not initialise beside the benchmark\n");
        return 1;
    }
    data.connected = true;

    forms::TForm5 form(&data);
    app::Dialog dialog(form);
    dialog.show();
    QCoreApplication::processEvents();
    auto *read = dialog.findChild<QPushButton *>(QStringLiteral("Button1"));
    auto *write = dialog.findChild<QPushButton *>(QStringLiteral("Button2"));
    BareClient bare(server.port());

    // Each measurement starts with no window work left over from the last.
    const auto timed = [](auto &&work) {
        QCoreApplication::processEvents();
        const auto start = Clock::now();
        work();
        return milliseconds(start);
    };
    std::vector<double> reads, writes, readFloors, writeFloors;
    for (int i = 0; i < rounds; ++i) {
        reads.push_back(timed([&] { read->click(); }));
        readFloors.push_back(timed([&] { floorOf(bare, 12, 15); }));
        writes.push_back(timed([&] { write->click(); }));
        writeFloors.push_back(timed([&] { floorOf(bare, 13, 30); }));
    }
    const double r = median(reads), rf = median(readFloors), w = median(writes), wf = median(writeFloors);
    std::printf("read:  %.2f ms against a floor of %.2f ms, ratio %.2f\n", r, rf, r / rf);
    std::printf("write: %.2f ms against a floor of %.2f ms, ratio %.2f\n", w, wf, w / wf);
    std::printf("(medians of %d rounds; target: at most 1.5)\n", rounds);
    kx::DriverDone(data.interfaceType, data.driverHandle);
    return 0;
}
