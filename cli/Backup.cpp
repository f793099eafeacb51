#include "Backup.h"

#include "Clock.h"
#include "Text.h"

namespace cli {

std::string utcTime(std::time_t when)
{
    const std::tm parts = utcParts(when);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

Json backupJson(const Backup &backup)
{
    Json document;
    document["format"] = kBackupFormat;
    document["time"] = backup.time;
    document["type"] = backup.typeName;
    document["version"] = backup.version;
    for (const Field field : kFields) {
        Json &value = document[std::string(fieldName(field))];
        if (backup.fields.contains(field))
            value = valueJson(field, backup.fields.values);
    }
    return document;
}

std::string parseBackup(std::string_view text, Backup &into)
{
    const Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded())
        return "not JSON";
    if (!document.is_object() || !document.contains("format"))
        return "not a kx4860 backup (no \"format\")";
    const Json &format = document.at("format");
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
        kx::TKonfigurace values = backup.fields.values;
        if (std::string error = valueFromJson(field, value, values); !error.empty())
            return error;
        backup.fields.take(field, values);
    }
    into = std::move(backup);
    return {};
}

} // namespace cli
