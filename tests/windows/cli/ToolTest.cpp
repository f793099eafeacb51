// kx4860.exe as a user runs it: a process started with its arguments, its
// output and exit code read back, against kx4860-sim on loopback (the
// fixtures leave the ports in KX_SIM_PORT_TOOL and KX_SIM_PORT_TOOL_SET).
// Each start of a 32-bit program costs seconds here, so each test asks a lot
// of few runs.
#include "support/Helpers.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

struct ToolRun {
    DWORD code = 0xFFFFFFFF;
    std::string out;
    std::string err;
};

using wintest::wide;

fs::path utf8Path(const std::string &utf8)
{
    return fs::path(wide(utf8));
}

// A path as UTF-8, as the tool takes and prints it.
std::string utf8(const fs::path &path)
{
    const std::wstring &text = path.native();
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), length, nullptr, nullptr);
    return out;
}

fs::path programFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(std::wstring(path, length)).parent_path();
}

std::string readAll(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeAll(const fs::path &path, const std::string &text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
}

HANDLE inheritableFile(const fs::path &path, DWORD access)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       access == GENERIC_READ ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The tool's output with Windows' line ends, which a console program's text
// streams have, as "\n"; a bare "\n" shows as "[LF]" in a comparison.
std::string lines(const std::string &text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            plain += "[LF]";
        plain += text[i];
    }
    return plain;
}

// An empty scratch folder under the test's working folder.
fs::path scratch(const std::string &name)
{
    const fs::path folder = fs::current_path() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Runs `program` with the arguments (UTF-8) in `folder`; standard output and
// error go to files, as a script that redirects them would have it.
ToolRun run(const fs::path &program, const Args &args, const fs::path &folder)
{
    std::wstring line = L"\"" + program.wstring() + L"\"";
    for (const std::string &arg : args)
        line += L" \"" + wide(arg) + L"\"";
    const fs::path outFile = fs::current_path() / "tool-out.txt";
    const fs::path errFile = fs::current_path() / "tool-err.txt";
    ToolRun result;
    // Standard input from NUL: ctest's, passed on, would leave wine's child
    // without its standard error.
    const HANDLE in = inheritableFile(L"NUL", GENERIC_READ);
    const HANDLE out = inheritableFile(outFile, GENERIC_WRITE);
    const HANDLE err = inheritableFile(errFile, GENERIC_WRITE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        folder.c_str(), &startup, &process);
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    if (!started) {
        ADD_FAILURE() << "cannot start " << program.string() << ": error " << GetLastError();
        return result;
    }
    // Bounded: a tool that hangs fails the test instead of stopping the run.
    if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << program.string() << " did not end";
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    GetExitCodeProcess(process.hProcess, &result.code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    result.out = lines(readAll(outFile));
    result.err = lines(readAll(errFile));
    return result;
}

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

class Tool : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(port.empty()) << "no KX_SIM_PORT_TOOL: run under ctest, whose fixtures set it";
        ASSERT_FALSE(setPort.empty()) << "no KX_SIM_PORT_TOOL_SET";
        ASSERT_TRUE(fs::is_regular_file(tool)) << tool.string();
    }

    // The tool with the connection to the simulator on `simPort` before `args`.
    ToolRun onSim(const std::string &simPort, const Args &args, const fs::path &program = {},
                  const fs::path &folder = fs::current_path())
    {
        Args all = {"--interface", "lan", "--host", "127.0.0.1", "--port", simPort, "--timeout", "300", "-a", "7"};
        all.insert(all.end(), args.begin(), args.end());
        return run(program.empty() ? tool : program, all, folder);
    }

    // Lines the simulator has logged so far.
    static size_t logLines(const char *variable)
    {
        const std::string text = readAll(fs::path(environment(variable)));
        return size_t(std::count(text.begin(), text.end(), '\n'));
    }

    const std::string port = environment("KX_SIM_PORT_TOOL");
    const std::string setPort = environment("KX_SIM_PORT_TOOL_SET");
    const std::string logPort = environment("KX_SIM_PORT_TOOL_LOG");
    const fs::path tool = programFolder() / "kx4860.exe";
};

