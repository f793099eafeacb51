// Why the settings file is where it is: what the platform's policy
// (SystemFiles.h) answers and settingsLocation() (Dekl.h) passes on.
#pragma once

namespace kx {

enum class SettingsPlace {
    Beside,      // beside the program, which may write there
    Installed,   // the user's folder: the program is installed
    NotWritable, // the user's folder: the program may not write beside itself
};

} // namespace kx
