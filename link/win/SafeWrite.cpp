/*
 * Writes a file through a temporary one that is flushed and then moved over the target, using
 * Win32 handles. The constructor asks look what is at the path and picks the route: devices and
 * pipes are opened and written directly, while a disk file or a new name gets a temporary file.
 * writeAll adds text, and putInPlace makes the result final. An empty temporary_ means there is
 * nothing to move; while it is set, fail and the destructor delete that file.
 */
#include "SafeWrite.h"

#include "Printable.h"
#include "SystemError.h"
#include "TextFile.h"
#include "Utf16.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <process.h>

namespace kx {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path &path)
{
    return quotedPath(utf8Path(path));
}

// The default code is read at the call, so no other system call may come between the failure and
// this one.
std::string withReason(const fs::path &path, DWORD code = GetLastError())
{
    return quoted(path) + ": " + systemErrorText(code);
}

// What is at the path, if anything: opened without any access, so that no
// file, pipe or device notices; a folder needs backup semantics to open.
struct Found {
    // Set whenever the open succeeded, whatever the type.
    bool exists = false;
    DWORD type = FILE_TYPE_UNKNOWN;
    // Stays 0 for devices and pipes, so the folder and read-only tests in problem pass them by.
    DWORD attributes = 0;
    fs::path finalPath; // through any links, for a file on a disk
    // Why the open failed; problem uses it to tell a missing file from one that cannot be reached.
    DWORD error = 0;
};

Found look(const fs::path &path)
{
    Found found;
    const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        found.error = GetLastError();
        return found;
    }
    found.exists = true;
    found.type = GetFileType(handle);
    BY_HANDLE_FILE_INFORMATION information{};
    if (found.type == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &information))
        found.attributes = information.dwFileAttributes;
    wchar_t final[MAX_PATH * 4];
    const DWORD length = found.type == FILE_TYPE_DISK
                             ? GetFinalPathNameByHandleW(handle, final, DWORD(std::size(final)), FILE_NAME_NORMALIZED)
                             : 0;
    // When the buffer is too small, the call returns the size it needs instead of the length
    // written. finalPath then stays empty and the constructor falls back to the path as given.
    if (length > 0 && length < std::size(final))
        found.finalPath = fs::path(std::wstring(final, length));
    CloseHandle(handle);
    return found;
}

bool writtenDirectly(const Found &found)
{
    return found.type == FILE_TYPE_CHAR || found.type == FILE_TYPE_PIPE;
}

// The longest name of one folder entry, in UTF-16 units.
constexpr size_t kNameMax = 255;

HANDLE handleOf(intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

std::string SafeWrite::problem(const fs::path &path)
{
    const Found found = look(path);
    if (found.exists) {
        if (found.attributes & FILE_ATTRIBUTE_DIRECTORY)
            return quoted(path) + " is a folder";
        if (found.attributes & FILE_ATTRIBUTE_READONLY)
            return quoted(path) + " is read-only";
        return {};
    }
    // These two errors mean only that nothing is there yet; the folder check below tells a new
    // file from a missing folder.
    if (found.error != ERROR_FILE_NOT_FOUND && found.error != ERROR_PATH_NOT_FOUND)
        return withReason(path, found.error);
    std::error_code code;
    // Made absolute first, because a bare name has no parent folder to check.
    const fs::path folder = fs::absolute(path, code).parent_path();
    if (!fs::is_directory(folder, code))
        return "folder " + quoted(folder) + " does not exist";
    return {};
}

SafeWrite::SafeWrite(fs::path path)
    : path_(std::move(path))
{
    if (std::string reason = problem(path_); !reason.empty()) {
        error_ = reason;
        return;
    }
    const Found found = look(path_);
    if (found.exists && writtenDirectly(found)) {
        // NUL, CON, a named pipe: written into, never replaced.
        const HANDLE handle = CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            error_ = withReason(path_);
            return;
        }
        handle_ = reinterpret_cast<intptr_t>(handle);
        return;
    }
    // The file itself, through any links: they stay, it is replaced.
    target_ = found.exists && !found.finalPath.empty() ? found.finalPath : path_;
    DWORD openError = 0;
    // CREATE_NEW refuses a name that is taken, so each such clash moves on to the next attempt
    // number; another error ends the loop.
    for (int attempt = 0; attempt < 100 && handle_ == kClosed; ++attempt) {
        temporary_ = temporaryFor(target_, unsigned(::_getpid()), attempt, kNameMax);
        // DELETE too: a file kept open (a trace) is renamed into place.
        const HANDLE handle = CreateFileW(temporary_.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            openError = GetLastError();
            if (openError != ERROR_FILE_EXISTS)
                break;
            continue;
        }
        handle_ = reinterpret_cast<intptr_t>(handle);
    }
    if (handle_ == kClosed) {
        // Tells a folder that denies new files apart from other failures, such as a full disk.
        folderLocked_ = openError == ERROR_ACCESS_DENIED;
        error_ = withReason(path_, openError);
        temporary_.clear();
        return;
    }
    // Each later step that deletes or moves the temporary file pairs this with a call passing
    // false.
    keepUnfinished(temporary_, true);
}

