// The backup file's bytes, its time stamp and what a restore takes from it.
#include "BackupFile.h"

#include <gtest/gtest.h>

namespace {

using namespace kx;

TEST(BackupFile, BytesOfTheFile)
{
    Identification id;
    id.typeName = "KX-4860 ";
    id.version = "2.01";
    TKonfigurace values;
    values.address = 5;
    values.baudIndex = 99; // names no rate
    values.ip = {127, 0, 0, 1};
    values.mask = {255, 0, 0, 0};
    values.gateway = {127, 0, 0, 254};
    values.udpPort = 0; // as a module may hold it
    values.udpTimeout = 255;
    const Backup backup = makeBackup(id, values, 951868799); // 2000-02-29T23:59:59Z
    EXPECT_EQ(backupFileText(backup), "{\n"
                                      "  \"format\": 1,\n"
                                      "  \"time\": \"2000-02-29T23:59:59Z\",\n"
                                      "  \"type\": \"KX-4860 \",\n"
                                      "  \"version\": \"2.01\",\n"
                                      "  \"address\": 5,\n"
                                      "  \"baud\": null,\n"
                                      "  \"ip\": \"127.0.0.1\",\n"
                                      "  \"mask\": \"255.0.0.0\",\n"
                                      "  \"gateway\": \"127.0.0.254\",\n"
                                      "  \"udp-port\": 0,\n"
                                      "  \"udp-timeout\": 255\n"
                                      "}\n");
    Backup read;
    ASSERT_EQ(parseBackup(backupFileText(backup), read), "");
    EXPECT_EQ(read.fields, backup.fields);
    EXPECT_FALSE(read.fields.contains(Field::Baud));
    EXPECT_EQ(read.fields.values.udpPort, 0);
}

TEST(BackupFile, TimeIsUtcOnEveryDate)
{
    const std::vector<std::pair<std::time_t, const char *>> cases = {
        {0, "1970-01-01T00:00:00Z"},          {951868799, "2000-02-29T23:59:59Z"},
        {951868800, "2000-03-01T00:00:00Z"},  {1796727127, "2026-12-08T10:52:07Z"},
        {4107542399, "2100-02-28T23:59:59Z"}, {4107542400, "2100-03-01T00:00:00Z"},
    };
    for (const auto &[when, text] : cases)
        EXPECT_EQ(backupTime(when), text) << when;
}

TEST(BackupFile, TypeIsComparedAsTheModuleSentIt)
{
    Backup backup;
    backup.typeName = "KX-4860 ";
    Identification id;
    id.typeName = "KX-4860 ";
    EXPECT_TRUE(sameType(id, backup));
    id.typeName = "KX-4860";
    EXPECT_FALSE(sameType(id, backup)) << "the blanks are the type's";
    id.typeName = "KX-4861 ";
    EXPECT_FALSE(sameType(id, backup));
    // Windows-1250 from the module, UTF-8 in the file.
    id.typeName = "M\xE8\xF8-1   ";
    backup.typeName = "Mčř-1   ";
    EXPECT_TRUE(sameType(id, backup));
}

TEST(BackupFile, RefusedWithoutTouchingTheRecord)
{
    Backup good;
    good.time = "t";
    good.typeName = "KX-4860 ";
    good.version = "2.01";
    good.fields = allFields();
    const std::string text = backupFileText(good);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {text.substr(0, text.size() / 2), "not JSON"},
        {"[1]", "not a kx4860 backup (no \"format\")"},
        {"{\"format\": 2}", "backup format 2, this kx4860 reads format 1"},
        {std::string(text).replace(text.find("\"udp-timeout\": 10"), 17, "\"udp-timeout\": 0"),
         "udp-timeout: \"0\" is not a number 1-255"},
        {std::string(text).replace(text.find("\"baud\": 9600"), 12, "\"baud\": 9601"),
         "baud: \"9601\" is not one of the rates 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200"},
    };
    for (const auto &[bad, reason] : cases) {
        Backup into;
        into.time = "untouched";
        EXPECT_EQ(parseBackup(bad, into), reason) << bad;
        EXPECT_EQ(into.time, "untouched");
    }
}

} // namespace
