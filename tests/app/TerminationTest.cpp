// A stop from outside closes the program as its close box does: the
// settings are saved. The program runs as a process from a folder of its
// own; one stop also comes while a dialog is open, in this process.
#include "Termination.h"
#include "../support/Cp1250Bytes.h"
#include "../support/Eventually.h"
#include "../support/LoopbackModule.h"
#include "../support/Process.h"
#include "../support/SettingsFile.h"
#include "../support/Windows.h"
#include "MainWindow.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readFile(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// True once the process has a handler for the signal (its SigCgt bit), the
// sign that a signal now closes it instead of killing it.
bool catches(pid_t pid, int number, std::chrono::milliseconds within)
{
    return eventually(
        [&] {
            std::ifstream status("/proc/" + std::to_string(pid) + "/status");
            std::string line;
            while (std::getline(status, line)) {
                if (line.starts_with("SigCgt:") && (std::stoull(line.substr(7), nullptr, 16) >> (number - 1)) & 1)
                    return true;
            }
            return false;
        },
        within);
}

// A copy of the program in a folder of its own, removed afterwards.
class ProgramCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kx-program-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        fs::copy_file(KX_PROGRAM, folder / "W_KX4860");
    }
    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(folder, error);
    }
    fs::path folder;
};

struct SignalCase {
    const char *name;
    int number;
};

class Stop : public ProgramCopy, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(Stop, SavesTheSettingsAndEnds)
{
    const fs::path settings = folder / "W_kx4860.ini";
    std::ofstream(settings, std::ios::binary) << cp("[Připojení]\r\nRozhraní=USB-4860\r\nAdresa=7\r\n");
    Process program((folder / "W_KX4860").string(), {}, {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(catches(program.pid(), GetParam().number, 10s)) << program.err();
    program.signal(GetParam().number);
    EXPECT_EQ(program.finish(20s), 0) << program.err();
    EXPECT_EQ(readFile(settings), cp("[Připojení]\r\nRozhraní=USB-4860\r\nAdresa=7\r\nRychlost=9600\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Signals, Stop,
                         ::testing::Values(SignalCase{"term", SIGTERM}, SignalCase{"int", SIGINT},
                                           SignalCase{"hup", SIGHUP}),
                         [](const auto &info) { return std::string(info.param.name); });

// Another copy of the program saved its settings while this one ran, which
// changed nothing: closing leaves the file as the other copy left it.
TEST_F(ProgramCopy, AnUnchangedRunLeavesWhatAnotherCopySaved)
{
    const fs::path settings = folder / "W_kx4860.ini";
    std::ofstream(settings, std::ios::binary)
        << cp("[Připojení]\r\nRozhraní=USB-4860\r\nAdresa=7\r\nRychlost=9600\r\n");
    Process program((folder / "W_KX4860").string(), {}, {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(program.started());
    // The handler comes after the settings are read.
    ASSERT_TRUE(catches(program.pid(), SIGTERM, 10s)) << program.err();
    const std::string other = cp("[Připojení]\r\nRozhraní=LAN\r\nAdresa=9\r\nRychlost=19200\r\n"
                                 "[LAN]\r\nIP adresa=127.0.0.9\r\nUDP port=5009\r\nUDP timeout=300\r\n");
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << other;
    program.signal(SIGTERM);
    EXPECT_EQ(program.finish(20s), 0) << program.err();
    EXPECT_EQ(readFile(settings), other);
}

// No message box waits for an answer that no one gives: the failure goes to
// stderr in one line and the program ends.
TEST_F(ProgramCopy, FailedSaveIsReportedOnStderr)
{
    const fs::path settings = folder / "W_kx4860.ini";
    fs::create_directory(settings);
    Process program((folder / "W_KX4860").string(), {}, {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(catches(program.pid(), SIGTERM, 10s));
    program.signal(SIGTERM);
    EXPECT_EQ(program.finish(20s), 0);
    // Qt may say things of its own there too.
    EXPECT_NE(("\n" + program.err()).find("\nW_KX4860: Unable to write to " + settings.string() + "\n"),
              std::string::npos)
        << program.err();
}

// Runs the events, `poll` every 5 ms, until the main window has closed
// after the stop, or 15 s have passed.
void untilClosed(QTimer &poll, const app::MainWindow &form, const bool &stopped)
{
    poll.start(5);
    QEventLoop loop;
    QTimer bound;
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (stopped && !form.isVisible())
            loop.quit();
    });
    bound.start(15000);
    loop.exec();
    poll.stop();
}

TEST(StopWithDialog, ClosesTheDialogThenTheMainWindow)
{
    SettingsFile file;
    app::MainWindow form;
    app::closeOnTermination(form);
    form.show();
    bool dialogSeen = false;
    // Opens the connection dialog, and stops the program once it is up.
    QTimer::singleShot(0, &form, [&form] { form.form().Pipojen1Click(); });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!dialogSeen && qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            dialogSeen = true;
            raise(SIGTERM);
        }
    });
    untilClosed(poll, form, dialogSeen);
    EXPECT_TRUE(dialogSeen);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(form.data(), nullptr) << "not closed as the close box closes";
    EXPECT_NE(file.read().find(cp("[Připojení]\r\nRozhraní=COMx\r\n")), std::string::npos);
}

// A search over a range of silent addresses would take most of a minute:
// the stop ends it at the address being asked, then the settings are saved
// and the program ends. The module hears nothing more after the signal.
TEST(StopDuringSearch, TheSearchStopsAtOnceThenTheProgramSavesAndEnds)
{
    SettingsFile file;
    LoopbackModule module;
    app::MainWindow form;
    app::closeOnTermination(form);
    kx::TData &data = *form.data();
    data.interfaceType = kx::kPcLan;
    data.lan.ip = "127.0.0.1";
    data.lan.port = module.server.port();
    data.lan.timeout = 200;
    form.show();
    QTimer::singleShot(0, &form, [&form] { form.form().HledatModuly1Click(); });
    bool started = false;
    bool signalled = false;
    uint64_t heardAtSignal = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (!started) {
            started = true;
            setText(dialog, "Edit1", QStringLiteral("0"));
            setText(dialog, "Edit2", QStringLiteral("255"));
            // Run from a timer of its own: a timer does not fire again
            // while its own slot runs.
            QTimer::singleShot(0, dialog, [dialog] { click(dialog, "Button1"); });
            return;
        }
        // Address 1 found, the silent ones after it being asked.
        if (!signalled && child<QPushButton>(dialog, "Button2")->isEnabled() &&
            child<QTreeWidget>(dialog, "ListView1")->topLevelItemCount() > 0) {
            signalled = true;
            heardAtSignal = module.server.requests();
            raise(SIGTERM);
        }
    });
    untilClosed(poll, form, signalled);
    ASSERT_TRUE(signalled);
    EXPECT_FALSE(form.isVisible()) << "still searching after 15 s";
    EXPECT_LE(module.server.requests(), heardAtSignal + 1) << "at most the address asked when it came";
    EXPECT_EQ(form.data(), nullptr) << "closed as the close box closes";
    EXPECT_NE(file.read().find(cp("Rozhraní=LAN")), std::string::npos) << file.read();
}

} // namespace
