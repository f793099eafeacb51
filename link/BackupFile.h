// The backup file: what a module held, with its identification and when;
// the same file from the tool (`kx4860 backup`, `restore`) and the windows.
//
//   {"format": 1, "time": "2026-12-15T10:52:07Z", "type": "KX-4860 ",
//    "version": "2.01", "address": 1, "baud": 9600, "ip": "192.168.0.99",
//    "mask": "255.255.255.0", "gateway": "192.168.0.123", "udp-port": 5000,
//    "udp-timeout": 10}
//
// "type" is the module's eight characters as it sent them. "baud" is null
// when the module held an index that names no rate; restore leaves it then.
#pragma once

#include "FieldJson.h"
#include "FieldValues.h"
#include "Sequences.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kx {

inline constexpr int kBackupFormat = 1;

struct Backup {
    std::string time;     // UTC, ISO 8601
    std::string typeName; // UTF-8
    std::string version;  // UTF-8
    FieldValues fields;   // all seven, baud apart when unknown
};

// "2026-12-15T10:52:07Z"
std::string backupTime(std::time_t when);

// The moment a backup's time names, none for a text not in backupTime's
// form or naming no date.
std::optional<std::time_t> parseBackupTime(std::string_view text);
// The backup's time as people read it, in local time: "07.12.2026 23:45:59";
// a text not in backupTime's form as it is.
std::string localBackupTime(std::string_view text);

// A backup of what the module identified as and held: every field of
// `values`, the baud rate apart when its index names no rate.
Backup makeBackup(const Identification &id, const TKonfigurace &values, std::time_t when);

// The backup as a JSON document, keys in the file's order.
Json backupJson(const Backup &backup);
// The file's bytes: the document indented by two, and a line end.
std::string backupFileText(const Backup &backup);

// The backup in a file's text (UTF-8, no byte-order mark); an empty text,
// or why it is none. `into` stays as it was on a refusal. A number may be
// anything the module's registers hold, a UDP time-out of 0 too: whether
// restore may write it is firstUnwritable's question. `refusedField`, when
// given, is set to the field whose value was refused, if that is why.
std::string parseBackup(std::string_view text, Backup &into, std::optional<Field> *refusedField = nullptr);

// Whether the module is of the backup's type: its eight characters, as
// UTF-8, the same as the backup's "type".
bool sameType(const Identification &id, const Backup &backup);

} // namespace kx
