// W_KX4860-try.exe, the Start menu's "vyzkoušet bez modulu": the software
// module kx4860-sim on loopback, then the program beside it; closing the
// program stops the module. A first run writes settings that point the
// program at the module; settings of the user's own are never changed, and
// when they name another connection the user is told how to reach it.
#include "Dekl.h"
#include "ExeDir.h"
#include "IniFile.h"
#include "InterfaceType.h"
#include "Utf16.h"
#include "kx4860/Commands.h"

#include <filesystem>
#include <string>

#include <windows.h>

namespace {

namespace fs = std::filesystem;
using kx::win::wide;

constexpr const wchar_t *kTitle = L"W_KX4860 – vyzkoušet bez modulu";
constexpr const char *kHost = "127.0.0.1";
constexpr int kPort = kx4860::initial::kUdpPort;

void tell(const std::wstring &text, UINT icon)
{
    MessageBoxW(nullptr, text.c_str(), kTitle, MB_OK | icon);
}

// A process of ours, ended with the job when this launcher ends however it
// ends, so that no module is left answering.
struct Job {
    HANDLE handle = CreateJobObjectW(nullptr, nullptr);
    Job()
    {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(handle, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    ~Job() { CloseHandle(handle); }
};

// Starts the module with its output in a pipe and returns its first line:
// "kx4860-sim listening on ..." or why it could not start.
bool startModule(const fs::path &dir, const kx::TData &settings, const Job &job, std::string &line)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return false;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    const fs::path program = dir / L"kx4860-sim.exe";
    std::wstring command = L"\"" + program.wstring() + L"\" --bind " + wide(kHost) + L" --port " +
                           std::to_wstring(kPort) + L" --address " + std::to_wstring(settings.moduleAddress);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, dir.c_str(), &startup, &process);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        line = "kx4860-sim.exe se nepodařilo spustit (chyba " + std::to_string(GetLastError()) + ").";
        return false;
    }
    AssignProcessToJobObject(job.handle, process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    // Its first line; the pipe ends when it ends.
    char c;
    DWORD got = 0;
    while (line.size() < 400 && ReadFile(readEnd, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
        if (c != '\r')
            line += c;
    }
    CloseHandle(readEnd);
    return line.rfind("kx4860-sim listening", 0) == 0;
}

// Runs the program beside this launcher and waits until it is closed.
bool runProgram(const fs::path &dir)
{
    const fs::path program = dir / L"W_KX4860.exe";
    std::wstring command = L"\"" + program.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &startup,
                        &process))
        return false;
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// Whether the settings reach the module started here.
bool reachesModule(const kx::TData &settings)
{
    return settings.interfaceType == kx::kPcLan && settings.lan.ip == kHost && settings.lan.port == kPort;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    const fs::path dir = kx::executableDir();
    kx::TData settings;
    kx::SetDefaults(&settings);
    bool own = false;
    try {
        own = kx::LoadSettings(&settings);
        if (!own) {
            settings.interfaceType = kx::kPcLan;
            settings.moduleAddress = kx4860::initial::kAddress;
            settings.lan.ip = kHost;
            settings.lan.port = kPort;
            kx::SaveSettings(&settings);
        }
    } catch (const kx::IniWriteError &error) {
        tell(wide(error.what()), MB_ICONERROR);
        return 1;
    }

    Job job;
    std::string line;
    if (!startModule(dir, settings, job, line)) {
        tell(L"Softwarový modul se nepodařilo spustit na adrese " + wide(kHost) + L", UDP port " +
                 std::to_wstring(kPort) + L":\n" + wide(line) +
                 L"\n\nUkončete program, který tento port používá (například jiné vyzkoušení), a zkuste to znovu.",
             MB_ICONERROR);
        return 1;
    }
    if (own && !reachesModule(settings))
        tell(L"Softwarový modul běží na IP adrese " + wide(kHost) + L", UDP port " + std::to_wstring(kPort) +
                 L", adresa modulu " + std::to_wstring(settings.moduleAddress) +
                 L".\n\nProgram má uložené jiné připojení. Otevřete v něm nabídku Připojení, zvolte komunikační "
                 L"rozhraní „" +
                 wide(std::string(kx::kInterfaceTypes[kx::kPcLan].caption)) + L"“, IP adresu " + wide(kHost) +
                 L" a UDP port " + std::to_wstring(kPort) + L" a stiskněte Inicializace připojení.",
             MB_ICONINFORMATION);
    if (!runProgram(dir)) {
        tell(L"Program W_KX4860.exe se nepodařilo spustit (chyba " + std::to_wstring(GetLastError()) + L").",
             MB_ICONERROR);
        return 1;
    }
    return 0;
}
