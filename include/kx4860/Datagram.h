// The UDP datagrams between QLAN and a module: a request is the tag, its
// eight bytes in hexadecimal and a checksum; a reply starts with the
// request's tag, address, command and sub-index.
#pragma once

#include <cstddef>
#include <string_view>

namespace kx4860 {

inline constexpr std::string_view kDatagramTag = "[VERUD]";
// What a reply echoes: the tag and the first three bytes in hexadecimal.
inline constexpr size_t kEchoSize = kDatagramTag.size() + 3 * 2;

} // namespace kx4860