TEST_F(Tool, IdentifiesAndReadsTheModule)
{
    const ToolRun identify = onSim(port, {"identify"});
    EXPECT_EQ(identify.code, 0u) << identify.err;
    EXPECT_EQ(identify.out, "type KX-4860\nversion 2.01\n");
    EXPECT_EQ(identify.err, "");

    const ToolRun get = onSim(port, {"--json", "get"});
    EXPECT_EQ(get.code, 0u) << get.err;
    EXPECT_EQ(get.out, "{\n"
                       "  \"address\": 7,\n"
                       "  \"baud\": 9600,\n"
                       "  \"ip\": \"192.168.0.99\",\n"
                       "  \"mask\": \"255.255.255.0\",\n"
                       "  \"gateway\": \"192.168.0.123\",\n"
                       "  \"udp-port\": 5000,\n"
                       "  \"udp-timeout\": 10\n"
                       "}\n");
}

TEST_F(Tool, WritesWithReadBackAndRefusesBadValuesBeforeSending)
{
    const ToolRun set = onSim(setPort, {"set", "udp-timeout=250", "mask=255.255.0.0"});
    EXPECT_EQ(set.code, 0u) << set.err;
    EXPECT_EQ(set.out, "mask 255.255.0.0\nudp-timeout 250\n");
    const ToolRun get = onSim(setPort, {"get", "mask", "udp-timeout", "baud"});
    EXPECT_EQ(get.code, 0u) << get.err;
    EXPECT_EQ(get.out, "baud 9600\nmask 255.255.0.0\nudp-timeout 250\n");

    const ToolRun bad = onSim(setPort, {"set", "udp-timeout=20", "baud=1234"});
    EXPECT_EQ(bad.code, 2u);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("baud"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("Nothing was sent."), std::string::npos) << bad.err;
    EXPECT_EQ(onSim(setPort, {"get", "udp-timeout"}).out, "udp-timeout 250\n");
}

TEST_F(Tool, ScansBusAddresses)
{
    // One worker on 32-bit: here those programs run through qemu, which
    // does not run a 32-bit program's threads reliably (any program's).
    const std::string jobs = sizeof(void *) == 4 ? "1" : "8";
    const ToolRun scan = onSim(port, {"--json", "-j", jobs, "scan-addresses", "4-9"});
    EXPECT_EQ(scan.code, 0u) << scan.err;
    EXPECT_EQ(scan.out,
              "[\n  {\n    \"address\": 7,\n    \"type\": \"KX-4860 \",\n    \"version\": \"2.01\"\n  }\n]\n");
}

// QLAN.DLL from the program's own folder, never from the current one.
TEST_F(Tool, LoadsTheDriverFromItsOwnFolderOnly)
{
    const fs::path alone = scratch("alone");
    const fs::path current = scratch("current");
    fs::copy_file(tool, alone / "kx4860.exe");
    fs::copy_file(programFolder() / "QLAN.dll", current / "QLAN.DLL");

    const ToolRun refused = onSim(port, {"identify"}, alone / "kx4860.exe", current);
    EXPECT_EQ(refused.code, 1u);
    EXPECT_EQ(refused.out, "");
    // The folders searched are named: the program's own, then System32.
    EXPECT_EQ(refused.err.substr(0, refused.err.find(", ")),
              "kx4860: the driver library of the lan interface: chyba inicializace knihovny QLAN.DLL (code 105)\n"
              "kx4860: QLAN.DLL is in none of the folders searched: " +
                  alone.string())
        << refused.err;

    fs::copy_file(programFolder() / "QLAN.dll", alone / "QLAN.DLL");
    const ToolRun found = onSim(port, {"identify"}, alone / "kx4860.exe", current);
    EXPECT_EQ(found.code, 0u) << found.err;
    EXPECT_EQ(found.out, "type KX-4860\nversion 2.01\n");
}

