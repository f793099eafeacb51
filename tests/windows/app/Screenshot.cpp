#include "Screenshot.h"

#include "support/Capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace winapp {

namespace {

// The part of a picture of the whole window that shows its client area and,
// above it, its menu bar: the windows as the Linux pictures show them.
kxwin::Image belowCaption(HWND window, const kxwin::Image &whole)
{
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&client), 2);
    const int left = client.left - outer.left;
    int top = client.top - outer.top;
    // The sizing frame is as thick at the top as at the sides; the caption
    // sits on it, the menu bar under the caption.
    if (GetMenu(window))
        top = left + GetSystemMetrics(SM_CYCAPTION);
    kxwin::Image part;
    part.width = std::min(int(client.right - client.left), whole.width - left);
    part.height = std::min(int(client.bottom - outer.top), whole.height) - top;
    if (part.width <= 0 || part.height <= 0)
        return {};
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x)
            part.pixels.push_back(whole.at(left + x, top + y));
    return part;
}

} // namespace

void shoot(const Window &window, const char *name, bool statusBar)
{
    ASSERT_TRUE(window.exists()) << name << ": no window";
    const kxwin::Image image = belowCaption(window.handle(), kxwin::captureWindow(window.handle()));
    ASSERT_GT(image.width, 0) << name << ": nothing captured";
    // A window that was not painted is one colour, and so is a status
    // bar that was not: a row through it crosses its text.
    const auto varied = [&](size_t from, size_t to) {
        return std::any_of(image.pixels.begin() + ptrdiff_t(from), image.pixels.begin() + ptrdiff_t(to),
                           [&](uint32_t p) { return p != image.pixels[from]; });
    };
    EXPECT_TRUE(varied(0, image.pixels.size())) << name << ": unpainted";
    const size_t row = size_t(image.width) * size_t(image.height - 8);
    EXPECT_TRUE(!statusBar || varied(row, row + size_t(image.width))) << name << ": an unpainted status bar";
    const fs::path path = fs::current_path() / name;
    fs::remove(path);
    EXPECT_TRUE(kxwin::writePng(path.wstring(), image)) << name;
}

} // namespace winapp
