// The backup file's format: what is written reads back the same, and what
// is no backup of this tool is refused with its reason.
#include "BackupFile.h"

#include <gtest/gtest.h>

namespace {

using namespace kx;

// Checks the backup format in both directions: a filled record goes through backupJson to text and
// through parseBackup back to a record. parseBackup answers with an empty string on success and
// with the reason on refusal, and a refusal must leave the caller's record as it was. The sample
// built here serves the round trip and is the valid document from which the damaged ones are made,
// one change at a time. The time stamp's text is checked apart from it.
Backup sample()
{
    Backup backup;
    backup.time = "2026-12-15T10:52:07Z";
    backup.typeName = "KX-4860 ";
    backup.version = "2.01";
    kx::TKonfigurace values;
    values.address = 17;
    values.baudIndex = 8;
    values.ip = {10, 0, 0, 17};
    values.udpPort = 0x1389;
    values.udpTimeout = 30;
    for (const Field field : kFields)
        backup.fields.take(field, values);
    return backup;
}

TEST(BackupFormat, WrittenAndReadBack)
{
    const Backup written = sample();
    const Json document = backupJson(written);
    // The whole text is compared, so the order of the keys counts too. Baud index 8 is stored as
    // the rate 115200 and port 0x1389 as 5001; mask and gateway are the defaults that sample()
    // left alone, and the type name keeps its trailing space.
    EXPECT_EQ(document.dump(), "{\"format\":1,\"time\":\"2026-12-15T10:52:07Z\",\"type\":\"KX-4860 \",\"version\":"
                               "\"2.01\",\"address\":17,\"baud\":115200,\"ip\":\"10.0.0.17\",\"mask\":"
                               "\"255.255.255.0\",\"gateway\":\"192.168.0.123\",\"udp-port\":5001,\"udp-timeout\":30}");
    Backup read;
    // Read from an indented dump, so the reader may not depend on the compact spacing checked
    // above.
    ASSERT_EQ(parseBackup(document.dump(2), read), "");
    EXPECT_EQ(read.time, written.time);
    EXPECT_EQ(read.typeName, written.typeName);
    EXPECT_EQ(read.version, written.version);
    EXPECT_EQ(read.fields, written.fields);
}

TEST(BackupFormat, AnUnknownBaudIndexIsLeftAsItIs)
{
    Backup backup = sample();
    // Clearing the flag marks the field as not held. It is written as null rather than dropped,
    // and reading null leaves the flag clear while the other fields still arrive.
    backup.fields.has[size_t(Field::Baud)] = false;
    const Json document = backupJson(backup);
    EXPECT_TRUE(document.at("baud").is_null());
    Backup read;
    ASSERT_EQ(parseBackup(document.dump(), read), "");
    EXPECT_FALSE(read.fields.contains(Field::Baud));
    EXPECT_TRUE(read.fields.contains(Field::Address));
}

TEST(BackupFormat, WhatIsNoBackupIsRefused)
{
    const Json good = backupJson(sample());
    // Works on a fresh copy of the good document each time, so a case has one fault and its reason
    // cannot come from an earlier change.
    const auto changed = [&](const char *key, const Json &value) {
        Json document = good;
        document[key] = value;
        return document.dump();
    };
    const auto without = [&](const char *key) {
        Json document = good;
        document.erase(key);
        return document.dump();
    };
    // A missing key and a wrong type have separate reasons for the fields: null for ip is "not a
    // text", while an absent udp-timeout is "missing". A text where a number belongs is shown as
    // JSON, which is why 5000 appears with its own escaped quotes.
    const std::pair<std::string, std::string> cases[] = {
        {"", "not JSON"},
        {"{\"format\": 1,", "not JSON"},
        {"[1, 2]", "not a kx4860 backup (no \"format\")"},
        {"{}", "not a kx4860 backup (no \"format\")"},
        {changed("format", 2), "backup format 2, this kx4860 reads format 1"},
        {changed("format", "1"), "backup format \"1\", this kx4860 reads format 1"},
        {without("type"), "\"type\" is missing or not a text"},
        {changed("version", 201), "\"version\" is missing or not a text"},
        {without("udp-timeout"), "\"udp-timeout\" is missing"},
        {changed("ip", "10.0.0"), "ip: \"10.0.0\" is not four numbers 0-255 as A.B.C.D"},
        {changed("ip", nullptr), "ip: \"null\" is not a text A.B.C.D"},
        {changed("address", 300), "address: \"300\" is not a number 0-255"},
        {changed("baud", 1000), "baud: \"1000\" is not one of the rates 600, 1200, 2400, 4800, 9600, 19200, 38400, "
                                "57600, 115200"},
        {changed("udp-port", "5000"), "udp-port: \"\\\"5000\\\"\" is not a whole number"},
        {changed("udp-timeout", 256), "udp-timeout: \"256\" is not a number 0-255"},
        {changed("udp-port", -1), "udp-port: \"-1\" is not a number 0-65535"},
    };
    for (const auto &[text, reason] : cases) {
        // Starts from a full record with a marked time, so a parser that filled it before finding
        // the fault would show up.
        Backup read = sample();
        read.time = "untouched";
        EXPECT_EQ(parseBackup(text, read), reason) << text;
        EXPECT_EQ(read.time, "untouched") << "a refused backup leaves the record alone";
    }
}

TEST(BackupFormat, TimeInUtc)
{
    EXPECT_EQ(backupTime(0), "1970-01-01T00:00:00Z");
    // 1796727127 is 20795 whole days and 39127 seconds, and 39127 seconds are 10:52:07.
    EXPECT_EQ(backupTime(1796727127), "2026-12-08T10:52:07Z");
}

} // namespace
