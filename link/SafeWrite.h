// Writing a file safely: where a file the program writes (a backup, the
// settings, a trace) goes, and how it gets there so that nothing is lost:
// - a regular file, new or old, is replaced whole: written beside it under
//   a temporary name, flushed to the disk and renamed over it, so that a
//   failure at any point (a full disk, a file size limit, a failed flush,
//   close or rename) leaves what was there;
// - a symbolic link is followed: its target is replaced so, the link stays;
// - a named pipe with a reader or a character device (a terminal, NUL on
//   Windows) is written into as it is: no temporary file, no rename;
// - a folder, a read-only file, a block device, a socket or a named pipe
//   that no program reads is refused.
// Each is decided when the object is made, before the caller asks a module
// anything: the backups of the tool and the windows, the settings file and
// the trace all come through here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kx {

class SafeWrite {
public:
    // What stands in the way of writing `path`, from what is there, without
    // opening anything: empty, or the reason (the path quoted as typed).
    static std::string problem(const std::filesystem::path &path);

    // Opens the way at once (makes the temporary file, or opens the pipe or
    // device); ok() and error() tell.
    explicit SafeWrite(std::filesystem::path path);
    // Standard error, written into as it is (a trace to "-").
    struct StandardError {};
    explicit SafeWrite(StandardError);
    // A temporary file that was not put in place goes.
    ~SafeWrite();
    SafeWrite(const SafeWrite &) = delete;
    SafeWrite &operator=(const SafeWrite &) = delete;

    bool ok() const { return handle_ != kClosed; }
    const std::string &error() const { return error_; }
    // Writes the text and puts it in place; false, with error(), when any
    // step fails, and the old file is still there.
    bool commit(std::string_view text);
    // For a file written as it goes (a trace): `first` is put in place as
    // commit() puts a whole file, and the file stays open for append().
    bool commitAndKeep(std::string_view first);
    // More at the end of a file kept open; false, with error(), when it
    // cannot be written.
    bool append(std::string_view text);
    // The temporary file could not be made for want of rights in the
    // folder: the file itself may still take its new text in place.
    bool folderLocked() const { return folderLocked_; }

    // Removes every temporary file not yet put in place: for a program that
    // ends at once, on a second Ctrl+C.
    static void removeUnfinished();

private:
    static constexpr intptr_t kClosed = -1;

    // Writes all of the text into the open handle.
    bool writeAll(std::string_view text);
    // Flushes, closes unless `keep`, renames the temporary file over the
    // target; false, with error().
    bool putInPlace(bool keep);
    // The path quoted and the system's reason for the last failure.
    std::string reasonNow() const;
    // Closes, removes the temporary file; false.
    bool fail(const std::string &reason);

    std::filesystem::path path_;      // as given
    std::filesystem::path temporary_; // empty when written directly
    std::filesystem::path target_;    // what the temporary file replaces
    intptr_t handle_ = kClosed;       // a file descriptor, or a Windows HANDLE
    bool borrowed_ = false;           // standard error: never closed here
    bool console_ = false;            // a Windows console, written as UTF-16
    bool folderLocked_ = false;
    std::string error_;
};

// The temporary file's name for `target` in its folder: "NAME.tmp-PID-N",
// or where that would be longer than the folder takes (`nameMax`, in the
// platform's units) a short one of its own, so that whatever name fits, its
// temporary fits too.
std::filesystem::path temporaryFor(const std::filesystem::path &target, unsigned pid, int attempt, size_t nameMax);

// For the platform parts: a temporary file that exists (`exists`) or no
// longer does, for removeUnfinished().
void keepUnfinished(const std::filesystem::path &path, bool exists);

} // namespace kx
