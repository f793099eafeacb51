// The user's answers to what a window asks, given in advance, and what was
// asked, in order; and a folder of the test's own for the files chosen.
#pragma once

#include "Ask.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

class ScriptedAsk : public forms::Ask {
public:
    std::optional<std::string> fileToSave(std::string_view title, const forms::FileKind &kind,
                                          std::string_view suggested) override
    {
        asked.push_back("save " + std::string(title) + " " + std::string(kind.pattern) + " " + std::string(suggested));
        return file;
    }
    std::optional<std::string> fileToOpen(std::string_view title, const forms::FileKind &kind) override
    {
        asked.push_back("open " + std::string(title) + " " + std::string(kind.pattern));
        return file;
    }
    bool yesNo(std::string_view, std::string_view question) override
    {
        asked.push_back("? " + std::string(question));
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void tell(std::string_view, std::string_view message, bool warning) override
    {
        asked.push_back((warning ? "! " : "i ") + std::string(message));
        if (onTell)
            onTell();
    }

    std::optional<std::string> file; // none: the user cancels the dialog
    std::deque<bool> answers;        // yes or no, in turn; no once they run out
    std::vector<std::string> asked;
    std::function<void()> onTell; // what the user sees meanwhile
};

// A new folder under the system's temporary one, removed with all it holds.
struct TempFolder {
    TempFolder()
    {
        std::random_device random;
        path = std::filesystem::temp_directory_path() / ("kx-forms-" + std::to_string(random()));
        std::filesystem::create_directories(path);
    }
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    std::string file(const std::string &name) const { return (path / name).string(); }
    static std::string read(const std::string &file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void write(const std::string &file, const std::string &bytes)
    {
        std::ofstream(file, std::ios::binary) << bytes;
    }

    std::filesystem::path path;
};
