// The one init block of every interface type, from the record: what the
// connection dialog, "Hledat moduly" and the tool hand a driver's _Init.
#include "InitBlock.h"
#include "kx4860/Cp1250.h"

#include <gtest/gtest.h>

namespace {

TEST(InitBlock, EachInterfaceTypeTakesItsOwnParametersFromTheRecord)
{
    kx::TData record;
    record.comPort = 200;
    record.isaBase = 0x2A0;
    record.converter = {"127.0.0.4", 5004, 400};
    record.lan = {"127.0.0.5", 5005, 500};
    const struct {
        uint8_t type;
        std::intptr_t element0; // the value; for a LAN type the host
        std::intptr_t port, timeout;
        const char *host; // null: no host text
    } cases[] = {
        {kx::kComPort, 200, 0, 0, nullptr},
        {kx::kIsaCard, 0x2A0, 0, 0, nullptr},
        {kx::kPciCard, 0, 0, 0, nullptr},
        {kx::kUsbConverter, 0, 0, 0, nullptr},
        {kx::kLanConverter, -1, 5004, 400, "127.0.0.4"},
        {kx::kPcLan, -1, 5005, 500, "127.0.0.5"},
        {6, 0, 0, 0, nullptr}, // no such type
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.type));
        record.interfaceType = c.type;
        std::string host = "untouched";
        const kx::InitBlock block = kx::initBlockOf(record, host);
        kx::InitBlock expected{};
        if (c.host) {
            EXPECT_EQ(host, c.host);
            expected[KX_INIT_HOST] = reinterpret_cast<std::intptr_t>(host.c_str());
            EXPECT_STREQ(reinterpret_cast<const char *>(block[KX_INIT_HOST]), c.host);
        } else {
            EXPECT_EQ(host, "untouched") << "no host for this type";
            expected[0] = c.element0;
        }
        expected[KX_INIT_PORT] += c.port;
        expected[KX_INIT_TIMEOUT] += c.timeout;
        EXPECT_EQ(block, expected);
        // The library's table says the same of how _Init is called.
        const kx::InterfaceType *row = kx::interfaceType(c.type);
        if (row && row->initShape == kx::InitShape::None) {
            EXPECT_EQ(block, kx::InitBlock{});
        }
        EXPECT_EQ(row && row->initShape == kx::InitShape::Block, c.host != nullptr);
    }
}

TEST(InitBlock, TheHostIsHandedOverInWindows1250)
{
    kx::TData record;
    record.interfaceType = kx::kPcLan;
    record.lan.ip = "modul-č.local";
    std::string host;
    const kx::InitBlock block = kx::initBlockOf(record, host);
    EXPECT_EQ(host, kx4860::cp1250::fromUtf8("modul-č.local"));
    EXPECT_EQ(host.size(), 13u) << "one byte a character";
    EXPECT_EQ(reinterpret_cast<const char *>(block[KX_INIT_HOST]), host.c_str());
}

} // namespace
