// The backup file's bytes, its time stamp and what a restore takes from it.
#include "BackupFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

using namespace kx;

// Checks the backup format from both sides: the text that is written, and what parsing it gives
// back or refuses. Most tests build a record, turn it into text with backupFileText and hand that
// text, whole or altered, to parseBackup. Refusals are compared word for word, since the user
// reads them. Separate tests cover what a module may hold but a restore won't write, and the time
// stamp in UTC and in local time.
TEST(BackupFile, BytesOfTheFile)
{
    Identification id;
    id.typeName = "KX-4860 ";
    id.version = "2.01";
    TKonfigurace values;
    values.address = 5;
    // An index without a rate is written as null, and a null leaves the field out when read. That
    // is why Baud is missing from the fields below, yet the two sets still compare equal.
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
    // The pairs one second apart sit at the end of February. 2000 is a leap year, so 951868799 is
    // still the 29th; 2100 is not, so 4107542399 is the 28th and the next second is 1 March.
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
    // The replaced lengths are those of the searched text: 17 characters for the time-out entry
    // and 12 for the rate. If the defaults 10 or 9600 ever changed, find would return npos and
    // replace would throw, so these cases depend on allFields().
    const std::vector<std::pair<std::string, std::string>> cases = {
        {text.substr(0, text.size() / 2), "not JSON"},
        {"[1]", "not a kx4860 backup (no \"format\")"},
        {"{\"format\": 2}", "backup format 2, this kx4860 reads format 1"},
        {std::string(text).replace(text.find("\"udp-timeout\": 10"), 17, "\"udp-timeout\": 256"),
         "udp-timeout: \"256\" is not a number 0-255"},
        {std::string(text).replace(text.find("\"baud\": 9600"), 12, "\"baud\": 9601"),
         "baud: \"9601\" is not one of the rates 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200"},
    };
    for (const auto &[bad, reason] : cases) {
        // The marker shows that a refused file leaves the caller's record as it was, even when the
        // bad value comes late, as the time-out does at the end of the file.
        Backup into;
        into.time = "untouched";
        EXPECT_EQ(parseBackup(bad, into), reason) << bad;
        EXPECT_EQ(into.time, "untouched");
    }
}

TEST(BackupFile, TheFieldWhoseValueWasRefused)
{
    Backup good;
    good.time = "t";
    good.fields = allFields();
    const std::string text = backupFileText(good);
    // Swaps one piece of the good text for another on a fresh copy, so the cases don't affect each
    // other. The piece must occur in the text, or replace throws.
    const auto with = [&](const std::string &from, const std::string &to) {
        return std::string(text).replace(text.find(from), from.size(), to);
    };
    // A field is named only if its own value was refused. A wrong format or type belongs to no
    // field and leaves nullopt. The rate in quotes is refused although 9600 is valid, because it
    // must be a number.
    const std::vector<std::pair<std::string, std::optional<Field>>> cases = {
        {text, std::nullopt},
        {"{\"format\": 2}", std::nullopt},
        {with("\"udp-timeout\": 10", "\"udp-timeout\": 256"), Field::UdpTimeout},
        {with("\"udp-port\": 5000", "\"udp-port\": 65536"), Field::UdpPort},
        {with("\"baud\": 9600", "\"baud\": \"9600\""), Field::Baud},
        {with("\"gateway\": \"192.168.0.123\"", "\"gateway\": \"192.168.0\""), Field::Gateway},
        {with("\"type\": \"\"", "\"type\": 5"), std::nullopt},
    };
    for (const auto &[bad, field] : cases) {
        Backup into;
        std::optional<Field> refused;
        parseBackup(bad, into, &refused);
        EXPECT_EQ(refused, field) << bad;
    }
}

