// The README and the pages of docs/ hold together: every relative link and
// picture reaches its file, every #anchor a heading of its page, every page
// is linked from the README, and every kx4860 command and option they show
// is one that kx4860 --help (or the command's own --help) names. Nothing
// here counts pages, sections or lines, so the pages may grow.
#include "../support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const fs::path kSource = KX_SOURCE_DIR;

std::string readText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A Markdown page as far as links and commands go: its headings' anchors,
// the prose with its code spans blanked, the code spans and the lines of
// fenced blocks.
struct Page {
    fs::path path;
    std::set<std::string> anchors;
    std::string prose;
    std::vector<std::string> code;
};

// U+00C0..U+024F: the Latin letters with accents, Czech's among them.
bool latinLetter(char32_t c)
{
    return c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7;
}

char32_t lowerLatin(char32_t c)
{
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    // Latin Extended-A pairs its capitals with the small letter after them:
    // on even code points, but on odd ones in U+0139..U+0148 and U+0179..U+017E.
    const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c >= 0x100 && c <= 0x17F && c != 0x138 && c != 0x149 && ((c % 2 == 1) == oddCapitals))
        return c + 1;
    return c;
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    }
}

// The anchor a heading gets where the pages are read (GitHub's rule):
// lower case, letters, digits, '-' and '_' kept, spaces to '-', the rest
// dropped.
std::string anchorOf(const std::string &heading)
{
    std::string anchor;
    for (size_t i = 0; i < heading.size(); ++i) {
        const unsigned char byte = heading[i];
        if (byte < 0x80) {
            if (std::isalnum(byte) || byte == '-' || byte == '_')
                anchor += char(std::tolower(byte));
            else if (byte == ' ')
                anchor += '-';
            continue;
        }
        char32_t c = 0;
        size_t length = 1;
        if ((byte & 0xE0) == 0xC0 && i + 1 < heading.size()) {
            c = char32_t(byte & 0x1F) << 6 | (heading[i + 1] & 0x3F);
            length = 2;
        } else {
            length = (byte & 0xF0) == 0xE0 ? 3 : (byte & 0xF8) == 0xF0 ? 4 : 1;
        }
        if (latinLetter(c))
            appendUtf8(anchor, lowerLatin(c));
        i += length - 1;
    }
    return anchor;
}

Page readPage(const fs::path &path)
{
    Page page{path, {}, {}, {}};
    std::istringstream lines(readText(path));
    std::map<std::string, int> seen;
    bool fenced = false;
    std::string prose;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && line.compare(first, 3, "```") == 0) {
            fenced = !fenced;
            prose += '\n';
            continue;
        }
        if (fenced) {
            page.code.push_back(line);
            prose += '\n';
            continue;
        }
        static const std::regex heading(R"(^#{1,6} +(.*?) *#*$)");
        if (std::smatch m; std::regex_match(line, m, heading)) {
            const std::string anchor = anchorOf(m[1]);
            const int times = seen[anchor]++;
            page.anchors.insert(times == 0 ? anchor : anchor + "-" + std::to_string(times));
        }
        prose += line + '\n';
    }
    // Code spans, which may run over a line end, leave blanks in the prose.
    for (size_t open = prose.find('`'); open != std::string::npos; open = prose.find('`', open + 1)) {
        const size_t close = prose.find('`', open + 1);
        if (close == std::string::npos)
            break;
        page.code.push_back(prose.substr(open + 1, close - open - 1));
        std::replace_if(
            prose.begin() + long(open), prose.begin() + long(close) + 1, [](char c) { return c != '\n'; }, ' ');
        open = close;
    }
    page.prose = prose;
    return page;
}

// Every link's and picture's target: "](" up to ")".
std::vector<std::string> linksOf(const Page &page)
{
    std::vector<std::string> links;
    for (size_t at = page.prose.find("]("); at != std::string::npos; at = page.prose.find("](", at + 2)) {
        const size_t end = page.prose.find(')', at + 2);
        if (end != std::string::npos)
            links.push_back(page.prose.substr(at + 2, end - at - 2));
    }
    return links;
}

