// Files and folders as each platform has them, for link/: where the program
// runs from, whole files read and written, where a user's settings go. One
// interface, an implementation per platform (posix/, win/).
#pragma once

#include "SettingsPlace.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace kx::os {

// The running executable's file; empty when the system does not say.
std::filesystem::path executableFile();

// Opens a file to read its bytes; null when it cannot.
std::FILE *openToRead(const std::filesystem::path &path);
// Writes all bytes into a new file (`create`: none may be there yet) or in
// place of an existing file's content, and flushes them to the disk. False
// on any failure; whatever was written stays.
bool writeAndFlush(const std::filesystem::path &path, std::string_view bytes, bool create);

// Where the user's configuration lives: $XDG_CONFIG_HOME, else ~/.config
// ($HOME, else the home of the password database); on Windows %APPDATA%.
// Empty when there is none to be found.
std::filesystem::path configHome();
// Whether a program in exeDir keeps its settings file `beside` itself, and
// why not: not when it is installed (POSIX: the binary folder it was built
// to be installed in; Windows: the folder an installer recorded, or did
// while this process ran), nor in a folder where the user may neither
// create the file nor write the one there.
SettingsPlace settingsPlace(const std::filesystem::path &exeDir, const std::filesystem::path &beside);
// Makes each missing folder of the path, for the user alone; a failure
// shows when the file is written there.
void makeUserFolders(const std::filesystem::path &folder);

// How a line of a text file ends here: CR LF on Windows, as its programs
// and our settings file write them; LF elsewhere.
std::string_view lineEnd();

} // namespace kx::os