// A backup holds whatever the module held; restore writes only what set
// takes: the first value it would refuse, in the tool's words.
TEST(BackupFile, WhatAModuleHoldsIsReadButNotAllOfItIsWritten)
{
    const struct {
        const char *name;
        // Changes one record of default values into what the module is supposed to hold; the first
        // case leaves the defaults alone.
        std::function<void(TKonfigurace &)> held;
        std::optional<Field> refused;
        std::string text;
    } cases[] = {
        {"as set takes it", [](TKonfigurace &) {}, std::nullopt, ""},
        {"time-out 0", [](TKonfigurace &v) { v.udpTimeout = 0; }, Field::UdpTimeout,
         "udp-timeout: \"0\" is not a number 1-255"},
        {"port 0", [](TKonfigurace &v) { v.udpPort = 0; }, Field::UdpPort, "udp-port: \"0\" is not a number 1-65535"},
        {"both: the port first", [](TKonfigurace &v) { v.udpPort = 0, v.udpTimeout = 0; }, Field::UdpPort,
         "udp-port: \"0\" is not a number 1-65535"},
        {"the ends", [](TKonfigurace &v) { v.udpPort = 65535, v.udpTimeout = 255, v.address = 0; }, std::nullopt, ""},
    };
    Identification id;
    id.typeName = "KX-4860 ";
    id.version = "2.01";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TKonfigurace held;
        c.held(held);
        Backup read;
        // Zeros must pass here: reading is lenient about what a module can hold, and only
        // firstUnwritable applies the stricter ranges of a restore.
        ASSERT_EQ(parseBackup(backupFileText(makeBackup(id, held, 0)), read), "") << "a backup records it";
        EXPECT_EQ(read.fields.values, held);
        const auto refusal = firstUnwritable(read.fields);
        EXPECT_EQ(refusal ? std::optional(refusal->field) : std::nullopt, c.refused);
        EXPECT_EQ(refusal ? refusal->text : "", c.text);
        // A value typed over the file's is what counts.
        FieldValues typed;
        // The defaults are writable, and only port and time-out are taken from them. Merging puts
        // both over the file's values, so even the case with two zeros has nothing left to refuse.
        TKonfigurace good;
        typed.take(Field::UdpPort, good);
        typed.take(Field::UdpTimeout, good);
        read.fields.merge(typed);
        EXPECT_FALSE(firstUnwritable(read.fields));
    }
}

TEST(BackupFile, TheTimeInLocalTime)
{
    // The text is copied at once, because the pointer from getenv may no longer be valid after
    // setenv changes the variable.
    const char *zone = std::getenv("TZ");
    const std::string before = zone ? zone : "";
    // In a POSIX zone the sign counts westwards: CET-1 is one hour ahead of UTC and EST5 five
    // behind. In July summer time adds another hour, so 23:30 UTC becomes 01:30 on the next day.
    const struct {
        const char *zone;
        const char *utc;
        const char *local;
    } cases[] = {
        {"UTC0", "2026-12-17T22:45:59Z", "17.12.2026 22:45:59"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2026-12-17T22:45:59Z", "17.12.2026 23:45:59"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2026-07-01T23:30:00Z", "02.07.2026 01:30:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2000-02-29T23:59:59Z", "01.03.2000 00:59:59"},
        {"EST5", "1970-01-01T00:00:00Z", "31.12.1969 19:00:00"},
        // Not a time of backupTime's form: shown as it is.
        {"EST5", "2026-12-17 22:45:59", "2026-12-17 22:45:59"},
        {"EST5", "2026-02-30T10:00:00Z", "2026-02-30T10:00:00Z"},
        {"EST5", "2026-12-17T24:00:00Z", "2026-12-17T24:00:00Z"},
        {"EST5", "2026-12-17T22:45:59+01:00", "2026-12-17T22:45:59+01:00"},
        {"EST5", "", ""},
    };
    // setenv alone may not reach the time functions, so tzset follows each change. The restored
    // zone below needs it too.
    for (const auto &c : cases) {
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        EXPECT_EQ(localBackupTime(c.utc), c.local) << c.zone << " " << c.utc;
    }
    // A variable that was not set is removed again and not left empty, as the two can mean
    // different zones.
    if (zone)
        ::setenv("TZ", before.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    // Runs in the zone the process started with, so the round trip has to hold wherever the test
    // is run: neither direction may depend on local time.
    for (const std::time_t when : {std::time_t(0), std::time_t(951868799), std::time_t(4107542400)})
        EXPECT_EQ(parseBackupTime(backupTime(when)), when);
}

} // namespace
