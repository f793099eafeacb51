// Settings files are Windows-1250; tests write their text in UTF-8.
#pragma once

#include "kx4860/Cp1250.h"

#include <string>
#include <string_view>

inline std::string cp(std::string_view utf8)
{
    return kx4860::cp1250::fromUtf8(utf8);
}
