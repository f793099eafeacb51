// Where a file the tool writes (a backup) goes, and how it gets there so
// that nothing is lost:
// - a regular file, new or old, is replaced whole: written beside it under
//   a temporary name, flushed to the disk and renamed over it, so that a
//   failure at any point leaves what was there;
// - a symbolic link is followed: its target is replaced so, the link stays;
// - a named pipe or a character device (a terminal, NUL on Windows) is
//   written into as it is: no temporary file, no rename;
// - a folder, a read-only file, a block device or a socket is refused.
// Each is decided before the module is asked anything.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace cli {

class OutputFile {
public:
    // What stands in the way of writing `path`, from what is there, without
    // opening anything: empty, or the reason (the path quoted as typed).
    static std::string problem(const std::filesystem::path &path);

    // Opens the way at once (makes the temporary file, or opens the pipe or
    // device); ok() and error() tell.
    explicit OutputFile(std::filesystem::path path);
    // A temporary file that was not put in place goes.
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    bool ok() const { return handle_ != kClosed; }
    const std::string &error() const { return error_; }
    // Writes the text and puts it in place; false, with error(), when any
    // step fails.
    bool commit(std::string_view text);

    // Removes every temporary file not yet put in place: for a program that
    // ends at once, on a second Ctrl+C.
    static void removeUnfinished();

private:
    static constexpr intptr_t kClosed = -1;

    // Closes, removes the temporary file; false.
    bool fail(const std::string &reason);

    std::filesystem::path path_;      // as given
    std::filesystem::path temporary_; // empty when written directly
    std::filesystem::path target_;    // what the temporary file replaces
    intptr_t handle_ = kClosed;       // a file descriptor, or a Windows HANDLE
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

} // namespace cli
