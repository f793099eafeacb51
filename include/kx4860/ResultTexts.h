// Texts of the driver contract's result codes 0 to 14, and the one for any
// other code. UTF-8 here; a library hands them out as Windows-1250 codes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kx4860 {

inline constexpr std::array<std::string_view, 15> kResultTexts = {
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

} // namespace kx4860
