// A real Win32 window with a STATIC child: its text read back, and a
// screenshot that shows it, written as PNG beside the test.
#include "support/Capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const wchar_t kClass[] = L"KxWindowTest";

// One parameter set of the suite. The name becomes both the test's suffix and part of the PNG's
// file name, so it must suit both.
struct Case {
    const char *name;
    const wchar_t *text;
    bool ink; // whether the control shows dark pixels
};

class StaticText : public ::testing::TestWithParam<Case> {
protected:
    // Runs once for the suite, since a window class needs registering only once per process, while
    // SetUp makes new windows for each case.
    static void SetUpTestSuite()
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClass;
        // Win32 takes a system colour index plus 1 in place of a real brush handle.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        RegisterClassW(&windowClass);
    }

    void SetUp() override
    {
        window_ = CreateWindowExW(0, kClass, L"Okno", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 120, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr) << GetLastError();
        label_ = CreateWindowExW(0, L"STATIC", GetParam().text, WS_CHILD | WS_VISIBLE | SS_LEFT, 12, 12, 240, 28,
                                 window_, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(label_, nullptr) << GetLastError();
        SendMessageW(label_, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
        // No message loop runs in this test, so the window's pending WM_PAINT is sent directly
        // instead of waiting in the queue.
        UpdateWindow(window_);
    }

    void TearDown() override
    {
        // Destroying the parent destroys its child label_ too, so that needs no call of its own.
        if (window_)
            DestroyWindow(window_);
    }

    HWND window_ = nullptr;
    HWND label_ = nullptr;
};

// Counts dark pixels either inside or outside the area, as the flag says. A pixel is dark when its
// three channels sum to less than 288: 0x5F5F5F sums to 285 and counts, 0x606060 sums to 288 and
// does not. PtInRect leaves out the right and bottom edges, so no pixel belongs to both sides.
int darkPixels(const kxwin::Image &image, const RECT &area, bool inside)
{
    int count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const POINT point{x, y};
            if (bool(PtInRect(&area, point)) != inside)
                continue;
            const uint32_t pixel = image.at(x, y);
            if (((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff) < 3 * 96)
                ++count;
        }
    return count;
}

// Reads four bytes, highest first; 00 00 01 40 gives 320. Each goes through uint8_t because a
// signed char of 0x80 or more would otherwise spread its sign over the higher bits. The caller
// ensures that at + 4 lies within the data.
uint32_t big32(const std::string &data, size_t at)
{
    return uint32_t(uint8_t(data[at])) << 24 | uint32_t(uint8_t(data[at + 1])) << 16 |
           uint32_t(uint8_t(data[at + 2])) << 8 | uint32_t(uint8_t(data[at + 3]));
}

// Decodes what encodePng writes (stored deflate blocks only), checking every
// chunk CRC and the Adler-32; empty on any flaw.
kxwin::Image decodeStoredPng(const std::string &png)
{
    if (png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0)
        return {};
    kxwin::Image image;
    std::string zlib;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so 12 bytes surround
    // the data and even an empty chunk needs that many.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = big32(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (at + 12 + length > png.size())
            return {};
        // The CRC covers the type and the data but not the length field.
        const std::string chunk = png.substr(at + 4, 4 + length);
        // Same CRC-32 as the writer, but computed here independently.
        uint32_t crc = 0xffffffff;
        for (const char byte : chunk) {
            crc ^= uint8_t(byte);
            for (int k = 0; k < 8; ++k)
                crc = (crc & 1) ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
        }
        if (~crc != big32(png, at + 8 + length))
            return {};
        if (type == "IHDR") {
            image.width = int(big32(png, at + 8));
            image.height = int(big32(png, at + 12));
            // The bytes after the size: 8 bits per channel, colour type 2 (RGB), then the standard
            // compression and filter methods and no interlacing. The pixel loop below relies on
            // this layout.
            if (png.compare(at + 16, 5, std::string("\x08\x02\x00\x00\x00", 5)) != 0)
                return {};
        } else if (type == "IDAT") {
            // Image data may be split over several IDAT chunks, which form one zlib stream only
            // when joined in order.
            zlib += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    std::string raw;
    // Skips the two-byte zlib header.
    size_t at = 2;
    for (bool last = false; !last;) {
        if (at + 5 > zlib.size())
            return {};
        // A stored block has a 5-byte header: a byte whose lowest bit marks the last block, the
        // length with its low byte first, and the length's complement. Length bytes FF FF thus
        // mean 65535 bytes of data.
        last = zlib[at] & 1;
        const size_t length = uint8_t(zlib[at + 1]) | size_t(uint8_t(zlib[at + 2])) << 8;
        raw += zlib.substr(at + 5, length);
        at += 5 + length;
    }
    uint32_t a = 1, b = 0;
    for (const char byte : raw) {
        a = (a + uint8_t(byte)) % 65521;
        b = (b + a) % 65521;
    }
    // Exactly the four Adler-32 bytes must be left after the last block; b forms the upper half
    // and a the lower.
    if (at + 4 != zlib.size() || big32(zlib, at) != ((b << 16) | a))
        return {};
    // Each row starts with a filter byte before its RGB triples, so a width of 320 gives 961
    // bytes. The pixel loop steps over that byte.
    const size_t stride = 1 + 3 * size_t(image.width);
    if (raw.size() != stride * size_t(image.height))
        return {};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const char *rgb = raw.data() + size_t(y) * stride + 1 + 3 * size_t(x);
            image.pixels.push_back(uint32_t(uint8_t(rgb[0])) << 16 | uint32_t(uint8_t(rgb[1])) << 8 | uint8_t(rgb[2]));
        }
    return image;
}

// A file that cannot be opened gives an empty string, which decodeStoredPng turns into an empty
// image at its signature check.
std::string readFile(const std::wstring &path)
{
    std::string data;
    if (FILE *file = _wfopen(path.c_str(), L"rb")) {
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            data.append(buffer, n);
        std::fclose(file);
    }
    return data;
}

TEST_P(StaticText, ReadsBackAndShowsInScreenshot)
{
    // Filled beforehand so that a read that leaves the buffer alone cannot pass for the empty
    // case.
    wchar_t text[64] = L"unchanged";
    GetWindowTextW(label_, text, 64);
    EXPECT_EQ(std::wstring(text), std::wstring(GetParam().text));

    const kxwin::Image shot = kxwin::captureClient(window_);
    RECT client;
    GetClientRect(window_, &client);
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    ASSERT_EQ(shot.width, client.right);
    ASSERT_EQ(shot.height, client.bottom);

    RECT label;
    GetWindowRect(label_, &label);
    // GetWindowRect gives screen coordinates, while the screenshot's begin at the client area's
    // corner. The rectangle is converted as two points.
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT *>(&label), 2);
    if (GetParam().ink)
        EXPECT_GT(darkPixels(shot, label, true), 20) << "the text is not in the screenshot";
    else
        EXPECT_EQ(darkPixels(shot, label, true), 0);
    EXPECT_EQ(darkPixels(shot, label, false), 0) << "dark pixels outside the control";

    // Widens the name character by character, which is right only for ASCII names.
    const std::wstring path =
        L"static_" + std::wstring(GetParam().name, GetParam().name + strlen(GetParam().name)) + L".png";
    ASSERT_TRUE(kxwin::writePng(path, shot));
    const kxwin::Image back = decodeStoredPng(readFile(path));
    EXPECT_EQ(back.width, shot.width);
    EXPECT_EQ(back.height, shot.height);
    // Compared inside EXPECT_TRUE, so a mismatch does not print the pixel values of both images.
    EXPECT_TRUE(back.pixels == shot.pixels) << "the PNG does not hold the screenshot";
}

INSTANTIATE_TEST_SUITE_P(Texts, StaticText,
                         ::testing::Values(Case{"czech", L"P\u0159ijat\u00e1 zpr\u00e1va", true},
                                           Case{"empty", L"", false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
