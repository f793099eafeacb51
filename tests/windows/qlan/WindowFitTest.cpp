// Every text the diagnostics window can show is readable in full in the
// font it uses: measured with GDI against the room each control has, with
// every value at its longest, at 96 DPI and on a monitor of 144 DPI, where
// window, places and font grow by half as the program's windows do. The
// window is made here from the library's own sources, as the longest values
// cannot be reached through the DLL.
#include "Instance.h"
#include "OknoDLL.h"
#include "kx4860/ResultCodes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Misfit {
    int id;
    std::wstring text;
};

std::string describe(const std::vector<Misfit> &misfits)
{
    std::string text;
    for (const Misfit &m : misfits) {
        text += "Label" + std::to_string(m.id) + ": ";
        for (wchar_t c : m.text)
            text += c < 128 ? char(c) : '?';
        text += "\n";
    }
    return text;
}

class QlanWindowFit : public ::testing::TestWithParam<UINT> {};

TEST_P(QlanWindowFit, EveryTextFitsItsControl)
{
    const UINT dpi = GetParam();
    qlan::TData data;
    // The widest byte in this font, for every byte the window shows.
    HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, qlan::monitorFont(dpi));
    const auto width = [dc](const std::wstring &text) {
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
        return size.cx;
    };
    int widest = 0;
    for (int b = 1; b < 256; ++b) {
        wchar_t hex[3], best[3];
        swprintf(hex, 3, L"%02X", b);
        swprintf(best, 3, L"%02X", widest);
        if (width(hex) > width(best))
            widest = b;
    }
    data.init.fill(0);
    data.init[0] = 0xFFFFFFFFu;
    data.init[1] = data.init[2] = 65535;
    data.init[15] = 256;
    data.host = "255.255.255.255";
    data.udpWait = data.timeStamp = data.counter = 0xFFFFFFFFu;
    data.lastRequest.fill(widest);
    data.lastResponse.fill(widest);
    data.lastResult = kx4860::kNetworkError;
    data.lastStatus = uint32_t(widest);
    data.duration = 65535;
    data.baud = 115200;
    data.timeoutSetting = 10000;
    data.repetitions = 15;
    data.moduleType.fill('W');
    data.moduleVersion.fill('W');

    qlan::TForm1 form(data);
    const HWND window = form.handle();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(qlan::monitorDpi(window), 96u) << "made at wine's 96 DPI";
    if (dpi != 96) {
        // What Windows sends a window moved onto a monitor of that DPI.
        RECT suggested{};
        GetWindowRect(window, &suggested);
        suggested.right = suggested.left + MulDiv(suggested.right - suggested.left, int(dpi), 96);
        suggested.bottom = suggested.top + MulDiv(suggested.bottom - suggested.top, int(dpi), 96);
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        RECT moved{};
        GetWindowRect(window, &moved);
        EXPECT_EQ(moved.left, suggested.left);
        EXPECT_EQ(moved.top, suggested.top);
    }
    form.RefreshWindow();
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, MulDiv(490, int(dpi), 96));
    EXPECT_EQ(client.bottom, MulDiv(249, int(dpi), 96));
    LOGFONTW font{};
    ASSERT_NE(GetObjectW(qlan::monitorFont(dpi), sizeof font, &font), 0);
    EXPECT_EQ(font.lfHeight, -MulDiv(11, int(dpi), 96));
    // The first caption where the layout puts it, scaled.
    RECT first{};
    GetWindowRect(GetDlgItem(window, qlan::labelId(qlan::kMonitorLayout[0].captionName)), &first);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&first), 2);
    EXPECT_EQ(first.left, MulDiv(qlan::kMonitorLayout[0].captionX, int(dpi), 96));
    EXPECT_EQ(first.top, MulDiv(qlan::kMonitorLayout[0].y, int(dpi), 96));

    std::vector<Misfit> misfits;
    int checked = 0;
    for (const qlan::MonitorField &field : qlan::kMonitorLayout) {
        for (const auto name : {field.captionName, field.valueName}) {
            const int id = qlan::labelId(name);
            const HWND control = GetDlgItem(window, id);
            ASSERT_NE(control, nullptr) << "Label" << id;
            const int length = GetWindowTextLengthW(control);
            std::wstring text(size_t(length) + 1, L'\0');
            text.resize(size_t(GetWindowTextW(control, text.data(), length + 1)));
            EXPECT_FALSE(text.empty()) << "Label" << id;
            RECT room{};
            GetClientRect(control, &room);
            const auto used = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
            EXPECT_EQ(used, qlan::monitorFont(dpi)) << "Label" << id;
            SelectObject(dc, used);
            if (name == field.valueName && field.lines > 1) {
                // Wrapped as the control wraps it: every line whole, and
                // no more lines than there is room for.
                RECT needed{0, 0, room.right, 0};
                DrawTextW(dc, text.c_str(), int(text.size()), &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
                if (needed.right > room.right || needed.bottom > room.bottom)
                    misfits.push_back({id, text});
            } else {
                SIZE size{};
                GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
                if (size.cx > room.right || size.cy > room.bottom)
                    misfits.push_back({id, text});
            }
            ++checked;
        }
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_EQ(checked, 34);
    EXPECT_TRUE(misfits.empty()) << describe(misfits);
}

INSTANTIATE_TEST_SUITE_P(Dpi, QlanWindowFit, ::testing::Values(96u, 144u),
                         [](const auto &info) { return "At" + std::to_string(info.param); });

} // namespace
