#include "Files.h"

#include "Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

std::string reason(const std::filesystem::path &path)
{
    return inQuotes(path.string()) + ": " + std::strerror(errno);
}

} // namespace

AtomicFile::AtomicFile(std::filesystem::path path)
    : path_(std::move(path))
{
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = path_;
        temporary_ += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) {
            error_ = reason(path_);
            return;
        }
    }
    if (fd_ < 0) {
        error_ = reason(path_);
        return;
    }
    // A file replaced keeps its permissions.
    struct stat old {};
    if (::stat(path_.c_str(), &old) == 0)
        ::fchmod(fd_, old.st_mode & 07777);
}

AtomicFile::~AtomicFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.c_str());
    }
}

bool AtomicFile::commit(std::string_view text)
{
    if (fd_ < 0)
        return false;
    for (size_t written = 0; written < text.size();) {
        const ssize_t n = ::write(fd_, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error_ = reason(path_);
            return false;
        }
        written += size_t(n);
    }
    const bool synced = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed) {
        error_ = reason(path_);
        ::unlink(temporary_.c_str());
        return false;
    }
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error_ = reason(path_);
        ::unlink(temporary_.c_str());
        return false;
    }
    return true;
}

} // namespace cli
