// The init block a driver library's _Init takes, built from the record in
// one place: the connection dialog, "Hledat moduly" and the tool open the
// same module with the same block.
#pragma once

#include "Dekl.h"

#include <string>

namespace kx {

// The COM port numbers a connection takes, both ends included.
inline constexpr int kComPortLow = 1;
inline constexpr int kComPortHigh = 255;

// From the record's interface type: element 0 the COM port or the ISA base,
// nothing for the PCI-4860 and USB-4860 types, the host, UDP port and reply
// time-out for the two LAN types; all zero for an unknown type. `hostText`
// receives the host's Windows-1250 text that KX_INIT_HOST points at: keep
// it, neither changed nor moved, while the block is in use.
InitBlock initBlockOf(const TData &data, std::string &hostText);

} // namespace kx