// What is wrong with the links of `pages`, one line a fault.
std::vector<std::string> linkFaults(const std::vector<Page> &pages)
{
    std::map<fs::path, const Page *> byPath;
    for (const Page &page : pages)
        byPath[fs::weakly_canonical(page.path)] = &page;
    std::vector<std::string> faults;
    for (const Page &page : pages) {
        for (const std::string &link : linksOf(page)) {
            if (std::regex_search(link, std::regex("^[a-z]+:")))
                continue; // a web address: not ours to check here
            const size_t hash = link.find('#');
            const std::string file = link.substr(0, hash);
            const std::string anchor = hash == std::string::npos ? "" : link.substr(hash + 1);
            const fs::path target = file.empty() ? page.path : page.path.parent_path() / file;
            const std::string where = page.path.filename().string() + ": " + link;
            if (link.find_first_of(" \t\n") != std::string::npos || !fs::exists(target)) {
                faults.push_back(where + ": no such file");
                continue;
            }
            if (anchor.empty())
                continue;
            const auto found = byPath.find(fs::weakly_canonical(target));
            if (found == byPath.end())
                faults.push_back(where + ": an anchor into a file that is not one of the pages");
            else if (!found->second->anchors.contains(anchor))
                faults.push_back(where + ": no heading has this anchor");
        }
    }
    return faults;
}

// What kx4860's help names: its commands, and the options of each with
// whether they take a value ("" is the tool's own, before any command).
struct ToolHelp {
    std::set<std::string> commands;
    std::map<std::string, std::map<std::string, bool>> options;
};

std::string helpText(const std::vector<std::string> &args)
{
    Process process(KX_TOOL, args);
    const auto code = process.finish(std::chrono::seconds(20));
    EXPECT_EQ(code, 0) << "kx4860 --help: " << process.err();
    return process.out();
}

// Option lines of CLI11's help: "  -a,--address N   ...", "  --json   ...".
std::map<std::string, bool> optionsIn(const std::string &help)
{
    static const std::regex line(R"(^  ((?:-[A-Za-z],)?(?:--?[a-z][a-z0-9-]*))( [A-Z][A-Z.:/=-]*)?(  |$))");
    std::map<std::string, bool> options;
    std::istringstream lines(help);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (!std::regex_search(text, m, line))
            continue;
        std::istringstream names(std::regex_replace(m[1].str(), std::regex(","), " "));
        for (std::string name; names >> name;)
            options[name] = m[2].matched;
    }
    return options;
}

ToolHelp readHelp()
{
    ToolHelp help;
    const std::string main = helpText({"--help"});
    help.options[""] = optionsIn(main);
    const size_t from = main.find("\nCommands:\n");
    std::istringstream lines(from == std::string::npos ? "" : main.substr(from + 11));
    static const std::regex command(R"(^  ([a-z][a-z-]*)  )");
    for (std::string text; std::getline(lines, text) && !text.empty();) {
        if (std::smatch m; std::regex_search(text, m, command))
            help.commands.insert(m[1]);
    }
    for (const std::string &name : help.commands)
        help.options[name] = optionsIn(helpText({name, "--help"}));
    return help;
}

const ToolHelp &toolHelp()
{
    static const ToolHelp help = readHelp();
    return help;
}

bool takesValue(const ToolHelp &help, const std::string &command, const std::string &option)
{
    for (const std::string &scope : {std::string(), command}) {
        const auto options = help.options.find(scope);
        if (options == help.options.end())
            continue;
        if (const auto found = options->second.find(option); found != options->second.end())
            return found->second;
    }
    return false;
}

// Whether `option` is the tool's or `command`'s; any command's when the
// command is a placeholder ("COMMAND") or not named yet.
bool knows(const ToolHelp &help, const std::string &command, const std::string &option)
{
    for (const auto &[scope, options] : help.options) {
        const bool inScope = scope.empty() || scope == command || !help.commands.contains(command);
        if (inScope && options.contains(option))
            return true;
    }
    return false;
}

