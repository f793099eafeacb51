// The module's command set and registers, as the program, the command-line
// tool and the software module use them.
//
// A request is eight bytes: module address, command, sub-index, data bytes
// 1 to 5. A reply echoes the first three and carries the status register
// and four values (sixteen for kReadSixteen).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kx4860 {

namespace cmd {
inline constexpr uint8_t kRestart = 101; // sub-index kRestartSubIndex
inline constexpr uint8_t kRestartSubIndex = 251;
inline constexpr uint8_t kReadRegister = 102;  // data 0, R, R, 0, 0: value 3 is the register's value
inline constexpr uint8_t kWriteRegister = 103; // data 0, R, R, V, V
inline constexpr uint8_t kIdentify = 200;      // sub-index 0, 1: type name; 2: version
inline constexpr uint8_t kReadSixteen = 202;   // sixteen values in the reply
} // namespace cmd

// Register numbers.
namespace reg {
inline constexpr uint8_t kIp = 0;         // to 3, first to last number
inline constexpr uint8_t kMask = 4;       // to 7
inline constexpr uint8_t kGateway = 8;    // to 11
inline constexpr uint8_t kPortLow = 32;   // UDP port, low byte
inline constexpr uint8_t kPortHigh = 33;  // and high byte
inline constexpr uint8_t kTimeout = 48;   // UDP time-out in seconds, 1 to 255
inline constexpr uint8_t kBaudIndex = 62; // baud-rate index of the module's line, 0 to 8
inline constexpr uint8_t kAddress = 63;   // the module's address
} // namespace reg

// What the program takes a module to hold until it reads it, and what the
// software module starts with. Its baud-rate index: kDefaultBaudIndex.
namespace initial {
inline constexpr std::array<uint8_t, 4> kIp{192, 168, 0, 99};
inline constexpr std::array<uint8_t, 4> kMask{255, 255, 255, 0};
inline constexpr std::array<uint8_t, 4> kGateway{192, 168, 0, 123};
inline constexpr uint16_t kUdpPort = 5000;
inline constexpr uint8_t kUdpTimeout = 10; // seconds
inline constexpr uint8_t kAddress = 1;
} // namespace initial

// Where a reply's values sit in the data bytes of a module transaction:
// data byte 1 the status register, 2 to 5 reply values 1 to 4.
inline constexpr size_t kRegisterValueByte = 3; // reply value 3

} // namespace kx4860
