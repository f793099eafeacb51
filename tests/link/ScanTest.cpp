// The scans through the stand-in: which addresses and hosts are asked, in
// which order, what is found, the progress, a cancel and a failing line.
#include "Scan.h"
#include "CoreFixture.h"

namespace {

using namespace kx;

class Scanning : public kxtest::StandIn {
protected:
    // An instance of the stand-in; for a host scan the module answers at
    // address 1 on the odd hosts and at 2 on the even ones.
    OpenInstance opener()
    {
        return [this](std::optional<uint32_t> host) {
            ++opens;
            if (host)
                module->setAddress((*host & 1) ? 1 : 2);
            return std::make_unique<Instance>(kUsbConverter, InitBlock{}, kx4860::kDefaultBaudIndex);
        };
    }

    // The callbacks capture this, so the control must not outlive the fixture. The cancelled
    // callback is left for the test to set.
    ScanControl recording()
    {
        ScanControl control;
        control.pause = [this] { events.push_back("pause@" + std::to_string(state->sendCalls)); };
        control.progress = [this](size_t done, size_t total) {
            events.push_back(std::to_string(done) + "/" + std::to_string(total));
        };
        control.found = [this](const ScanEvent &e) {
            // The type name ends in a blank of its own, which is why no separator is added before
            // the version.
            events.push_back("found " + (e.host ? dottedAddress(*e.host) + " " : std::string()) +
                             std::to_string(e.address) + " " + e.probe.id.typeName + e.probe.id.version);
        };
        control.failed = [this](const ScanEvent &e) {
            events.push_back("failed " + std::to_string(e.index) + " code " + std::to_string(e.probe.code));
        };
        return control;
    }

    int opens = 0;
    std::vector<std::string> events;
};

TEST_F(Scanning, AddressesInOrderOnOneInstance)
{
    // Addresses 1 and 2 stay silent and cost one request each, address 3 costs three, so the pause
    // before address 4 is logged at 5.
    module->setAddress(3);
    const ScanSummary summary = scanAddresses(opener(), 1, 4, recording());
    // A silent address costs one request, a module its three.
    EXPECT_EQ(events, (std::vector<std::string>{"1/4", "pause@1", "2/4", "pause@2", "found 3 KX-4860 2.01", "3/4",
                                                "pause@5", "4/4"}));
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(summary.total, 4u);
    EXPECT_EQ(summary.tried, 4u);
    EXPECT_EQ(summary.found, 1u);
    EXPECT_EQ(summary.failed, 0u);
    EXPECT_FALSE(summary.cancelled);
    EXPECT_EQ(requests(), (kxtest::Requests{{1, 200, 0, 0, 0, 0, 0, 0},
                                            {2, 200, 0, 0, 0, 0, 0, 0},
                                            {3, 200, 0, 0, 0, 0, 0, 0},
                                            {3, 200, 1, 0, 0, 0, 0, 0},
                                            {3, 200, 2, 0, 0, 0, 0, 0},
                                            {4, 200, 0, 0, 0, 0, 0, 0}}));
}

TEST_F(Scanning, HostsInOrderEachOnItsOwnInstance)
{
    const HostRange hosts = *parseHostRange("127.0.0.1-127.0.0.5").range;
    // Every host is asked for address 1 alone, so the odd hosts are found and 2 and 4 stay silent.
    // No pause is logged between hosts.
    const ScanSummary summary = scanHosts(opener(), hosts, 1, recording());
    EXPECT_EQ(events, (std::vector<std::string>{"found 127.0.0.1 1 KX-4860 2.01", "1/5", "2/5",
                                                "found 127.0.0.3 1 KX-4860 2.01", "3/5", "4/5",
                                                "found 127.0.0.5 1 KX-4860 2.01", "5/5"}));
    EXPECT_EQ(opens, 5);
    EXPECT_EQ(summary.found, 3u);
    EXPECT_EQ(state->sendCalls, 3 * 3 + 2);
}

TEST_F(Scanning, CancelLeavesTheRestUntried)
{
    ScanControl control = recording();
    // The pause before address 1 is the second event, so the condition already holds when that
    // address is asked. It is still finished and counted, and the scan stops before the next
    // pause.
    control.cancelled = [this] { return events.size() >= 2; };
    const ScanSummary summary = scanAddresses(opener(), 0, 255, control);
    EXPECT_EQ(events, (std::vector<std::string>{"1/256", "pause@1", "found 1 KX-4860 2.01", "2/256"}));
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(summary.tried, 2u);
    EXPECT_EQ(summary.found, 1u) << "address 1 answered before the cancel";
    EXPECT_EQ(state->sendCalls, 1 + 3) << "no request after the cancel";
}

TEST_F(Scanning, AnInstanceThatCannotSetUpItsLineFailsEachItem)
{
    // The failure comes before any request, so every pause is logged at 0, and the scan still goes
    // on to the next item.
    state->setConfigResult = kx4860::kWrongBaudRate;
    const ScanSummary summary = scanAddresses(opener(), 0, 2, recording());
    state->setConfigResult = kx4860::kOk;
    const std::string code = std::to_string(kx4860::kWrongBaudRate);
    EXPECT_EQ(events, (std::vector<std::string>{"failed 0 code " + code, "1/3", "pause@0", "failed 1 code " + code,
                                                "2/3", "pause@0", "failed 2 code " + code, "3/3"}));
    EXPECT_EQ(summary.failed, 3u);
    EXPECT_EQ(summary.found, 0u);
    EXPECT_EQ(state->sendCalls, 0);
}

TEST(ScanSilence, OnlyTheTimeOutsAreNothingAnswered)
{
    using namespace kx4860;
    // A wrong reply or a checksum error must not count as silence, because something did come
    // back.
    for (const int32_t code : {kNoReply, kNoConnection})
        EXPECT_TRUE(isSilence(code)) << code;
    for (const int32_t code : {kOk, kWrongReply, kChecksumError, kInvalidHandle, kNetworkError})
        EXPECT_FALSE(isSilence(code)) << code;
}

} // namespace
