// The settings file beside the test executable, removed before and after.
#pragma once

#include "Dekl.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

struct SettingsFile {
    SettingsFile() { clear(); }
    ~SettingsFile() { clear(); }
    SettingsFile(const SettingsFile &) = delete;
    SettingsFile &operator=(const SettingsFile &) = delete;

    static std::filesystem::path path() { return kx::settingsPath(); }

    static void clear()
    {
        std::error_code error;
        std::filesystem::permissions(path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     error);
        std::filesystem::remove(path(), error); // a file, or a folder put in its place
    }

    static void write(std::string_view bytes)
    {
        std::ofstream file(path(), std::ios::binary | std::ios::trunc);
        file << bytes;
    }

    // Empty when there is no file, or a folder in its place.
    static std::string read()
    {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path(), error))
            return {};
        std::ifstream file(path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
};
