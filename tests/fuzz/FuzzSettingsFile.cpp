// The settings file on disk: any bytes in the file, every key of the
// program written, saved through a temporary file and a rename. The file
// then holds exactly what the document in memory held.
#include "IniFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kx_fuzz_settings_" + std::to_string(::getpid()) + ".ini");
    const std::string before(reinterpret_cast<const char *>(data), size);
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << before;
        if (!file)
            return 0;
    }
    kx::IniFile ini(path, kx::IniFile::Missing::Error);
    ini.writeString("LAN", "IP adresa", before.substr(0, 12));
    ini.writeInteger("Připojení", "Rychlost", -1);
    ini.save();
    std::ifstream file(path, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (after != ini.document().bytes() || ini.readInteger("Připojení", "Rychlost", 0) != -1)
        std::abort();
    return 0;
}
