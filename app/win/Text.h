// Texts of forms/ are UTF-8; the wide-character API takes UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace app::win {

std::wstring wide(std::string_view text);
std::string utf8(std::wstring_view text);

} // namespace app::win
