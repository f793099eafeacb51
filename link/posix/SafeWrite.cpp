/*
 * Writes a regular file so that its old content stays in place until the new content is complete.
 * The constructor turns down bad targets through problem, resolves links and opens a temporary
 * file; writeAll fills it, and putInPlace flushes it and renames it over the target. Pipes,
 * character devices and standard error get no temporary file and take the text directly, so an
 * empty temporary_ marks that case in the later steps. Until the rename, fail and the destructor
 * delete what was written.
 */
#include "SafeWrite.h"

#include "Printable.h"
#include "TextFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path &path)
{
    return quotedPath(utf8Path(path));
}

// The default code is read at the call, so errno must still be the failed call's own; a caller
// with work in between passes a saved code.
std::string withReason(const fs::path &path, int code = errno)
{
    return quoted(path) + ": " + std::strerror(code);
}

// Where a chain of symbolic links ends, followed also where its last link
// names nothing yet; none for a loop.
std::optional<fs::path> endOfLinks(fs::path path)
{
    // Forty steps bound the walk, so a link that leads back to itself ends with ELOOP instead of
    // running for ever.
    for (int link = 0; link < 40; ++link) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        std::error_code code;
        const fs::path next = fs::read_symlink(path, code);
        if (code)
            return path;
        // A relative link counts from the folder that holds it: /a/b/link naming ../c becomes
        // /a/b/../c.
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    errno = ELOOP;
    return std::nullopt;
}

// Not writable for anyone, or not for us (with the effective user's rights,
// as the settings' place is chosen); root may write anything, but a file
// its owner made read-only is not meant to be replaced either.
bool readOnly(const fs::path &path, const struct stat &status)
{
    return (status.st_mode & 0222) == 0 || ::euidaccess(path.c_str(), W_OK) != 0;
}

bool writtenDirectly(const struct stat &status)
{
    return S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode);
}

// The rename is on the disk only when its folder is.
void syncFolder(const fs::path &folder)
{
    // A target given as a bare name has an empty parent, which stands for the current folder.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::string SafeWrite::problem(const fs::path &path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return quoted(path) + " is a folder";
        if (S_ISREG(status.st_mode))
            return readOnly(path, status) ? quoted(path) + " is read-only" : std::string();
        if (writtenDirectly(status))
            return {};
        if (S_ISBLK(status.st_mode))
            return quoted(path) + " is a disk (a block device), not a file";
        return quoted(path) + " is a socket, not a file";
    }
    if (errno != ENOENT)
        return withReason(path);
    // Nothing there yet, maybe at the end of a link.
    const auto end = endOfLinks(path);
    // errno is ELOOP here, set by endOfLinks for withReason to pick up.
    if (!end)
        return withReason(path);
    std::error_code code;
    const fs::path folder = fs::absolute(*end, code).parent_path();
    if (!fs::is_directory(folder, code))
        return "folder " + quoted(folder) + " does not exist";
    return {};
}

SafeWrite::SafeWrite(StandardError)
    : path_("-")
    , handle_(STDERR_FILENO)
    , borrowed_(true)
{
}

SafeWrite::SafeWrite(fs::path path)
    : path_(std::move(path))
{
    if (std::string reason = problem(path_); !reason.empty()) {
        error_ = reason;
        return;
    }
    struct stat status {};
    const bool exists = ::stat(path_.c_str(), &status) == 0;
    if (exists && writtenDirectly(status)) {
        // A pipe nobody reads would keep the open waiting, and what it took
        // would be lost: refused instead.
        const bool pipe = S_ISFIFO(status.st_mode);
        // O_NONBLOCK makes opening a pipe without a reader fail at once with ENXIO. It is taken
        // off again below, so that a full pipe makes writeAll wait rather than fail with EAGAIN.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (pipe ? O_NONBLOCK : 0));
        if (fd < 0) {
            error_ =
                pipe && errno == ENXIO ? quoted(path_) + ": a named pipe that no program reads" : withReason(path_);
            return;
        }
        if (pipe)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        handle_ = fd;
        return;
    }
    // The file itself, through any links: they stay, it is replaced.
    if (exists) {
        char *real = ::realpath(path_.c_str(), nullptr);
        target_ = real ? fs::path(real) : path_;
        std::free(real);
    } else {
        target_ = endOfLinks(path_).value_or(path_);
    }
    const fs::path folder = target_.parent_path();
    // A result of -1 means no limit or a failure; NAME_MAX then serves instead.
    const long nameMax = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    int openError = 0;
    // O_EXCL refuses a name that exists, even as a link; EEXIST moves on to the next attempt
    // number, while another error ends the loop.
    for (int attempt = 0; attempt < 100 && handle_ == kClosed; ++attempt) {
        temporary_ = temporaryFor(target_, unsigned(::getpid()), attempt, nameMax > 0 ? size_t(nameMax) : NAME_MAX);
        const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        openError = errno;
        if (fd < 0 && openError != EEXIST)
            break;
        handle_ = fd;
    }
    if (handle_ == kClosed) {
        folderLocked_ = openError == EACCES || openError == EPERM;
        error_ = withReason(path_, openError);
        temporary_.clear();
        return;
    }
    keepUnfinished(temporary_, true);
    // fchmod ignores the umask: a 0664 file replaced under umask 022 would otherwise come out as
    // 0644.
    if (exists) // a file replaced keeps its permissions
        ::fchmod(int(handle_), status.st_mode & 07777);
}

SafeWrite::~SafeWrite()
{
    if (handle_ != kClosed && !borrowed_)
        ::close(int(handle_));
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        keepUnfinished(temporary_, false);
    }
}

// The caller builds the reason before the close and unlink here can change errno. Clearing handle_
// and temporary_ leaves the destructor nothing to release a second time.
bool SafeWrite::fail(const std::string &reason)
{
    error_ = reason;
    if (handle_ != kClosed && !borrowed_)
        ::close(int(handle_));
    handle_ = kClosed;
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        keepUnfinished(temporary_, false);
        temporary_.clear();
    }
    return false;
}

bool SafeWrite::writeAll(std::string_view text)
{
    const int fd = int(handle_);
    // write may take only a part: of 10 bytes with 4 taken, the next call starts at byte 4 with 6
    // left.
    for (size_t written = 0; written < text.size();) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing sets no errno, so EIO gives reasonNow something to
            // report.
            errno = n == 0 ? EIO : errno;
            return false;
        }
        written += size_t(n);
    }
    return true;
}

// With keep, the descriptor stays open across the rename and still refers to the same file, now
// under the target's name. A later call then finds temporary_ empty and has only the close left to
// do.
bool SafeWrite::putInPlace(bool keep)
{
    const int fd = int(handle_);
    if (temporary_.empty()) {
        if (keep)
            return true;
        // Cleared before the close, so that fail does not close the same number again.
        handle_ = kClosed;
        if (::close(fd) != 0)
            return fail(withReason(path_));
        return true;
    }
    // The data must be on the disk before the rename, or a crash could leave the target's name on
    // a partial file.
    if (::fsync(fd) != 0)
        return fail(withReason(path_));
    if (!keep) {
        handle_ = kClosed;
        if (::close(fd) != 0)
            return fail(withReason(path_));
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        return fail(withReason(path_));
    keepUnfinished(temporary_, false);
    temporary_.clear();
    syncFolder(target_.parent_path());
    return true;
}

std::string SafeWrite::reasonNow() const
{
    return withReason(path_);
}

} // namespace kx
