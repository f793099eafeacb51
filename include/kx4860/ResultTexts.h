// Texts of the driver contract's result codes 0 to 14, and the one for any
// other code. UTF-8 here; a library hands them out as Windows-1250 codes.
#pragma once

#include "kx4860/Cp1250.h"
#include "kx4860/ResultCodes.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kx4860 {

inline constexpr std::array<std::string_view, kResultCodeCount> kResultTexts = {
    "V pořádku",
    "Chybná komunikační rychlost",
    "Rozdílné timeouty nebo rychlosti linek",
    "Chyba při vysílání zprávy",
    "Timeout - nepřišla žádná odpověď",
    "Timeout - nepřišla správná odpověď",
    "Odpověď přerušena",
    "Chyba parity odpovědi",
    "Chybná hlavička odpovědi",
    "Chyba kontrolního součtu odpovědi",
    "Nelze vytvořit datovou strukturu knihovny",
    "Neplatný handle zařízení",
    "Chyba spojení s modulem KX-4860",
    "Chyba přístupu na síť",
    "Chyba inicializačních parametrů",
};

inline constexpr std::string_view kUnknownResultText = "Neznámý chybový kód";

// Negative codes count as large unsigned numbers, so they are unknown too.
constexpr std::string_view resultText(int32_t code)
{
    const auto index = static_cast<uint32_t>(code);
    return index < kResultTexts.size() ? kResultTexts[index] : kUnknownResultText;
}

// Writes the text of a code as Windows-1250 codes from text[0], ended by a
// 0 entry: what every driver library's _Error hands out.
inline void writeResultText(int32_t code, int32_t *text)
{
    const std::string bytes = cp1250::fromUtf8(resultText(code));
    for (size_t i = 0; i < bytes.size(); ++i)
        text[i] = uint8_t(bytes[i]);
    text[bytes.size()] = 0;
}

} // namespace kx4860
