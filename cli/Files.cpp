/*
 * Replaces a file by way of a temporary one in the same folder, with the system calls of Windows
 * and POSIX behind one set of small helpers. The constructor opens the temporary file, commit()
 * writes, flushes, closes and renames it, and the destructor removes it if commit() did not get as
 * far as closing it. The helpers report failure through errno, which reason() turns into text.
 */
#include "Files.h"

#include "Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace cli {

namespace fs = std::filesystem;

namespace {

std::string reason(const fs::path &path)
{
    return inQuotes(utf8Path(path)) + ": " + std::strerror(errno);
}

#ifdef _WIN32

int openNew(const fs::path &path)
{
    // _O_EXCL makes an existing name fail with EEXIST, on which the constructor's loop relies;
    // _O_BINARY keeps line ends as they are.
    return ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

int processId()
{
    return ::_getpid();
}

// The new file has the folder's inherited rights; a read-only old one
// refuses to be replaced, which is said then.
void keepMode(int, const fs::path &) {}

long writeSome(int fd, const char *data, size_t size)
{
    // Capped at 2^30 bytes so that the count fits _write's unsigned and its int result; commit()
    // loops for the rest.
    return ::_write(fd, data, unsigned(std::min<size_t>(size, 1u << 30)));
}

bool flushToDisk(int fd)
{
    return ::_commit(fd) == 0;
}

bool closeFile(int fd)
{
    return ::_close(fd) == 0;
}

void removeFile(const fs::path &path)
{
    ::_wunlink(path.c_str());
}

// Over an old file too, and on the disk when it returns.
bool putInPlace(const fs::path &from, const fs::path &to)
{
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    // MoveFileExW leaves its error in GetLastError, while reason() reads errno, so the codes are
    // carried over; others become EIO.
    switch (GetLastError()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        errno = EACCES;
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        errno = ENOENT;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        errno = ENOSPC;
        break;
    default:
        errno = EIO;
    }
    return false;
}

#else

int openNew(const fs::path &path)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int processId()
{
    return int(::getpid());
}

// A file replaced keeps its permissions.
void keepMode(int fd, const fs::path &old)
{
    struct stat status {};
    // The mask keeps the permission bits and drops the file type. With no old file, the mode from
    // openNew stays.
    if (::stat(old.c_str(), &status) == 0)
        ::fchmod(fd, status.st_mode & 07777);
}

long writeSome(int fd, const char *data, size_t size)
{
    return long(::write(fd, data, size));
}

bool flushToDisk(int fd)
{
    return ::fsync(fd) == 0;
}

bool closeFile(int fd)
{
    return ::close(fd) == 0;
}

void removeFile(const fs::path &path)
{
    ::unlink(path.c_str());
}

bool putInPlace(const fs::path &from, const fs::path &to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

#endif

} // namespace

AtomicFile::AtomicFile(std::filesystem::path path)
    : path_(std::move(path))
{
    // A name already taken, say left by an earlier process of the same number, moves on to the
    // next: "a.json.tmp-812-0", then "a.json.tmp-812-1". Any other error ends the search at once.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = path_;
        temporary_ += ".tmp-" + std::to_string(processId()) + "-" + std::to_string(attempt);
        fd_ = openNew(temporary_);
        if (fd_ < 0 && errno != EEXIST) {
            error_ = reason(path_);
            return;
        }
    }
    if (fd_ < 0) {
        error_ = reason(path_);
        return;
    }
    keepMode(fd_, path_);
}

AtomicFile::~AtomicFile()
{
    if (fd_ >= 0) {
        // Closed before it is removed, as Windows refuses to delete a file held open this way.
        closeFile(fd_);
        removeFile(temporary_);
    }
}

bool AtomicFile::commit(std::string_view text)
{
    if (fd_ < 0)
        return false;
    for (size_t written = 0; written < text.size();) {
        const long n = writeSome(fd_, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, or the loop would never end. The file stays open here, and
        // the destructor removes it.
        if (n <= 0) {
            error_ = reason(path_);
            return false;
        }
        written += size_t(n);
    }
    const bool synced = flushToDisk(fd_);
    const bool closed = closeFile(fd_);
    // Cleared even when closing failed, so the destructor cannot close a number that may by then
    // belong to another file. A second commit() returns false.
    fd_ = -1;
    if (!synced || !closed) {
        error_ = reason(path_);
        removeFile(temporary_);
        return false;
    }
    if (!putInPlace(temporary_, path_)) {
        // The reason is taken before removeFile, which may change errno.
        error_ = reason(path_);
        removeFile(temporary_);
        return false;
    }
    return true;
}

} // namespace cli
