/*
 * Copies a window's pixels through GDI into an Image and turns an Image into a PNG without a
 * compression library. captureClient and captureWindow check the window and tell copy which device
 * context to use; copy repaints the window, waits if another thread owns it, and blits into a
 * 32-bit bitmap it can read. An Image of 0 by 0 stands for a failed capture, and writePng refuses
 * it, so a caller can pass one to the other and check once at the end.
 */
#include "Capture.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace kxwin {

namespace {

// `found` is the address of the caller's bool, which is set here but not cleared, so the caller's
// own value survives. Hidden children are left out, as they do not paint.
BOOL CALLBACK findUnpainted(HWND child, LPARAM found)
{
    if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE))
        *reinterpret_cast<bool *>(found) = true;
    return TRUE;
}

// A window of another thread paints when its own message loop gets to it,
// not within RedrawWindow: waits, bounded, until neither it nor any of its
// children has anything left to paint.
void waitPainted(HWND window)
{
    // After ten seconds the wait gives up without an error and the copy is taken as it stands.
    const ULONGLONG end = GetTickCount64() + 10000;
    while (GetTickCount64() < end) {
        bool any = GetUpdateRect(window, nullptr, FALSE) != FALSE;
        EnumChildWindows(window, findUnpainted, reinterpret_cast<LPARAM>(&any));
        if (!any)
            break;
        Sleep(10);
    }
    // A round trip through its loop: the last painting is done.
    DWORD_PTR result = 0;
    // The update region is empty from BeginPaint on, before the drawing is finished; the thread
    // answers this message after that.
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
}

// Paints what is pending, then copies width x height from the device
// context `source` of `window` gives.
Image copy(HWND window, HDC(WINAPI *source)(HWND), int width, int height)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId())
        waitPainted(window);

    Image image;
    image.width = width;
    image.height = height;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    void *bits = nullptr;
    HDC windowDc = source(window);
    HDC memory = CreateCompatibleDC(windowDc);
    HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (memory && bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        copied = BitBlt(memory, 0, 0, image.width, image.height, windowDc, 0, 0, SRCCOPY);
        // GDI may hold drawing calls back in a batch; the bits are read directly, so the blit must
        // be finished first.
        GdiFlush();
        if (copied) {
            const auto *pixels = static_cast<const uint32_t *>(bits);
            // 32-bit rows carry no padding, so the pixels are one run. They are copied out now, as
            // the memory goes with the bitmap.
            image.pixels.assign(pixels, pixels + size_t(image.width) * size_t(image.height));
            for (uint32_t &pixel : image.pixels)
                pixel &= 0xffffff;
        }
        SelectObject(memory, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(window, windowDc);
    return copied ? image : Image{};
}

} // namespace

Image captureClient(HWND window)
{
    RECT client;
    if (!IsWindowVisible(window) || !GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0)
        return {};
    return copy(window, GetDC, client.right, client.bottom);
}

Image captureWindow(HWND window)
{
    RECT outer;
    if (!IsWindowVisible(window) || !GetWindowRect(window, &outer) || outer.right <= outer.left ||
        outer.bottom <= outer.top)
        return {};
    return copy(window, GetWindowDC, outer.right - outer.left, outer.bottom - outer.top);
}

namespace {

// The CRC that PNG chunks carry, from a table built at the first call. Inverting at both ends lets
// a result be passed in as `crc` to go on with further data.
uint32_t crc32(const uint8_t *data, size_t size, uint32_t crc = 0)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

void putBig32(std::string &out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((value >> shift) & 0xff));
}

// The length counts the data alone, but the CRC covers type and data. IEND has no data: length 0,
// and a CRC over its four letters.
void putChunk(std::string &out, const char type[4], const std::string &data)
{
    putBig32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.append(type, 4);
    out += data;
    putBig32(out, crc32(reinterpret_cast<const uint8_t *>(out.data() + start), out.size() - start));
}

} // namespace

std::string encodePng(const Image &image)
{
    // Rows of filter byte 0 (none) and RGB triples.
    std::string raw;
    raw.reserve(size_t(image.height) * (1 + 3 * size_t(image.width)));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back('\0');
        for (int x = 0; x < image.width; ++x) {
            const uint32_t pixel = image.at(x, y);
            raw.push_back(char((pixel >> 16) & 0xff));
            raw.push_back(char((pixel >> 8) & 0xff));
            raw.push_back(char(pixel & 0xff));
        }
    }

    // zlib stream of stored blocks, at most 65535 bytes each.
    std::string zlib = "\x78\x01";
    size_t offset = 0;
    // The body runs at least once, so an empty image still gets its closing block. 150000 bytes
    // make blocks of 65535, 65535 and 18930, the last one marked 1.
    do {
        const size_t length = std::min<size_t>(raw.size() - offset, 65535);
        const bool last = offset + length == raw.size();
        zlib.push_back(last ? '\x01' : '\x00');
        zlib.push_back(char(length & 0xff));
        zlib.push_back(char(length >> 8));
        zlib.push_back(char(~length & 0xff));
        zlib.push_back(char((~length >> 8) & 0xff));
        zlib.append(raw, offset, length);
        offset += length;
    } while (offset < raw.size());
    uint32_t a = 1, b = 0;
    for (const char byte : raw) {
        a = (a + uint8_t(byte)) % 65521;
        b = (b + a) % 65521;
    }
    putBig32(zlib, (b << 16) | a);

    std::string header;
    putBig32(header, uint32_t(image.width));
    putBig32(header, uint32_t(image.height));
    // The size is given because the zeros in the literal would end it early.
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter set, no interlace

    std::string png("\x89PNG\r\n\x1a\n", 8);
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlib);
    putChunk(png, "IEND", {});
    return png;
}

bool writePng(const std::wstring &path, const Image &image)
{
    if (image.width <= 0 || image.height <= 0)
        return false;
    const std::string png = encodePng(image);
    FILE *file = _wfopen(path.c_str(), L"wb");
    if (!file)
        return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // fclose comes first so that the file is closed after a failed write too; its result counts,
    // as buffered bytes may be written there.
    return std::fclose(file) == 0 && written;
}

} // namespace kxwin
