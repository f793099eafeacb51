// QLAN in a program with a Qt application takes its window and event
// processing from the plug-in beside it, QLAN_qt.so, and only from a plug-in
// of its own build found by a full path; without one it works as in a host
// without Qt. Each case loads its own copy of QLAN.so from a folder of its
// own, through the real loader.
#include "../support/LoopbackModule.h"
#include "kx4860/DriverAbi.h"
#include "kx4860/ResultCodes.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

enum class Plugin { Ours, None, NotALibrary, WithoutEntry, OtherBuild };

struct PluginCase {
    const char *name;
    Plugin plugin;
    bool loadedByRelativeName; // and the current folder left as it was then
    bool qtHost;
};

const PluginCase kCases[] = {
    {"ours beside QLAN.so", Plugin::Ours, false, true},
    {"none", Plugin::None, false, false},
    {"a text file by its name", Plugin::NotALibrary, false, false},
    {"a library without its entry point", Plugin::WithoutEntry, false, false},
    {"of another build", Plugin::OtherBuild, false, false},
    {"ours, QLAN.so loaded by a relative name", Plugin::Ours, true, false},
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

class QlanPlugin : public ::testing::TestWithParam<PluginCase> {};

TEST_P(QlanPlugin, DecidesTheWindowAndTheEvents)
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

    LoopbackModule module;
    sim::Faults late;
    late.delayMs = 30;
    module.server.setFaults(late);
    static const char host[] = "127.0.0.1";
    std::array<intptr_t, KX_INIT_BLOCK_SIZE> block{reinterpret_cast<intptr_t>(host), module.server.port(), 1000};
    block[15] = 256; // shown at once, where there is a window
    KxHandle handle = 0;
    ASSERT_EQ(qlanWindows(), 0);
    ASSERT_EQ(init(&handle, block.data()), 0);
    EXPECT_EQ(qlanWindows(), c.qtHost ? 1 : 0) << c.name;

    // A timer due at every pass of the event loop runs during the wait only
    // where the host's events are processed.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(0);
    std::array<int32_t, KX_ARRAY_SIZE> request{1, 102, 0, 0, 62, 62}, response{};
    int32_t status = -1, result = -1;
    EXPECT_EQ(send(handle, request.data(), response.data(), &status, &result), kx4860::kOk);
    ticker.stop();
    EXPECT_EQ(result, kx4860::kOk) << c.name;
    EXPECT_EQ(response[2], 4) << c.name;
    EXPECT_EQ(ticks > 0, c.qtHost) << c.name << ": " << ticks << " ticks";

    EXPECT_EQ(done(&handle), 0);
    EXPECT_EQ(qlanWindows(), 0);
    fs::current_path(before);
    dlclose(qlan);
}

INSTANTIATE_TEST_SUITE_P(Cases, QlanPlugin, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return "Case" + std::to_string(info.index); });

} // namespace
