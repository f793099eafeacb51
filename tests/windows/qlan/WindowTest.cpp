// The diagnostics window of QLAN.dll as a native window: read back through
// the Win32 API from its controls (GetWindowTextW on its children), its
// font and colours asked of it, and a screenshot of it.
#include "../../support/Eventually.h"
#include "QlanDll.h"
#include "kx4860/ResultCodes.h"
#include "support/Capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace qlantest;

// Label ids with the caption each must show. FontAndColours also joins these texts into one string
// and looks up a glyph for each character, so a caption added here widens the font check as well.
const std::vector<std::pair<int, std::wstring>> kCaptions = {
    {1, L"Verze DLL"},
    {3, L"Parametry"},
    {33, L"IP adresa"},
    {15, L"Čas UDP"},
    {17, L"Vyslaná zpráva (hex)"},
    {19, L"Přijatá zpráva (hex)"},
    {21, L"Status přijmu (hex)"},
    {25, L"ID zprávy (hex)"},
    {27, L"Doba komunikace"},
    {5, L"Typ KX"},
    {7, L"Verze KX"},
    {9, L"Baud"},
    {11, L"Timeout"},
    {13, L"Opakování"},
    {23, L"Status registr (hex)"},
    {31, L"Počet opakování"},
    {29, L"Časová značka"},
};
// The value labels, in the order of kCaptions: each id is the caption's id plus one, so caption 33
// goes with value 34. A label added to one table needs its partner in the other.
const int kValueIds[] = {2, 4, 34, 16, 18, 20, 22, 26, 28, 6, 8, 10, 12, 14, 24, 32, 30};

// The text of `count` zero bytes as the window writes them: zeros(3) is "00 - 00 - 00". The
// separator stands between bytes and not at the ends, so a caller with bytes in front adds its own
// " - ".
std::wstring zeros(int count)
{
    std::wstring text;
    for (int i = 0; i < count; ++i)
        text += i ? L" - 00" : L"00";
    return text;
}

// An empty text has to be refused by itself: find_first_not_of finds nothing in it either, and
// would let a blank label pass as a number.
bool digits(const std::wstring &text)
{
    return !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring::npos;
}

class QlanWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(loaded()) << loadError();
        ASSERT_NE(simPort(), 0) << "no KX_SIM_PORT: run under ctest, whose sim fixtures set it";
    }
};

// The one diagnostics window of the calling thread.
HWND theMonitor()
{
    const auto windows = monitorWindows();
    // Null stands for two windows as well as for none, so a test that asserts a window here also
    // asserts that no other one is left over.
    return windows.size() == 1 ? windows[0] : nullptr;
}

TEST_F(QlanWindow, ShownAtInitWithItsFreshState)
{
    onThread(true, [] {
        Instance instance(simPort(), 100, KX_INIT_SHOW_WINDOW);
        ASSERT_EQ(instance.initResult, 0);
        const HWND window = theMonitor();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_EQ(text(window), L" QLAN");
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, 490);
        EXPECT_EQ(client.bottom, 249);
        // A fixed border with close and minimise buttons.
        const LONG style = GetWindowLongW(window, GWL_STYLE);
        // WS_CAPTION is made of two bits, so the masked style is compared with the whole mask; a
        // test for non-zero would pass with a part of it.
        EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
        EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);
        EXPECT_EQ(GetParent(window), nullptr);

        EXPECT_EQ(label(window, 2), L"2.00");
        EXPECT_EQ(label(window, 10), L"9600");
        EXPECT_EQ(label(window, 12), L"10");
        EXPECT_EQ(label(window, 14), L"2");
        EXPECT_EQ(label(window, 26), L"00000000");
        EXPECT_EQ(label(window, 18), zeros(8));
        EXPECT_EQ(label(window, 20), zeros(16));
        EXPECT_EQ(label(window, 34), L"127.0.0.1");
        EXPECT_EQ(label(window, 6), L"        ");
        EXPECT_EQ(label(window, 8), L"    ");
        // Sixteen numbers: the first of the block, the port, the 100 given to Instance, twelve
        // zeros and 256, the bit that asks for the window.
        EXPECT_EQ(label(window, 4), std::to_wstring(uint32_t(instance.block[0])) + L" - " + std::to_wstring(simPort()) +
                                        L" - 100 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 256");
        for (const auto &[id, caption] : kCaptions)
            EXPECT_EQ(label(window, id), caption) << "Label" << id;
    });
}