struct Shown {
    std::vector<std::string> faults;
    int commandLines = 0;
};

// One run of the tool as a line of a page shows it, from the word after
// "kx4860" to the end of the command: a pipe, a comment, a redirection.
void checkRun(const ToolHelp &help, const std::string &rest, const std::string &where, Shown &shown)
{
    std::istringstream words(rest);
    std::string command;
    bool any = false;
    for (std::string word; words >> word;) {
        if (word == "|" || word == "#" || word == "&&" || word == ";" || word.starts_with(">") ||
            word.starts_with("2>") || word.starts_with("<") || word.starts_with(")"))
            break;
        any = true;
        if (word.size() > 1 && word[0] == '-') {
            const std::string option = word.substr(0, word.find('='));
            if (!knows(help, command, option))
                shown.faults.push_back(where + ": kx4860's help names no " + option);
            if (command.empty() && word.find('=') == std::string::npos && takesValue(help, command, option))
                words >> word; // its value
            continue;
        }
        if (!command.empty() || word == "-" || word == "...")
            continue;
        command = word;
        // A placeholder in capitals stands for any command.
        if (!help.commands.contains(word) && !std::regex_match(word, std::regex("[A-Z]+")))
            shown.faults.push_back(where + ": kx4860's help names no command " + word);
    }
    if (any)
        ++shown.commandLines;
}

// Every run of kx4860 the pages show, in code blocks and code spans, and
// on `optionPages` every code span that starts with an option.
Shown shownFaults(const std::vector<Page> &pages, const std::set<std::string> &optionPages)
{
    const ToolHelp &help = toolHelp();
    static const std::regex run(R"((^|[\s/(])kx4860(\.exe)?\s)");
    Shown shown;
    for (const Page &page : pages) {
        const bool options = optionPages.contains(page.path.filename().string());
        for (const std::string &code : page.code) {
            const std::string where = page.path.filename().string() + ": `" + code + "`";
            // A comment line of a shell or a file shown: no command in it.
            const size_t first = code.find_first_not_of(' ');
            if (first == std::string::npos || code[first] == '#')
                continue;
            for (std::sregex_iterator it(code.begin(), code.end(), run), end; it != end; ++it)
                checkRun(help, code.substr(size_t(it->position() + it->length())), where, shown);
            if (options && code[first] == '-' && code.size() > first + 1 && code[first + 1] != ' ') {
                const std::string option = code.substr(first, code.find_first_of(" =", first) - first);
                if (!knows(help, "", option))
                    shown.faults.push_back(where + ": kx4860's help names no " + option);
            }
        }
    }
    return shown;
}

std::vector<Page> projectPages()
{
    std::vector<Page> pages{readPage(kSource / "README.md")};
    for (const auto &entry : fs::directory_iterator(kSource / "docs")) {
        if (entry.path().extension() == ".md")
            pages.push_back(readPage(entry.path()));
    }
    return pages;
}

std::string lines(const std::vector<std::string> &faults)
{
    std::string text;
    for (const std::string &fault : faults)
        text += "  " + fault + "\n";
    return text;
}

TEST(Docs, LinksAndPicturesReachTheirFilesAndHeadings)
{
    const std::vector<Page> pages = projectPages();
    size_t links = 0;
    for (const Page &page : pages)
        links += linksOf(page).size();
    ASSERT_GT(links, 0u);
    const auto faults = linkFaults(pages);
    EXPECT_TRUE(faults.empty()) << lines(faults);
}

TEST(Docs, TheReadmeLinksEveryPage)
{
    const std::vector<Page> pages = projectPages();
    ASSERT_GT(pages.size(), 1u) << "docs/ holds no page";
    std::set<fs::path> linked;
    for (const std::string &link : linksOf(pages.front()))
        linked.insert(fs::weakly_canonical(kSource / link.substr(0, link.find('#'))));
    for (size_t i = 1; i < pages.size(); ++i) {
        EXPECT_TRUE(linked.contains(fs::weakly_canonical(pages[i].path)))
            << "README.md does not link " << pages[i].path.filename();
    }
}