// The settings file beside the program, in Windows-1250 as the windowed
// program writes it, and file names outside the ANSI code page.
TEST_F(Tool, ReadsItsSettingsAndTakesAnyFileName)
{
    const fs::path folder = scratch("with-settings");
    fs::copy_file(tool, folder / "kx4860.exe");
    fs::copy_file(programFolder() / "QLAN.dll", folder / "QLAN.DLL");
    writeAll(folder / "W_kx4860.ini", "[P\xf8ipojen\xed]\r\nRozhran\xed=LAN\r\nAdresa=7\r\nRychlost=9600\r\n"
                                      "[LAN]\r\nIP adresa=127.0.0.1\r\nUDP port=" +
                                          port + "\r\nUDP timeout=300\r\n");

    const std::string name = "záloha-čřž-Ωμ.json";
    const ToolRun backup = run(folder / "kx4860.exe", {"backup", name}, folder);
    EXPECT_EQ(backup.code, 0u) << backup.err;
    EXPECT_EQ(backup.out, "backup of KX-4860  v.2.01 at 127.0.0.1:" + port + "/7 written to " + name + "\n");
    const std::string saved = readAll(folder / utf8Path(name));
    EXPECT_NE(saved.find("\"udp-port\": 5000"), std::string::npos) << saved;

    // On standard output the same bytes: a backup's lines end in LF on every
    // platform, where the tool's other lines end in CR LF.
    const ToolRun toOutput = run(folder / "kx4860.exe", {"backup", "-"}, folder);
    EXPECT_EQ(toOutput.code, 0u) << toOutput.err;
    const auto withoutTime = [](std::string text) {
        const size_t at = text.find("\"time\": ");
        return at == std::string::npos ? text : text.erase(at, 32);
    };
    EXPECT_EQ(withoutTime(toOutput.out), withoutTime(lines(saved)));

    const ToolRun restore = run(folder / "kx4860.exe", {"restore", name, "--dry-run"}, folder);
    EXPECT_EQ(restore.code, 0u) << restore.err;
    EXPECT_EQ(restore.out, "nothing differs\n");
    EXPECT_EQ(readAll(folder / "W_kx4860.ini").substr(0, 13), "[P\xf8ipojen\xed]\r\n") << "never written";
}

} // namespace

// NUL, also in a folder, is written into; a read-only file is refused before
// anything is sent, and every path stands in a message as it was typed.
TEST_F(Tool, DevicesAreWrittenIntoAndReadOnlyFilesRefused)
{
    const fs::path folder = scratch("devices");
    const std::string inFolder = (folder / "NUL").string();
    for (const std::string &device : {std::string("NUL"), inFolder}) {
        const ToolRun written = onSim(port, {"backup", device});
        EXPECT_EQ(written.code, 0u) << device << ": " << written.err;
        EXPECT_EQ(written.out, "backup of KX-4860  v.2.01 at 127.0.0.1:" + port + "/7 written to " + device + "\n");
    }
    EXPECT_TRUE(fs::is_empty(folder)) << "no file made for NUL";

    const fs::path locked = folder / "locked.json";
    writeAll(locked, "keep me\n");
    SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);
    const size_t before = logLines("KX_SIM_LOG_TOOL_LOG");
    const std::pair<std::string, std::string> refused[] = {
        {locked.string(), "kx4860: backup: \"" + locked.string() + "\" is read-only\n"},
        {utf8(folder / utf8Path("Nová složka") / "b.json"),
         "kx4860: backup: folder \"" + utf8(folder / utf8Path("Nová složka")) + "\" does not exist\n"},
    };
    for (const auto &[destination, message] : refused) {
        const ToolRun run = onSim(logPort, {"backup", destination});
        EXPECT_EQ(run.code, 3u) << run.err;
        EXPECT_EQ(run.err, message);
    }
    EXPECT_EQ(logLines("KX_SIM_LOG_TOOL_LOG"), before) << "nothing was sent";
    EXPECT_EQ(readAll(locked), "keep me\n");
    EXPECT_TRUE(GetFileAttributesW(locked.c_str()) & FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A trace goes where a backup would: a read-only file is refused before
// anything is sent and stays, NUL is written into, an old trace is replaced
// whole, "-" is standard error.
TEST_F(Tool, TraceDestinationsAreThoseOfABackup)
{
    const fs::path folder = scratch("trace");
    const fs::path locked = folder / "locked.txt";
    writeAll(locked, "keep me\n");
    SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);
    const size_t before = logLines("KX_SIM_LOG_TOOL_LOG");
    const ToolRun refused = onSim(logPort, {"--trace", locked.string(), "identify"});
    EXPECT_EQ(refused.code, 3u) << refused.err;
    EXPECT_EQ(refused.err, "kx4860: cannot write the trace \"" + locked.string() + "\" is read-only\n");
    EXPECT_EQ(logLines("KX_SIM_LOG_TOOL_LOG"), before) << "nothing was sent";
    EXPECT_EQ(readAll(locked), "keep me\n");
    SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);

    const fs::path file = folder / "trace.txt";
    writeAll(file, "an older trace\n");
    for (const std::string &destination : {std::string("NUL"), file.string(), std::string("-")}) {
        const ToolRun traced = onSim(port, {"--trace", destination, "identify"});
        EXPECT_EQ(traced.code, 0u) << destination << ": " << traced.err;
        if (destination == "-") {
            EXPECT_EQ(traced.err.rfind("# kx4860 ", 0), 0u) << traced.err;
        }
    }
    const std::string trace = readAll(file);
    EXPECT_EQ(trace.rfind("# kx4860 ", 0), 0u) << trace;
    EXPECT_EQ(trace.find("older"), std::string::npos) << trace;
    EXPECT_FALSE(fs::exists(fs::current_path() / "-")) << "no file named -";
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 2) << "no temporary file left";
}

