// QLAN in a program with a Qt application takes its window and event
// processing from the plug-in beside it, QLAN_qt.so, and only from a plug-in
// of its own build found by a full path. Without one there is no window, but
// the program's events still run during a wait, through the Qt it has
// mapped, and standard error says once what is missing. Each case loads its
// own copy of QLAN.so from a folder of its own, through the real loader.
#include "../support/LoopbackModule.h"
#include "kx4860/DriverAbi.h"
#include "kx4860/ResultCodes.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

enum class Plugin { Ours, None, NotALibrary, WithoutEntry, OtherBuild };

struct PluginCase {
    const char *name;
    Plugin plugin;
    bool loadedByRelativeName; // and the current folder left as it was then
    bool window;
    const char *said; // what standard error's one line says is missing; null: nothing said
};

const PluginCase kCases[] = {
    {"ours beside QLAN.so", Plugin::Ours, false, true, nullptr},
    {"none", Plugin::None, false, false, "/drivers/QLAN_qt.so is missing"},
    {"a text file by its name", Plugin::NotALibrary, false, false, "/drivers/QLAN_qt.so does not load: "},
    {"a library without its entry point", Plugin::WithoutEntry, false, false,
     "/drivers/QLAN_qt.so is not QLAN's Qt part"},
    {"of another build", Plugin::OtherBuild, false, false, "/drivers/QLAN_qt.so is of another build than QLAN.so"},
    {"ours, QLAN.so loaded by a relative name", Plugin::Ours, true, false,
     "QLAN_qt.so is not looked for: QLAN.so was loaded by the relative name ./drivers/QLAN.so"},
};

class TempFolder {
public:
    TempFolder()
    {
        std::string name = (fs::temp_directory_path() / "qlan-plugin-XXXXXX").string();
        if (!mkdtemp(name.data()))
            throw fs::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
        path_ = name;
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path &path() const { return path_; }

private:
    fs::path path_;
};

// The visible diagnostics windows of QLAN.
int qlanWindows()
{
    int count = 0;
    for (const QWidget *window : QApplication::topLevelWidgets())
        count += window->isVisible() && window->windowTitle() == QStringLiteral(" QLAN");
    return count;
}

// Standard error into a file of the folder while it lives.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(const fs::path &file)
        : file_(file)
    {
        std::fflush(stderr);
        saved_ = dup(2);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~StandardErrorCapture() { restore(); }
    // What was written, standard error given back.
    std::string text()
    {
        restore();
        std::ifstream in(file_);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    fs::path file_;
    int saved_ = -1;
};

// Paints counted: a repaint asked for happens only where events are processed.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

size_t occurrences(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class QlanPlugin : public ::testing::TestWithParam<PluginCase> {};

TEST_P(QlanPlugin, DecidesTheWindowAndTheEventsGoOn)
{
    const PluginCase &c = GetParam();
    TempFolder folder;
    const fs::path driverDir = folder.path() / "drivers";
    fs::create_directory(driverDir);
    fs::copy_file(QLAN_PATH, driverDir / "QLAN.so");
    const fs::path plugin = driverDir / "QLAN_qt.so";
    switch (c.plugin) {
    case Plugin::Ours:
        fs::copy_file(QLAN_QT_PATH, plugin);
        break;
    case Plugin::None:
        break;
    case Plugin::NotALibrary:
        std::ofstream(plugin) << "not a library\n";
        break;
    case Plugin::WithoutEntry:
        fs::copy_file(OTHER_LIBRARY_PATH, plugin);
        break;
    case Plugin::OtherBuild:
        fs::copy_file(OTHER_BUILD_PLUGIN_PATH, plugin);
        break;
    }

    const fs::path before = fs::current_path();
    if (c.loadedByRelativeName)
        fs::current_path(folder.path());
    void *qlan = dlopen(c.loadedByRelativeName ? "./drivers/QLAN.so" : (driverDir / "QLAN.so").c_str(), RTLD_NOW);
    ASSERT_NE(qlan, nullptr) << dlerror();
    auto init = reinterpret_cast<KxInitBlockFn>(dlsym(qlan, "QLAN_Init"));
    auto send = reinterpret_cast<KxSendFn>(dlsym(qlan, "QLAN_Send"));
    auto done = reinterpret_cast<KxDoneFn>(dlsym(qlan, "QLAN_Done"));
    ASSERT_TRUE(init && send && done);

    // A reply slow enough for a frozen program to show.
    LoopbackModule module;
    sim::Faults late;
    late.delayMs = 150;
    module.server.setFaults(late);
    static const char host[] = "127.0.0.1";
    std::array<intptr_t, KX_INIT_BLOCK_SIZE> block{reinterpret_cast<intptr_t>(host), module.server.port(), 1000};
    block[15] = 256; // shown at once, where there is a window
    PaintCounter program;
    program.resize(80, 40);
    program.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(qlanWindows(), 0);

    StandardErrorCapture errors(folder.path() / "stderr.txt");
    // Two instances, one after the other: the second is not said again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(std::string(c.name) + ", instance " + std::to_string(round + 1));
        KxHandle handle = 0;
        ASSERT_EQ(init(&handle, block.data()), 0);
        EXPECT_EQ(qlanWindows(), c.window ? 1 : 0);

        // A timer due at every pass of the event loop and a repaint asked
        // for: both run during the wait only where the host's events are
        // processed.
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(0);
        const int paints = program.paints;
        program.update();
        std::array<int32_t, KX_ARRAY_SIZE> request{1, 102, 0, 0, 62, 62}, response{};
        int32_t status = -1, result = -1;
        EXPECT_EQ(send(handle, request.data(), response.data(), &status, &result), kx4860::kOk);
        ticker.stop();
        EXPECT_EQ(result, kx4860::kOk);
        EXPECT_EQ(response[2], 4);
        EXPECT_GT(ticks, 0) << "the timer ran during the wait";
        EXPECT_GT(program.paints, paints) << "the program's window was repainted during the wait";

        EXPECT_EQ(done(&handle), 0);
        EXPECT_EQ(qlanWindows(), 0);
    }
    const std::string said = errors.text();
    if (c.said) {
        EXPECT_EQ(occurrences(said, "\n"), 1u) << said;
        EXPECT_EQ(said.rfind("QLAN: ", 0), 0u) << said;
        EXPECT_EQ(occurrences(said, c.said), 1u) << said;
        EXPECT_NE(said.find("no diagnostics window, the program's windows go on through its Qt\n"), std::string::npos)
            << said;
    } else {
        EXPECT_EQ(said, "");
    }
    fs::current_path(before);
    dlclose(qlan);
}

INSTANTIATE_TEST_SUITE_P(Cases, QlanPlugin, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return "Case" + std::to_string(info.index); });

} // namespace