TEST_F(QlanWindow, FontAndColours)
{
    onThread(true, [] {
        Instance instance(simPort(), 100, KX_INIT_SHOW_WINDOW);
        const HWND window = theMonitor();
        ASSERT_NE(window, nullptr);
        const auto font = reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(window, 19), WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        LOGFONTW asked{};
        ASSERT_EQ(GetObjectW(font, sizeof asked, &asked), int(sizeof asked));
        EXPECT_EQ(asked.lfHeight, -11) << "11 pixels high";
        EXPECT_EQ(std::wstring(asked.lfFaceName), L"MS Sans Serif") << "its fallbacks are not needed here";

        // The face the system gave has a glyph for every caption's letters.
        HDC dc = CreateCompatibleDC(nullptr);
        const HGDIOBJ old = SelectObject(dc, font);
        std::wstring all;
        for (const auto &[id, caption] : kCaptions)
            all += caption;
        std::vector<WORD> glyphs(all.size());
        // Without the flag a missing character would come back as the font's default glyph and
        // pass for a found one; with it the index is 0xFFFF.
        ASSERT_EQ(GetGlyphIndicesW(dc, all.c_str(), int(all.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS),
                  DWORD(all.size()));
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_NE(glyphs[i], 0xFFFF) << "no glyph for U+" << std::hex << int(all[i]);

        // Values in blue, captions in the window text colour.
        for (const int id : kValueIds) {
            // An odd colour is put in first, so a handler that leaves the text colour alone shows
            // up, and the colour of the label before cannot stand in for this one's.
            SetTextColor(dc, RGB(1, 2, 3));
            SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
            EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 255)) << "Label" << id;
        }
        for (const auto &[id, caption] : kCaptions) {
            SetTextColor(dc, RGB(1, 2, 3));
            SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
            EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_BTNTEXT)) << "Label" << id;
        }
        SelectObject(dc, old);
        DeleteDC(dc);
    });
}

TEST_F(QlanWindow, HiddenUnlessBitEightIsSet)
{
    onThread(true, [] {
        // All bits below bit 8, the one above it, and everything but it: ~256 has each other bit
        // set, so a window shown for any non-zero flags would fail here.
        for (intptr_t flags : {intptr_t(0), intptr_t(0xFF), intptr_t(0x200), ~intptr_t(256)}) {
            // The instance ends with each pass; a window left from the pass before would make
            // theMonitor return null.
            Instance instance(simPort(), 100, flags);
            ASSERT_EQ(instance.initResult, 0);
            const HWND window = theMonitor();
            ASSERT_NE(window, nullptr) << flags;
            EXPECT_FALSE(IsWindowVisible(window)) << flags;
        }
    });
}

TEST_F(QlanWindow, ParametersShowTheContractsThirtyTwoBitValues)
{
    onThread(true, [] {
        Instance instance(simPort(), -1, KX_INIT_SHOW_WINDOW);
        ASSERT_EQ(instance.initResult, 0);
        // On a 64-bit build the value keeps a bit above the low 32 and must still show as 2; on a
        // 32-bit build the mask has already cut it to 2. One expected text serves both.
        instance.block[3] = intptr_t(0x100000002LL & UINTPTR_MAX);
        // The window shows the block as Init copied it.
        const HWND window = theMonitor();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(label(window, 4), std::to_wstring(uint32_t(instance.block[0])) + L" - " + std::to_wstring(simPort()) +
                                        L" - 4294967295 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 256");
        KxHandle handle = 0;
        ASSERT_EQ(qlan().init(&handle, instance.block.data()), 0);
        const auto windows = monitorWindows();
        ASSERT_EQ(windows.size(), 2u);
        const HWND second = windows[0] == window ? windows[1] : windows[0];
        EXPECT_EQ(label(second, 4), std::to_wstring(uint32_t(instance.block[0])) + L" - " + std::to_wstring(simPort()) +
                                        L" - 4294967295 - 2 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 256");
        qlan().done(&handle);
    });
}

