#include "Terminal.h"

#include "Utf16.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace cli::terminal {

namespace {

// The console behind a stream; null for a file, a pipe or NUL.
HANDLE consoleOf(std::FILE *stream)
{
    const intptr_t handle = ::_get_osfhandle(::_fileno(stream));
    DWORD mode = 0;
    if (handle == -1 || !GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode))
        return nullptr;
    return reinterpret_cast<HANDLE>(handle);
}

// The console whose mode the progress line changed, and the mode it had:
// the console outlives the program and goes back to its shell.
HANDLE progressConsole = nullptr;
DWORD originalMode = 0;

void restoreMode()
{
    if (progressConsole)
        SetConsoleMode(progressConsole, originalMode);
}

bool writeConsole(HANDLE console, std::string_view text)
{
    if (text.empty())
        return true;
    const std::wstring wide = kx::win::wide(text);
    // In pieces: older consoles refuse large writes. A piece never ends
    // between the two halves of a surrogate pair.
    for (size_t done = 0; done < wide.size();) {
        size_t piece = std::min<size_t>(wide.size() - done, 4096);
        if (done + piece < wide.size() && IS_HIGH_SURROGATE(wide[done + piece - 1]))
            --piece;
        DWORD written = 0;
        if (!WriteConsoleW(console, wide.data() + done, DWORD(piece), &written, nullptr) || written == 0) {
            errno = EIO;
            return false;
        }
        done += written;
    }
    return true;
}

} // namespace

void prepare()
{
    // Sleep(1), which the pauses come to, waits a whole timer tick
    // otherwise: 15.6 ms by default.
    if (timeBeginPeriod(1) == TIMERR_NOERROR)
        std::atexit([] { timeEndPeriod(1); });
}

bool drawsProgress(std::FILE *stream)
{
    const HANDLE console = consoleOf(stream);
    DWORD mode = 0;
    if (!console || !GetConsoleMode(console, &mode))
        return false;
    // A console that does not take the escape sequences gets no progress line.
    if (!(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        if (!SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
            return false;
        progressConsole = console;
        originalMode = mode;
        std::atexit(restoreMode);
    }
    return true;
}

bool write(std::FILE *stream, std::string_view text, bool binary)
{
    if (const HANDLE console = consoleOf(stream)) {
        std::fflush(stream);
        return writeConsole(console, text);
    }
    const int fd = ::_fileno(stream);
    const int mode = binary ? ::_setmode(fd, _O_BINARY) : -1;
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    const bool flushed = std::fflush(stream) == 0;
    if (mode != -1)
        ::_setmode(fd, mode);
    return written && flushed;
}

void clearLineNow()
{
    if (const HANDLE console = consoleOf(stderr)) {
        DWORD written = 0;
        WriteConsoleW(console, L"\r\x1b[K", 4, &written, nullptr);
    }
    restoreMode();
}

int closeOutput()
{
    if (std::fflush(stdout) != 0)
        return errno;
    return std::fclose(stdout) == 0 ? 0 : errno;
}

} // namespace cli::terminal
