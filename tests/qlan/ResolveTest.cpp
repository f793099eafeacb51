// The module host's lookup: dotted addresses as they are, names on a helper
// thread while the host's events go on.
#include "../support/Eventually.h"
#include "UdpEndpoint.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

std::atomic<int> idleCalls{0};
std::atomic<int> lookups{0};

// A slow name service: answers once the host has been idle a few times, or
// after two seconds, when a lookup that blocks the host would show.
std::optional<qlan::Ipv4> slowLookUp(const std::string &name)
{
    ++lookups;
    eventually([] { return idleCalls >= 5; }, std::chrono::seconds(2));
    in_addr address{};
    inet_pton(AF_INET, name == "zero" ? "0.0.0.0" : "10.0.0.7", &address);
    if (name == "nowhere")
        return std::nullopt;
    return address.s_addr;
}

std::string text(const std::optional<qlan::Ipv4> &address)
{
    if (!address)
        return "none";
    in_addr in{};
    in.s_addr = *address;
    char buffer[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &in, buffer, sizeof buffer);
}

TEST(ResolveHost, NameLookupLetsTheHostGoOn)
{
    struct Case {
        const char *host;
        const char *address;
        int lookups;
    };
    for (const Case &c : {Case{"module.local", "10.0.0.7", 1}, Case{"nowhere", "none", 1}, Case{"zero", "none", 1},
                          Case{"127.0.0.1", "127.0.0.1", 0}, Case{"0.0.0.0", "none", 0}}) {
        idleCalls = 0;
        lookups = 0;
        const auto address = qlan::resolveHost(
            c.host, [] { ++idleCalls; }, slowLookUp);
        EXPECT_EQ(text(address), c.address) << c.host;
        EXPECT_EQ(lookups, c.lookups) << c.host;
        if (c.lookups) {
            EXPECT_GE(idleCalls, 5) << "the host's events went on during the lookup";
        }
    }
}

// A label of 64 characters cannot be put into a name-service question, so
// the lookup fails on this machine without asking anyone.
const std::string kNameNobodyIsAsked = std::string(64, 'x') + ".invalid";

TEST(ResolveHost, SystemLookUpOfLocalhost)
{
    EXPECT_EQ(text(qlan::lookUpName("localhost")), "127.0.0.1");
    EXPECT_EQ(text(qlan::lookUpName(kNameNobodyIsAsked)), "none");
}

} // namespace