// Counts the pixels in `area` (or outside it) that are text of this kind.
int inked(const kxwin::Image &image, const RECT &area, bool blue)
{
    int count = 0;
    // The area is cut off at the right and bottom edges of the image, not at the left and top: its
    // corner must not be negative.
    for (int y = area.top; y < area.bottom && y < image.height; ++y)
        for (int x = area.left; x < area.right && x < image.width; ++x) {
            const uint32_t pixel = image.at(x, y);
            const int r = int((pixel >> 16) & 0xff), g = int((pixel >> 8) & 0xff), b = int(pixel & 0xff);
            // The limits are ranges, so shades near the pure colour count too. Pure blue (0, 0,
            // 255) sums to 255, under the dark limit of 288, and is kept out of the dark count by
            // b < r + 40: 255 is not below 40.
            if (blue ? (b > 160 && r < 110 && g < 110) : (r + g + b < 3 * 96 && b < r + 40))
                ++count;
        }
    return count;
}

// The label's rectangle in client coordinates, which are also the pixel coordinates of
// captureClient's image. The two points mapped are the rectangle's corners.
RECT placeOf(HWND window, int id)
{
    RECT rect{};
    GetWindowRect(GetDlgItem(window, id), &rect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&rect), 2);
    return rect;
}

TEST_F(QlanWindow, RefreshedAfterASuccessfulAndAFailedExchange)
{
    onThread(true, [] {
        Instance instance(simPort(), 40, KX_INIT_SHOW_WINDOW);
        const HWND window = theMonitor();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(instance.send({1, 102, 0, 0, 63, 63}).result, kx4860::kOk);
        EXPECT_EQ(label(window, 26), L"00000000") << "counted after the refresh";
        EXPECT_EQ(label(window, 18), L"01 - 66 - 00 - 00 - 3F - 3F - 00 - 00");
        EXPECT_EQ(label(window, 20), L"3F - 3F - 01 - 00 - " + zeros(12));
        EXPECT_EQ(label(window, 22), L"00");
        const std::wstring duration = label(window, 28);
        const std::wstring stamp = label(window, 30);
        EXPECT_TRUE(digits(duration)) << duration;
        EXPECT_TRUE(digits(stamp)) << stamp;

        // What the screen shows: the wrapped reply bytes in blue, the
        // caption beside them in black, all within the client area.
        const kxwin::Image shot = kxwin::captureClient(window);
        ASSERT_EQ(shot.width, 490);
        ASSERT_EQ(shot.height, 249);
        EXPECT_GT(inked(shot, placeOf(window, 20), true), 40);
        EXPECT_GT(inked(shot, placeOf(window, 19), false), 40);
        EXPECT_EQ(inked(shot, placeOf(window, 19), true), 0);
        EXPECT_TRUE(kxwin::writePng(L"qlan-window-windows.png", shot));

        // Module 2 is not there: no reply.
        ASSERT_EQ(instance.send({2, 200, 0, 0, 0, 0, 0, 0}).result, kx4860::kNoConnection);
        EXPECT_EQ(label(window, 18), L"02 - C8 - 00 - 00 - 00 - 00 - 00 - 00");
        EXPECT_EQ(label(window, 22), L"0C");
        EXPECT_EQ(label(window, 24), L"00");
        EXPECT_EQ(label(window, 20), zeros(16));
        EXPECT_TRUE(digits(label(window, 16)));
        EXPECT_GE(std::stoul(label(window, 16)), 40u);
        EXPECT_EQ(label(window, 28), duration) << "of the latest success";
        EXPECT_EQ(label(window, 30), stamp) << "of the latest success";
        EXPECT_EQ(label(window, 32), L"0");
        // Each refresh shows the count from before its own exchange: 0 after the first, 1 after
        // this second one.
        EXPECT_EQ(label(window, 26), L"00000001");

        // Two digits are the least, not the limit: 300 is shown as 12C and -1 as its 32 bits. The
        // result does not matter here.
        instance.send({300, -1, 0x1000});
        EXPECT_EQ(label(window, 18), L"12C - FFFFFFFF - 1000 - 00 - 00 - 00 - 00 - 00");
    });
}

TEST_F(QlanWindow, SetConfigWritesItsLabelsOnlyWhenAccepted)
{
    onThread(true, [] {
        Instance instance(simPort(), 100, KX_INIT_SHOW_WINDOW);
        const HWND window = theMonitor();
        ASSERT_NE(window, nullptr);
        // 20000 is accepted but held at 10000, as the label shows; the call still returns 0.
        ASSERT_EQ(qlan().setConfig(instance.handle, 19200, 20000, 3), 0);
        EXPECT_EQ(label(window, 10), L"19200");
        EXPECT_EQ(label(window, 12), L"10000");
        EXPECT_EQ(label(window, 14), L"3");
        // 9601 is refused, and the whole call with it: the 1 and 1 beside it do not reach the
        // labels.
        ASSERT_EQ(qlan().setConfig(instance.handle, 9601, 1, 1), 1);
        EXPECT_EQ(label(window, 10), L"19200");
        EXPECT_EQ(label(window, 12), L"10000");
        EXPECT_EQ(label(window, 14), L"3");
    });
}

