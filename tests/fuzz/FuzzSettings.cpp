// The settings file in memory: any bytes read, every key of the program
// written. What was written must read back, and every line the program does
// not own must stay, in order.
#include "../support/EditDistance.h"
#include "IniDocument.h"
#include "kx4860/Cp1250.h"

#include <cstdlib>
#include <string>

namespace {

const std::pair<const char *, const char *> kKeys[] = {
    {"Připojení", "Rozhraní"}, {"Připojení", "Adresa"},      {"Připojení", "Rychlost"},
    {"COMx", "Číslo portu"},   {"PCI-860", "Bázová adresa"}, {"KX-4860", "IP adresa"},
    {"KX-4860", "UDP port"},   {"LAN", "IP adresa"},         {"LAN", "UDP timeout"}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string before(reinterpret_cast<const char *>(data), size);
    kx::IniDocument document(before);
    // A value derived from the input, line breaks included.
    const std::string value = kx4860::cp1250::toUtf8(before.substr(0, 12));
    for (const auto &[section, key] : kKeys) {
        (void)document.value(section, key);
        document.setValue(section, key, value);
    }
    const std::string after = document.bytes();

    const kx::IniDocument saved(after);
    if (saved.encoding() != document.encoding())
        std::abort();
    std::string expected = value;
    std::erase(expected, '\r');
    std::erase(expected, '\n');
    // What a value line reads as, trimmed and unquoted the same way.
    kx::IniDocument reference(saved.encoding() == kx::IniDocument::Encoding::Utf8 ? "\xEF\xBB\xBF" : "");
    reference.setValue("a", "k", expected);
    for (const auto &[section, key] : kKeys) {
        const auto read = saved.value(section, key);
        if (!read || *read != reference.value("a", "k"))
            std::abort();
    }
    // Saving only adds lines and rewrites at most one line per write: every
    // other line from before is still there, in order.
    const auto old = fileLines(before), now = fileLines(after);
    const int writes = int(std::size(kKeys));
    const int added = int(now.size()) - int(old.size());
    if (added < 0 || editDistance(old, now, added + 2 * writes) < 0)
        std::abort();
    return 0;
}
