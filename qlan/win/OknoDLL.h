// The diagnostics window of a QLAN instance as a native window: its
// parameters and the bytes, status and timing of its latest exchange. Read
// only; closing it hides it. Made on the thread of QLAN_Init, whose message
// loop serves it.
#pragma once

#include "Host.h"
#include "MonitorTexts.h"

#include <windows.h>

#include <array>
#include <string>

namespace qlan {

struct TData;

// The window class, registered once with this module.
inline constexpr wchar_t kMonitorClass[] = L"QLAN_TForm1";

// The control ID of a label: its number (Label20 is 20).
constexpr int labelId(std::string_view name)
{
    int id = 0;
    for (char c : name.substr(name.find_first_of("0123456789")))
        id = id * 10 + (c - '0');
    return id;
}

// The window's font: "MS Sans Serif" 11 pixels high at 96 DPI, scaled to
// `dpi`; where that face lacks a character of the window's texts, the first
// of Microsoft Sans Serif, Tahoma and Arial that has them all, else the
// system's dialog font. One a DPI for the process, never deleted.
HFONT monitorFont(UINT dpi);

// The DPI of the window, or of the screen before there is one.
UINT monitorDpi(HWND window);

class TForm1 final : public Monitor {
public:
    // Makes the window, hidden, with every value from the record.
    explicit TForm1(const TData &data);
    ~TForm1() override;
    TForm1(const TForm1 &) = delete;
    TForm1 &operator=(const TForm1 &) = delete;

    // Null when the window could not be made.
    HWND handle() const { return window_; }

    // Sets every value label but the version from the record. A hidden
    // window is brought up to date when it is shown instead: under wine each
    // label set costs a round trip to the server, which would slow every
    // exchange for a window nobody sees.
    void RefreshWindow();

    void refresh() override { RefreshWindow(); }
    // What QLAN_SetConfig is about to store.
    void showSettings(uint32_t baud, uint32_t timeout, uint32_t repetitions) override;
    void showWindow() override;
    void *nativeWindow() override { return window_; }

private:
    friend LRESULT CALLBACK monitorWindowProc(HWND, UINT, WPARAM, LPARAM);
    // Size, places and font at `dpi`, the layout's being given at 96; the
    // window's top left corner stays at `x`, `y`.
    void layout(UINT dpi, int x, int y);
    // The window is gone: destroyed by the host, or with its thread.
    void forget();
    // Every value label but the version from the record, shown or not.
    void fill();
    void setValue(size_t index, const std::string &text);

    const TData &data_;
    HWND window_ = nullptr;
    std::array<HWND, monitor::Count> values_{};
    std::array<HWND, monitor::Count> captions_{};
    // What each value label shows: an unchanged text is not set again.
    std::array<std::string, monitor::Count> shown_{};
};

} // namespace qlan
