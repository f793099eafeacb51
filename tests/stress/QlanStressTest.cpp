// QLAN under load and faults, bounded in count and time, on loopback only.
#include "../support/Eventually.h"
#include "../support/QlanFixture.h"
#include "kx4860/ResultCodes.h"

#include <QDir>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

long residentKilobytes()
{
    long size = 0, resident = 0;
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (statm) {
        if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void cycles(int count, const std::array<intptr_t, KX_INIT_BLOCK_SIZE> &init)
{
    for (int i = 0; i < count; ++i) {
        KxHandle handle = 0;
        ASSERT_EQ(QLAN_Init(&handle, init.data()), 0);
        ASSERT_EQ(QLAN_Done(&handle), 0);
    }
}

TEST(QlanStress, TenThousandInitDoneCyclesLeaveNothingBehind)
{
    const std::string host = "127.0.0.1";
    const std::array<intptr_t, KX_INIT_BLOCK_SIZE> init{reinterpret_cast<intptr_t>(host.c_str()), 5000, 100};
    cycles(200, init); // caches and pools settle first
    const int descriptors = openDescriptors();
    const long resident = residentKilobytes();
    cycles(10000, init);
    EXPECT_EQ(openDescriptors(), descriptors);
#ifndef KX_ADDRESS_SANITIZER
    // Under AddressSanitizer freed memory sits in quarantine; LeakSanitizer
    // checks for leaks there instead.
    EXPECT_LT(residentKilobytes() - resident, 4096) << "kB grown over 10,000 cycles";
#else
    (void)resident;
#endif
}

enum class Fault { None, Drop, Late, BadChecksum, WrongEcho, Garbage, Stray };

TEST(QlanStress, RandomFaultsEndWithTheirCodesAndNeverStick)
{
    LoopbackModule module;
    // Room for a busy machine, AddressSanitizer on two cores included: a
    // sound reply must never miss it.
    constexpr uint32_t kTimeout = 300;
    QlanInstance instance("127.0.0.1", module.server.port(), kTimeout);
    ASSERT_EQ(instance.initResult, kx4860::kOk);
    std::mt19937 random(4860);
    std::uniform_int_distribution<int> pick(1, 6);
    uint64_t replies = 0; // what the module has answered so far
    for (int i = 0; i < 1000; ++i) {
        // Every reply of earlier exchanges, late ones too, is out before the
        // next request: the protocol cannot tell a late reply from a reply.
        ASSERT_TRUE(eventually([&] { return module.server.replies() == replies; })) << i;
        // Every other exchange is a sound one right after a fault.
        const Fault fault = i % 2 ? Fault::None : Fault(pick(random));
        sim::Faults faults;
        int32_t expected = kx4860::kOk;
        switch (fault) {
        case Fault::None:
            break;
        case Fault::Drop:
            faults.drop = true;
            expected = kx4860::kNoConnection;
            break;
        case Fault::Late:
            // Well past the time-out, so that a busy machine cannot blur it.
            faults.delayMs = int(kTimeout) + 100;
            expected = kx4860::kNoConnection;
            break;
        case Fault::BadChecksum:
            faults.badChecksum = true;
            expected = kx4860::kChecksumError;
            break;
        case Fault::WrongEcho:
            faults.wrongEcho = true;
            expected = kx4860::kWrongReply;
            break;
        case Fault::Garbage:
            faults.garbage = true;
            expected = kx4860::kWrongReply;
            break;
        case Fault::Stray:
            faults.strayFrom = "127.0.0.2";
            break;
        }
        module.server.setFaults(faults);
        replies += fault == Fault::Drop ? 0 : 1;
        const uint8_t reg = uint8_t(i % 12);
        const auto out = instance.send({1, 102, 0, 0, reg, reg, 0, 0});
        ASSERT_EQ(out.result, expected) << "exchange " << i << ", fault " << int(fault);
        if (expected == kx4860::kOk) {
            EXPECT_EQ(out.response[0], reg);
            EXPECT_EQ(out.response[2], module.server.registerValue(reg));
        }
    }
}

TEST(QlanStress, FloodAndOversizedDatagramsDuringAWait)
{
    LoopbackModule module;
    QlanInstance instance("127.0.0.1", module.server.port(), 2000);
    sim::Faults faults;
    faults.strayFrom = "127.0.0.2";
    faults.floodCount = 2000;
    faults.floodSize = 1400;
    faults.padTo = 60000; // the real reply, far beyond 2048 bytes
    faults.delayMs = 30;
    module.server.setFaults(faults);
    for (int i = 0; i < 5; ++i) {
        const auto out = instance.send({1, 102, 0, 0, 62, 62, 0, 0});
        ASSERT_EQ(out.result, kx4860::kOk) << i;
        EXPECT_EQ(out.response[2], 4);
    }
}

} // namespace
