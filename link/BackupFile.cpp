/*
 * Turns a module's identification and field values into a backup document and reads one back. On
 * the way out makeBackup collects the fields, backupJson lays them out and backupFileText makes
 * the bytes. On the way in parseBackup checks the text step by step and stops at the first thing
 * it refuses. A baud rate that is not known travels through both directions as a JSON null.
 */
#include "BackupFile.h"

#include "Printable.h"
#include "SystemClock.h"
#include "kx4860/BaudRates.h"
#include "kx4860/Cp1250.h"

#include <chrono>
#include <cstdio>

namespace kx {

// Splits the seconds into a whole day and the rest of that day. floor rounds towards the past, so
// a moment before 1970 keeps a positive clock: -1 gives 1969-12-31T23:59:59Z.
std::string backupTime(std::time_t when)
{
    // The calendar of <chrono>: no C library call that is not thread-safe.
    using namespace std::chrono;
    const sys_seconds at{seconds(when)};
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss clock{at - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), int(clock.hours().count()), int(clock.minutes().count()),
                  int(clock.seconds().count()));
    return text;
}

std::optional<std::time_t> parseBackupTime(std::string_view text)
{
    // "YYYY-MM-DDThh:mm:ssZ": digits where digits are, the rest exactly.
    constexpr std::string_view kForm = "0000-00-00T00:00:00Z";
    if (text.size() != kForm.size())
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        // A 0 in kForm stands for any digit; every other character must match itself.
        if (kForm[i] == '0' ? !digit : text[i] != kForm[i])
            return std::nullopt;
    }
    // Relies on the loop above: only digits are left at the positions it reads, so it needs no
    // check of its own.
    const auto number = [&](size_t at, size_t count) {
        int value = 0;
        for (size_t i = at; i < at + count; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    using namespace std::chrono;
    const year_month_day date{year(number(0, 4)), month(unsigned(number(5, 2))), day(unsigned(number(8, 2)))};
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // The form alone lets 2026-02-30 through; date.ok() refuses it before the date is converted to
    // days. A leap second, :60, is refused too.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // For example, 1970-01-02T00:00:01Z gives 86400 + 1 = 86401.
    const sys_seconds at = sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
    return std::time_t(at.time_since_epoch().count());
}

std::string localBackupTime(std::string_view text)
{
    const auto when = parseBackupTime(text);
    if (!when)
        return std::string(text);
    const std::tm parts = os::localParts(*when);
    char local[40];
    // tm_mon counts from 0 and tm_year from 1900, hence the two additions.
    std::snprintf(local, sizeof local, "%02d.%02d.%04d %02d:%02d:%02d", parts.tm_mday, parts.tm_mon + 1,
                  parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return local;
}

Backup makeBackup(const Identification &id, const TKonfigurace &values, std::time_t when)
{
    Backup backup;
    backup.time = backupTime(when);
    backup.typeName = kx4860::cp1250::toUtf8(id.typeName);
    backup.version = kx4860::cp1250::toUtf8(id.version);
    for (const Field field : kFields) {
        // Baud is left out when baudRateOf finds no rate, so contains(Field::Baud) is false later
        // on.
        if (field != Field::Baud || baudRateOf(values))
            backup.fields.take(field, values);
    }
    return backup;
}

Json backupJson(const Backup &backup)
{
    Json document;
    document["format"] = kBackupFormat;
    document["time"] = backup.time;
    document["type"] = backup.typeName;
    document["version"] = backup.version;
    for (const Field field : kFields) {
        // Indexing creates the key with a null value, so a field the backup lacks still appears in
        // the file. parseBackup needs this: it refuses a missing key, even for baud.
        Json &value = document[std::string(fieldName(field))];
        if (backup.fields.contains(field))
            value = valueJson(field, backup.fields.values);
    }
    return document;
}

std::string backupFileText(const Backup &backup)
{
    // With the replace handler, invalid UTF-8 in a text becomes U+FFFD; the default handler would
    // throw.
    return backupJson(backup).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string parseBackup(std::string_view text, Backup &into, std::optional<Field> *refusedField)
{
    // The false turns exceptions off: a syntax error comes back as a discarded value.
    const Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded())
        return "not JSON";
    if (!document.is_object() || !document.contains("format"))
        return "not a kx4860 backup (no \"format\")";
    const Json &format = document.at("format");
    // The type is tested before the value is read, so 1.0 or "1" is refused like another format
    // number.
    if (!format.is_number_integer() || format.get<int64_t>() != kBackupFormat)
        return "backup format " + printable(format.dump()) + ", this kx4860 reads format " +
               std::to_string(kBackupFormat);
    Backup backup;
    const auto text_of = [&](const char *key, std::string &to) -> std::string {
        if (!document.contains(key) || !document.at(key).is_string())
            return std::string("\"") + key + "\" is missing or not a text";
        to = document.at(key).get<std::string>();
        return {};
    };
    for (const auto &[key, to] : {std::pair<const char *, std::string *>{"time", &backup.time},
                                  {"type", &backup.typeName},
                                  {"version", &backup.version}}) {
        if (std::string error = text_of(key, *to); !error.empty())
            return error;
    }
    for (const Field field : kFields) {
        const std::string name(fieldName(field));
        if (!document.contains(name))
            return "\"" + name + "\" is missing";
        const Json &value = document.at(name);
        if (field == Field::Baud && value.is_null())
            continue;
        // Decoding works on a copy, so a refused value never reaches backup.fields.
        TKonfigurace values = backup.fields.values;
        if (std::string error = valueFromJson(field, value, values); !error.empty()) {
            // Set only here. A missing key or a bad header leaves it untouched, so the caller
            // should pass it in empty.
            if (refusedField)
                *refusedField = field;
            return error;
        }
        backup.fields.take(field, values);
    }
    // The sole write to into, after every check has passed.
    into = std::move(backup);
    return {};
}

bool sameType(const Identification &id, const Backup &backup)
{
    // Uses the same conversion as makeBackup and compares exactly, so trailing spaces count:
    // "KX-4860 " and "KX-4860" differ.
    return kx4860::cp1250::toUtf8(id.typeName) == backup.typeName;
}

} // namespace kx