TEST(Docs, TheCommandsAndOptionsShownAreTheToolsOwn)
{
    const ToolHelp &help = toolHelp();
    ASSERT_TRUE(help.commands.contains("identify")) << "no commands read from kx4860 --help";
    const Shown shown = shownFaults(projectPages(), {"tool.md"});
    EXPECT_GT(shown.commandLines, 0);
    EXPECT_TRUE(shown.faults.empty()) << lines(shown.faults);
}

TEST(Docs, AnchorsAreThoseOfTheHeadings)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Two commands", "two-commands"},
        {"W_KX4860.exe: start, memory and the network dialog's read",
         "w_kx4860exe-start-memory-and-the-network-dialogs-read"},
        {"kx4860, the module from the command line", "kx4860-the-module-from-the-command-line"},
        {"Nástroje → Hledat moduly", "nástroje--hledat-moduly"},
        {"ČÍSLO Řádku Žluté", "číslo-řádku-žluté"},
    };
    for (const auto &[heading, anchor] : cases)
        EXPECT_EQ(anchorOf(heading), anchor) << heading;
}

// Each fault in a page of its own, where the checks must find it.
TEST(Docs, TheChecksFindEachFault)
{
    const fs::path folder = fs::temp_directory_path() / ("kx4860-docs-" + std::to_string(getpid()));
    fs::create_directories(folder / "docs");
    std::ofstream(folder / "docs" / "there.md") << "# There\n\n## Speed of an exchange\n\n## Twice\n\n## Twice\n";
    std::ofstream(folder / "docs" / "picture.png") << "";
    struct Case {
        std::string page;
        std::string fault; // empty: none
    };
    const std::vector<Case> cases = {
        {"[ok](docs/there.md#speed-of-an-exchange) ![ok](docs/picture.png) [web](https://example.org/x)", ""},
        {"[twice](docs/there.md#twice-1)", ""},
        {"[gone](docs/gone.md)", "no such file"},
        {"![gone](docs/gone.png)", "no such file"},
        {"[anchor](docs/there.md#speed)", "no heading has this anchor"},
        {"[here](#nowhere)\n\n# Here\n", "no heading has this anchor"},
        {"[in a fence]\n```\n[x](docs/gone.md)\n```\n", ""},
        {"`[x](docs/gone.md)` in a code span", ""},
        {"[over a line\nend](docs/gone.md)", "no such file"},
        {"```sh\nkx4860 --interface lan --host 127.0.0.1 -a 1 get ip\n```\n", ""},
        {"```sh\nkx4860 restore --dry-run --force b.json | grep ip # a comment --nothing\n```\n", ""},
        {"`kx4860 COMMAND --help`, `kx4860 --trace - get`", ""},
        {"```sh\nkx4860 --interface lan idenfity\n```\n", "no command idenfity"},
        {"```bat\nkx4860.exe identify --hots 127.0.0.1\n```\n", "no --hots"},
        {"`kx4860 identify --dry-run`", "no --dry-run"},
        {"`kx4860 get\n--jsn`", "no --jsn"},
        {"the option `--jobz`", "no --jobz"},
    };
    for (const Case &c : cases) {
        std::ofstream(folder / "tool.md", std::ios::trunc) << c.page;
        const std::vector<Page> pages = {readPage(folder / "tool.md"), readPage(folder / "docs" / "there.md")};
        std::vector<std::string> faults = linkFaults(pages);
        const Shown shown = shownFaults(pages, {"tool.md"});
        faults.insert(faults.end(), shown.faults.begin(), shown.faults.end());
        if (c.fault.empty()) {
            EXPECT_TRUE(faults.empty()) << c.page << "\n" << lines(faults);
        } else {
            ASSERT_EQ(faults.size(), 1u) << c.page << "\n" << lines(faults);
            EXPECT_NE(faults[0].find(c.fault), std::string::npos) << c.page << "\n" << faults[0];
        }
    }
    fs::remove_all(folder);
}

} // namespace
