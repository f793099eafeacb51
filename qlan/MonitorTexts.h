// What the diagnostics window of an instance shows, apart from any window
// system: where each caption and value sits, and the text of each value.
// The window of each platform lays itself out from this table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qlan {

struct TData;

inline constexpr int kMonitorWidth = 490; // client area
inline constexpr int kMonitorHeight = 249;
inline constexpr std::string_view kMonitorCaption = " QLAN";
inline constexpr std::string_view kMonitorFont = "MS Sans Serif"; // 11 pixels high

// One caption and its value. Widths reach to the next thing on the row (or
// the window's edge), so that every text has all the room there is; a
// value of two lines wraps between its items.
struct MonitorField {
    std::string_view captionName; // Label1, ...
    std::string_view caption;     // UTF-8
    int captionX;
    int y;
    std::string_view valueName;
    int valueX;
    int valueWidth;
    int lines;
};

// The values, in the order of the layout table.
namespace monitor {
enum Value {
    Version,
    Parameters,
    HostText,
    UdpWait,
    Sent,
    Received,
    ReceiveStatus,
    MessageId,
    Duration,
    ModuleType,
    ModuleVersion,
    Baud,
    Timeout,
    Repetitions,
    StatusRegister,
    RepetitionCount,
    TimeStamp,
    Count
};
} // namespace monitor

inline constexpr std::array<MonitorField, monitor::Count> kMonitorLayout = {{
    {"Label1", "Verze DLL", 16, 16, "Label2", 80, 180, 1},
    {"Label3", "Parametry", 16, 48, "Label4", 80, 402, 1},
    {"Label33", "IP adresa", 16, 64, "Label34", 80, 402, 1},
    {"Label15", "Čas UDP", 16, 112, "Label16", 80, 180, 1},
    {"Label17", "Vyslaná zpráva (hex)", 16, 144, "Label18", 128, 354, 1},
    {"Label19", "Přijatá zpráva (hex)", 16, 160, "Label20", 128, 354, 2},
    {"Label21", "Status přijmu (hex)", 16, 184, "Label22", 128, 132, 1},
    {"Label25", "ID zprávy (hex)", 16, 200, "Label26", 128, 132, 1},
    {"Label27", "Doba komunikace", 16, 216, "Label28", 128, 132, 1},
    {"Label5", "Typ KX", 264, 16, "Label6", 368, 114, 1},
    {"Label7", "Verze KX", 264, 32, "Label8", 368, 114, 1},
    {"Label9", "Baud", 264, 80, "Label10", 368, 114, 1},
    {"Label11", "Timeout", 264, 96, "Label12", 368, 114, 1},
    {"Label13", "Opakování", 264, 112, "Label14", 368, 114, 1},
    {"Label23", "Status registr (hex)", 264, 184, "Label24", 368, 114, 1},
    {"Label31", "Počet opakování", 264, 200, "Label32", 368, 114, 1},
    {"Label29", "Časová značka", 264, 216, "Label30", 368, 114, 1},
}};

// A caption has the room up to its value, less a gap.
constexpr int captionWidth(const MonitorField &field)
{
    return field.valueX - field.captionX - 4;
}

// Every value text (UTF-8) from the record, the version included.
std::array<std::string, monitor::Count> monitorValues(const TData &data);
// The three values that QLAN_SetConfig writes before it stores them.
std::string decimalText(uint32_t value);

} // namespace qlan