// A hidden window is brought up to date when it is shown, by whoever shows
// it: until then nobody sees it.
TEST_F(QlanWindow, ShownLaterWithTheLatestState)
{
    onThread(true, [] {
        Instance instance(simPort(), 100);
        const HWND window = theMonitor();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(qlan().setConfig(instance.handle, 57600, 7, 5), 0);
        ASSERT_EQ(instance.send({1, 102, 0, 0, 63, 63}).result, kx4860::kOk);
        ASSERT_EQ(instance.send({1, 200, 0}).result, kx4860::kOk);
        // The labels are read straight after this call with no messages dispatched in between, so
        // the refresh has to happen within ShowWindow.
        ShowWindow(window, SW_SHOWNOACTIVATE);
        EXPECT_EQ(label(window, 10), L"57600");
        EXPECT_EQ(label(window, 12), L"7");
        EXPECT_EQ(label(window, 14), L"5");
        EXPECT_EQ(label(window, 18), L"01 - C8 - 00 - 00 - 00 - 00 - 00 - 00");
        EXPECT_EQ(label(window, 20), L"4B - 58 - 2D - 34 - " + zeros(12)) << "\"KX-4\"";
        // Both exchanges are in the count, unlike in a window that stayed visible, which is
        // refreshed before its exchange is counted.
        EXPECT_EQ(label(window, 26), L"00000002") << "the record as it is now";
    });
}

TEST_F(QlanWindow, ClosingHidesAndDoneDestroys)
{
    onThread(true, [] {
        Instance instance(simPort(), 1000, KX_INIT_SHOW_WINDOW);
        const HWND window = theMonitor();
        ASSERT_NE(window, nullptr);
        // The command the close button gives; the window is hidden and lives on, so its handle
        // stays valid for the steps below.
        SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_FALSE(IsWindowVisible(window));
        EXPECT_TRUE(IsWindow(window));
        EXPECT_EQ(instance.send({1, 200, 0}).result, kx4860::kOk);
        ShowWindow(window, SW_SHOWNOACTIVATE);
        EXPECT_EQ(label(window, 18), L"01 - C8 - 00 - 00 - 00 - 00 - 00 - 00");
        ASSERT_EQ(qlan().done(&instance.handle), 0);
        EXPECT_FALSE(IsWindow(window));
    });
}

// The wait for eventually() of a thread with windows: its messages,
// dispatched as they come for a millisecond.
void pumpAwhile()
{
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
}

// Calls against the contract's one thread must not bring the host down:
// Done from another thread leaves the window to its own thread, and an
// instance whose thread has ended works on without its window.
TEST_F(QlanWindow, OtherThreadsDoNoHarm)
{
    std::unique_ptr<Instance> instance;
    HWND window = nullptr;
    onThread(true, [&] {
        instance = std::make_unique<Instance>(simPort(), 1000, KX_INIT_SHOW_WINDOW);
        window = theMonitor();
        ASSERT_NE(window, nullptr);
        std::atomic<bool> closed{false};
        std::thread closer([&] { closed = qlan().done(&instance->handle) == 0; });
        // Nothing is dispatched during the join, so Done has to return without waiting for the
        // window's thread; otherwise both would hang here.
        closer.join();
        EXPECT_TRUE(closed);
        // The window goes once this thread handles its messages again: a window can be destroyed
        // by its own thread alone.
        EXPECT_TRUE(eventually([&] { return !IsWindow(window); }, kEventuallyBound, pumpAwhile))
            << "its thread destroys it";
    });

    onThread(true, [&] {
        instance = std::make_unique<Instance>(simPort(), 1000, KX_INIT_SHOW_WINDOW);
        window = theMonitor();
    });
    // Checked here because the null of a failed lookup would also pass the IsWindow check below.
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindow(window)) << "gone with its thread";
    // Sending, setting and Done come from outside the window's thread now and must cope with a
    // window that no longer exists.
    EXPECT_EQ(instance->send({1, 200, 0}).result, kx4860::kOk);
    EXPECT_EQ(qlan().setConfig(instance->handle, 1200, 1, 1), 0);
    EXPECT_EQ(qlan().done(&instance->handle), 0);
}

} // namespace
