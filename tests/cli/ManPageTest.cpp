// The manual pages say what --help says: every option, command and form of
// an argument that the tools' own help names is in their page, with the
// same ranges, and the simulator's page names no option its help lacks.
#include "ToolSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

// The page as a reader sees it, roughly: the words of each line, font
// changes and macros gone; ".TP" items as tag and body.
struct Page {
    std::string text;
    std::map<std::string, std::string> items; // tag -> body
};

std::string plain(std::string text)
{
    static const std::regex fonts(R"(\\f[BIRP])");
    text = std::regex_replace(text, fonts, "");
    for (const auto &[from, to] : std::vector<std::pair<std::string, std::string>>{
             {"\\-", "-"}, {"\\&", ""}, {"\\c", ""}, {"\\(em", "-"}, {"\\e", "\\"}}) {
        for (size_t at; (at = text.find(from)) != std::string::npos;)
            text.replace(at, from.size(), to);
    }
    return text;
}

// The arguments of a macro line, its quotes honoured.
std::vector<std::string> arguments(const std::string &line)
{
    std::vector<std::string> found;
    std::string current;
    bool quoted = false, any = false;
    for (size_t i = line.find(' '); i != std::string::npos && i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any)
                found.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        found.push_back(current);
    return found;
}

Page readPage(const std::filesystem::path &path)
{
    std::istringstream source(readFile(path));
    Page page;
    std::string tag, body;
    bool wantTag = false, inItem = false;
    const auto close = [&] {
        if (inItem)
            page.items[tag] += body;
        inItem = false;
        tag.clear();
        body.clear();
    };
    for (std::string line; std::getline(source, line);) {
        std::string words;
        if (line.starts_with(".")) {
            const std::string macro = line.substr(1, line.find(' ') - 1);
            const auto args = arguments(line);
            if (macro == "TP" || macro == "SH" || macro == "SS" || macro == "PP") {
                close();
                wantTag = macro == "TP";
                continue;
            }
            // Alternating fonts join their arguments, one font apart.
            const bool alternating =
                macro.size() == 2 && macro != "RS" && macro != "RE" && macro != "EX" && macro != "EE" && macro != "TH";
            for (const std::string &arg : args)
                words += (alternating || words.empty() ? "" : " ") + arg;
            if (macro == "RS" || macro == "RE" || macro == "EX" || macro == "EE" || macro == "TH")
                words.clear();
        } else {
            words = line;
        }
        words = plain(words);
        page.text += words + "\n";
        if (wantTag) {
            tag = words;
            wantTag = false;
            inItem = true;
        } else if (inItem) {
            body += words + "\n";
        }
    }
    close();
    return page;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The option names on the help's option lines ("  -a,--address N  ...").
std::set<std::string> optionsOf(const std::string &help)
{
    static const std::regex name(R"((?:^|[ ,])(--?[a-z][a-z0-9-]*))");
    std::set<std::string> found;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  -"))
            continue;
        const std::string names = line.substr(0, line.find("  ", 2));
        for (std::sregex_iterator it(names.begin(), names.end(), name), end; it != end; ++it)
            found.insert((*it)[1]);
    }
    return found;
}

// The item whose tag names `what` (an option or a command).
const std::string *itemFor(const Page &page, const std::string &what)
{
    const std::regex word("(^|[ ,\\[])" + std::regex_replace(what, std::regex(R"([.\-])"), R"(\$&)") + "($|[ ,=\\[])");
    for (const auto &[tag, body] : page.items) {
        if (std::regex_search(tag, word))
            return &body;
    }
    return nullptr;
}

// The form stands in the text as a whole: "a.b.c.d" is not in
// "a.b.c.d/n" alone.
bool namesForm(const std::string &text, const std::string &form)
{
    const auto part = [](char c) { return std::isalnum(uint8_t(c)) || std::strchr("./=:-", c); };
    for (size_t at = text.find(form); at != std::string::npos; at = text.find(form, at + 1)) {
        const size_t end = at + form.size();
        const bool before = at == 0 || !part(text[at - 1]);
        const bool after = end == text.size() || !part(text[end]) ||
                           (text[end] == '.' && (end + 1 == text.size() || !std::isalnum(uint8_t(text[end + 1]))));
        if (before && after)
            return true;
    }
    return false;
}

