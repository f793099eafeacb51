// The six ways of reaching a module, one row each: how the settings file
// names it, how the connection dialog lists it, which driver library serves
// it and how that library's _Init is called, and which parameters it takes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kx {

enum class InitShape { Value, None, Block }; // one 32-bit value, nothing, the init block

// The parameters of an interface, in the settings file and the dialog.
enum class InterfaceFields { ComPort, IsaBase, None, Udp };

struct InterfaceType {
    std::string_view name;    // the value of "Rozhraní"
    std::string_view caption; // the connection dialog's list
    std::string_view stem;    // library file without suffix, and entry-point prefix
    std::string_view file;    // the library as the user reads its name
    InitShape initShape;
    InterfaceFields fields;
    std::string_view section; // the settings section of its parameters
};

inline constexpr uint8_t kComPort = 0;
inline constexpr uint8_t kIsaCard = 1;
inline constexpr uint8_t kPciCard = 2;
inline constexpr uint8_t kUsbConverter = 3;
inline constexpr uint8_t kLanConverter = 4;
inline constexpr uint8_t kPcLan = 5;

inline constexpr std::array<InterfaceType, 6> kInterfaceTypes = {{
    {"COMx", "Standardní COMx", "QCOM860", "QCOM860.DLL", InitShape::Value, InterfaceFields::ComPort, "COMx"},
    {"PCI-860", "ISA karta PCI-860", "QPCI860", "QPCI860.DLL", InitShape::Value, InterfaceFields::IsaBase, "PCI-860"},
    {"PCI-4860", "PCI karta PCI-4860", "QPCI4860", "QPCI4860.DLL", InitShape::None, InterfaceFields::None, ""},
    {"USB-4860", "USB konvertor USB-4860", "QUSB4860", "QUSB4860.DLL", InitShape::None, InterfaceFields::None, ""},
    {"KX-4860", "LAN konvertor KX-4860", "QKX4860", "QKX4860.DLL", InitShape::Block, InterfaceFields::Udp, "KX-4860"},
    {"LAN", "LAN rozhraní PC", "QLAN", "QLAN.DLL", InitShape::Block, InterfaceFields::Udp, "LAN"},
}};

// The row of a type; null for a type above 5.
constexpr const InterfaceType *interfaceType(uint8_t type)
{
    return type < kInterfaceTypes.size() ? &kInterfaceTypes[type] : nullptr;
}

} // namespace kx
