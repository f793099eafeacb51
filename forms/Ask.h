// What a window's logic asks the user beyond its own controls: a file to
// save or to open, through the platform's own dialogs, a yes or no, and a
// message to acknowledge. Each renderer answers with its toolkit's dialogs;
// the logic's tests answer from a script.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace forms {

// A kind of file the dialogs offer: "Záloha konfigurace (*.json)" and its
// pattern.
struct FileKind {
    std::string_view caption;
    std::string_view pattern; // "*.json"
};

class Ask {
public:
    virtual ~Ask() = default;
    // The path (UTF-8) of a file to write, its name suggested; none when
    // the user cancels. The dialog asks before a file is replaced.
    virtual std::optional<std::string> fileToSave(std::string_view title, const FileKind &kind,
                                                  std::string_view suggested) = 0;
    // The path (UTF-8) of an existing file to read; none when the user cancels.
    virtual std::optional<std::string> fileToOpen(std::string_view title, const FileKind &kind) = 0;
    // True for yes; "no" is the default answer.
    virtual bool yesNo(std::string_view title, std::string_view question) = 0;
    // A message and its OK; `warning` shows it as one.
    virtual void tell(std::string_view title, std::string_view message, bool warning) = 0;
};

} // namespace forms