SafeWrite::SafeWrite(StandardError)
    : path_("-")
    , borrowed_(true)
{
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    // A program started without a console or redirection may have no such handle; the object then
    // holds only an error.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        error_ = "no standard error";
        return;
    }
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a real console, so output redirected to a file or pipe
    // keeps its bytes unchanged in writeAll.
    console_ = GetConsoleMode(handle, &mode) != 0;
    handle_ = reinterpret_cast<intptr_t>(handle);
}

SafeWrite::~SafeWrite()
{
    if (handle_ != kClosed && !borrowed_)
        CloseHandle(handleOf(handle_));
    // Deleted after the handle is closed, since Windows keeps a file until its last handle goes.
    if (!temporary_.empty()) {
        DeleteFileW(temporary_.c_str());
        keepUnfinished(temporary_, false);
    }
}

// The reason arrives as finished text, so the calls here may change the last error freely. With
// handle_ and temporary_ cleared, the destructor has nothing left to undo.
bool SafeWrite::fail(const std::string &reason)
{
    error_ = reason;
    if (handle_ != kClosed && !borrowed_)
        CloseHandle(handleOf(handle_));
    handle_ = kClosed;
    if (!temporary_.empty()) {
        DeleteFileW(temporary_.c_str());
        keepUnfinished(temporary_, false);
        temporary_.clear();
    }
    return false;
}

bool SafeWrite::writeAll(std::string_view text)
{
    const HANDLE handle = handleOf(handle_);
    if (console_) {
        // A console shows UTF-16 whatever its code page.
        const std::wstring wide = win::wide(text);
        DWORD written = 0;
        // Empty text succeeds without a call; text that is not empty but converts to nothing
        // counts as a failure.
        return text.empty() ||
               (!wide.empty() && WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr));
    }
    for (size_t done = 0; done < text.size();) {
        DWORD written = 0;
        // WriteFile takes a 32-bit length, so long text goes in pieces of at most 1 GiB: 2.5 GiB
        // takes at least three calls.
        const DWORD piece = DWORD(std::min<size_t>(text.size() - done, 1u << 30));
        if (!WriteFile(handle, text.data() + done, piece, &written, nullptr))
            return false;
        if (written == 0) {
            // The call itself succeeded and left no error, so one is set for reasonNow to report.
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += written;
    }
    return true;
}

// With keep, the file is moved while its handle stays open, and text written later lands in the
// file under its final name. The next call finds temporary_ empty and, without keep, just closes
// the handle.
bool SafeWrite::putInPlace(bool keep)
{
    const HANDLE handle = handleOf(handle_);
    if (temporary_.empty()) {
        if (keep)
            return true;
        handle_ = kClosed;
        if (!CloseHandle(handle))
            return fail(withReason(path_));
        return true;
    }
    // Flushed before the move, so that the target's name does not come to stand for data not yet
    // on the disk.
    if (!FlushFileBuffers(handle))
        return fail(withReason(path_));
    if (!keep) {
        // Forgotten before the close, or fail would close the same handle twice.
        handle_ = kClosed;
        if (!CloseHandle(handle))
            return fail(withReason(path_));
    }
    if (!MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail(withReason(path_));
    keepUnfinished(temporary_, false);
    // The name no longer belongs to this object, so the destructor must not try to delete it.
    temporary_.clear();
    return true;
}

// Meant for right after a failed writeAll, while the last error is still that of the write.
std::string SafeWrite::reasonNow() const
{
    return withReason(path_);
}

} // namespace kx
