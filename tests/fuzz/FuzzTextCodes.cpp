// The text-code conversions: any 100 codes to a text, and any Windows-1250
// text to codes and back.
#include "Dekl.h"
#include "kx4860/Cp1250.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kx::TextCodes codes{};
    std::memcpy(codes.data(), data, std::min(size, sizeof codes));
    std::string text;
    kx::CodesToText(codes, text);
    if (kx4860::cp1250::fromUtf8(text).size() > 100 || !kx4860::cp1250::isValidUtf8(text))
        std::abort();

    std::string bytes(reinterpret_cast<const char *>(data), size);
    std::replace(bytes.begin(), bytes.end(), '\0', 'x'); // a 0 code ends a text
    const std::string original = kx4860::cp1250::toUtf8(bytes);
    kx::TextCodes out;
    out.fill(-1);
    if (kx::TextToCodes(original, out) != 0 || out[0] != 0)
        std::abort();
    for (int32_t code : out)
        if (code < 0 || code > 255)
            std::abort();
    std::string back;
    kx::CodesToText(out, back);
    if (back != kx4860::cp1250::toUtf8(bytes.substr(0, 99)))
        std::abort();
    return 0;
}