std::string help(const std::string &program, const std::vector<std::string> &args)
{
    Process process(program, args);
    process.finish(std::chrono::seconds(10));
    return process.out();
}

TEST(ManPages, TheToolsPageSaysWhatItsHelpSays)
{
    const Page page = readPage(std::filesystem::path(KX_SOURCE_DIR) / "packaging/man/kx4860.1");
    const std::string main = help(toolPath(), {"--help"});
    for (const std::string &option : optionsOf(main))
        EXPECT_NE(page.text.find(option), std::string::npos) << option << " is not in kx4860(1)";

    // Each option's ranges, as "0 to 255" or "0-255".
    static const std::regex range(R"((\d+)-(\d+))");
    // Each option's line with the lines its description goes on in.
    std::vector<std::string> entries;
    std::istringstream lines(main);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("  -"))
            entries.push_back(line);
        else if (line.starts_with(std::string(24, ' ')) && !entries.empty())
            entries.back() += " " + line.substr(24);
    }
    for (const std::string &line : entries) {
        if (line.starts_with("  -h") || line.starts_with("  -b"))
            continue; // no range: help, and the baud rates named one by one
        const std::string option = line.substr(2, line.find(' ', 2) - 2);
        const std::string longName = option.substr(option.find("--"));
        const std::string *body = itemFor(page, longName);
        ASSERT_TRUE(body) << longName << " has no item of its own in kx4860(1)";
        for (std::sregex_iterator it(line.begin(), line.end(), range), end; it != end; ++it) {
            const std::string to = (*it)[1].str() + " to " + (*it)[2].str();
            EXPECT_TRUE(body->find(to) != std::string::npos || body->find(it->str()) != std::string::npos)
                << longName << ": kx4860(1) lacks the range " << it->str() << ":\n"
                << *body;
        }
        if (line.find("standard input") != std::string::npos) {
            EXPECT_NE(body->find("standard input"), std::string::npos) << longName;
        }
    }

    // Each command with its options and the forms of its arguments.
    static const std::regex forms(R"([A-Z][A-Z.:/=-]*[A-Z])");
    for (const char *command :
         {"identify", "get", "set", "restart", "backup", "restore", "scan-addresses", "scan-hosts", "discover"}) {
        const std::string *body = itemFor(page, command);
        ASSERT_TRUE(body) << command << " has no item in kx4860(1)";
        const std::string own = help(toolPath(), {command, "--help"});
        for (const std::string &option : optionsOf(own)) {
            if (option != "-h" && option != "--help") {
                EXPECT_NE(body->find(option), std::string::npos) << command << " " << option;
            }
        }
        // The forms in the arguments' lines: FIELD=VALUE, A.B.C.D/N ...
        const size_t from = own.find("Positionals:");
        const std::string positionals =
            from == std::string::npos ? "" : own.substr(from, own.find("\n\n", from) - from);
        std::string item;
        for (const auto &[tag, text] : page.items) {
            if (&text == body)
                item = lower(tag + "\n" + text);
        }
        for (std::sregex_iterator it(positionals.begin(), positionals.end(), forms), end; it != end; ++it) {
            const std::string form = lower(it->str());
            if (form == "file" || form == "change" || form == "range" || form == "field" || form == "required")
                continue; // the argument's own name, and CLI11's word
            EXPECT_TRUE(namesForm(item, form)) << command << ": kx4860(1) lacks " << it->str() << ":\n" << item;
        }
    }
    for (const char *status : {"130", "143"})
        EXPECT_NE(page.text.find(status), std::string::npos) << "exit status " << status;
}

TEST(ManPages, TheSimulatorsPageAndHelpNameTheSameOptions)
{
    const Page page = readPage(std::filesystem::path(KX_SOURCE_DIR) / "packaging/man/kx4860-sim.1");
    const std::set<std::string> fromHelp = optionsOf(help(SIM_PATH, {"--help"}));
    ASSERT_GT(fromHelp.size(), 20u);
    std::set<std::string> fromPage;
    for (const auto &[tag, body] : page.items) {
        const std::set<std::string> named = optionsOf("  " + tag);
        fromPage.insert(named.begin(), named.end());
    }
    EXPECT_EQ(fromPage, fromHelp);
}

} // namespace