// What Notepad's "Unicode" and Windows PowerShell 5.1's ">" save: UTF-16.
TEST_F(Tool, ReadsFilesSavedAsUnicode)
{
    const fs::path folder = scratch("unicode");
    const std::string place = "127.0.0.1:" + port + "/7";
    std::string targets = "\xFF\xFE";
    for (const char c : place + "\r\n")
        targets += {c, '\0'};
    writeAll(folder / "found.txt", targets);
    const ToolRun read =
        run(tool, {"--interface", "lan", "--targets", (folder / "found.txt").string(), "identify"}, folder);
    EXPECT_EQ(read.code, 0u) << read.err;
    EXPECT_EQ(read.out, place + ": type KX-4860\n" + place + ": version 2.01\n");

    writeAll(folder / "W_kx4860.ini", "\xFF\xFE[\0P\0]\0");
    const ToolRun settings = run(tool, {"--settings", (folder / "W_kx4860.ini").string(), "identify"}, folder);
    EXPECT_EQ(settings.code, 3u);
    EXPECT_NE(settings.err.find("is saved in UTF-16LE (\"Unicode\")"), std::string::npos) << settings.err;
}

// A driver library that cannot be loaded is named with the reason.
TEST_F(Tool, SaysWhyTheDriverLibraryCannotBeLoaded)
{
    const fs::path folder = scratch("broken-dll");
    fs::copy_file(tool, folder / "kx4860.exe");
    // The headers of a DLL for the other kind of Windows.
    std::string header(512, '\0');
    header[0] = 'M';
    header[1] = 'Z';
    header[0x3C] = char(0x80);
    header.replace(0x80, 4, std::string("PE\0\0", 4));
    const bool ours64 = sizeof(void *) == 8;
    header[0x84] = char(ours64 ? 0x4C : 0x64);
    header[0x85] = char(ours64 ? 0x01 : 0x86);
    const std::pair<std::string, std::string> cases[] = {
        {"", "not a Windows DLL"},
        {header, ours64 ? "not a 64-bit DLL (it is a 32-bit one)" : "not a 32-bit DLL (it is a 64-bit one)"},
    };
    for (const auto &[bytes, reason] : cases) {
        writeAll(folder / "QLAN.DLL", bytes);
        const ToolRun broken = onSim(port, {"identify"}, folder / "kx4860.exe", folder);
        EXPECT_EQ(broken.code, 1u);
        EXPECT_EQ(broken.err, "kx4860: the driver library of the lan interface: chyba inicializace knihovny QLAN.DLL "
                              "(code 105)\n"
                              "kx4860: \"" +
                                  (folder / "QLAN.DLL").string() + "\" cannot be loaded: " + reason + "\n");
    }
}
