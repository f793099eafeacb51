/*
 * Answers where the program and its settings live on a POSIX system, and does the small file
 * operations that go with it. Folders come from the environment first and the password database
 * second, and an empty path means that none was found. Rights are checked for the effective user
 * throughout.
 */
#include "SystemFiles.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::os {

namespace fs = std::filesystem;

namespace {

// With the effective user's rights: the tests and setuid callers switch them.
bool mayWrite(const fs::path &path, int mode = W_OK)
{
    return ::euidaccess(path.c_str(), mode) == 0;
}

// Relative values are ignored, as the XDG rules ask.
fs::path absoluteVariable(const char *name)
{
    const char *value = std::getenv(name);
    return value && value[0] == '/' ? fs::path(value) : fs::path();
}

// An absolute HOME wins; otherwise the effective user's password entry is asked, and it too must
// name an absolute folder.
fs::path homeFolder()
{
    if (fs::path home = absoluteVariable("HOME"); !home.empty())
        return home;
    passwd entry{};
    passwd *found = nullptr;
    std::string buffer(16384, '\0');
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

} // namespace

fs::path executableFile()
{
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : exe;
}

std::FILE *openToRead(const fs::path &path)
{
    return std::fopen(path.c_str(), "rbe");
}

bool writeAndFlush(const fs::path &path, std::string_view bytes, bool create)
{
    // With create, an existing file makes the open fail; without it, the file must exist and is
    // emptied.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (create ? O_CREAT | O_EXCL : O_TRUNC), 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        ok = n > 0;
        done += ok ? size_t(n) : 0;
    }
    // The call stands before ok in both lines, so that the flush and the close run even after a
    // failed write.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

fs::path configHome()
{
    if (fs::path base = absoluteVariable("XDG_CONFIG_HOME"); !base.empty())
        return base;
    const fs::path home = homeFolder();
    return home.empty() ? fs::path() : home / ".config";
}

SettingsPlace settingsPlace(const fs::path &exeDir, const fs::path &beside)
{
    std::error_code error;
    if (fs::equivalent(exeDir, KX_INSTALL_BINDIR, error))
        return SettingsPlace::Installed;
    // A new entry in a folder needs both write and search rights; failing that, an existing
    // writable file is enough.
    const bool writable = mayWrite(exeDir, W_OK | X_OK) || (fs::is_regular_file(beside, error) && mayWrite(beside));
    return writable ? SettingsPlace::Beside : SettingsPlace::NotWritable;
}

void makeUserFolders(const fs::path &folder)
{
    fs::path partial;
    // Builds the path up one part at a time: /home, then /home/u, and so on. Folders already there
    // pass as EEXIST; new ones are open to their owner only.
    for (const fs::path &part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

std::string_view lineEnd()
{
    return "\n";
}

} // namespace kx::os
