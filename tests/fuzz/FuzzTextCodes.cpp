// The text-code conversions: any 100 codes to a text, and any Windows-1250
// text to codes and back.
#include "Cp1250.h"
#include "Dekl.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kx::TextCodes codes{};
    std::memcpy(codes.data(), data, std::min(size, sizeof codes));
    QString text;
    kx::CodesToText(codes, text);
    if (text.size() > 100)
        std::abort();

    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    bytes.replace('\0', 'x'); // a 0 code ends a text
    const QString original = kx::fromCp1250(bytes);
    kx::TextCodes out;
    out.fill(-1);
    if (kx::TextToCodes(original, out) != 0 || out[0] != 0)
        std::abort();
    for (int32_t code : out)
        if (code < 0 || code > 255)
            std::abort();
    QString back;
    kx::CodesToText(out, back);
    if (back != original.left(99))
        std::abort();
    return 0;
}
