// The backup file: what a module held, with its identification and when.
//
//   {"format": 1, "time": "2026-12-15T10:52:07Z", "type": "KX-4860 ",
//    "version": "2.01", "address": 1, "baud": 9600, "ip": "192.168.0.99",
//    "mask": "255.255.255.0", "gateway": "192.168.0.123", "udp-port": 5000,
//    "udp-timeout": 10}
//
// "type" is the module's eight characters as it sent them. "baud" is null
// when the module held an index that names no rate; restore leaves it then.
#pragma once

#include "Fields.h"

#include <ctime>
#include <string>
#include <string_view>

namespace cli {

inline constexpr int kBackupFormat = 1;

struct Backup {
    std::string time;     // UTC, ISO 8601
    std::string typeName; // UTF-8
    std::string version;  // UTF-8
    FieldValues fields;   // all seven, baud apart when unknown
};

// "2026-12-15T10:52:07Z"
std::string utcTime(std::time_t when);

Json backupJson(const Backup &backup);
// The backup in a file's text; an empty text, or why it is none.
std::string parseBackup(std::string_view text, Backup &into);

} // namespace cli
