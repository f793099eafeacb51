// A file replaced whole: written beside its place under another name and
// renamed over it, so that a failure at any point leaves what was there.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace cli {

class AtomicFile {
public:
    // Makes the temporary file at once, so that a file that cannot be
    // written is known before any work; ok() and error() tell.
    explicit AtomicFile(std::filesystem::path path);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    bool ok() const { return fd_ >= 0; }
    const std::string &error() const { return error_; }
    // Writes the text, flushes it to the disk and puts the file in place;
    // false, with error(), when any step fails.
    bool commit(std::string_view text);

private:
    std::filesystem::path path_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    std::string error_;
};

} // namespace cli
