// Every text a window of W_KX4860.exe can show is readable in full: measured
// with GDI in the font its control has (WM_GETFONT) against the room the
// control gives its text, for every text forms/ lists (status texts at
// their longest, each check's message, numbers at their widest), the design
// texts and every item of each list. The windows are made here by the
// program's own renderer, as the longest texts cannot be brought about in
// the running program.
#include "FormWindow.h"
#include "Hlavni.h"
#include "HledatModuly.h"
#include "NastavAdr.h"
#include "ObnovitKonfiguraci.h"
#include "Pripojeni.h"
#include "SitoveParam.h"
#include "Texts.h"

#include "Dekl.h"
#include "support/Helpers.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using app::win::FormWindow;
using forms::Kind;

using wintest::wide;

std::string ascii(const std::wstring &text)
{
    std::string out;
    for (const wchar_t c : text)
        out += c < 128 ? char(c) : '?';
    return out;
}

int scaled(int pixels, UINT dpi)
{
    return MulDiv(pixels, int(dpi), 96);
}

// The width of the text in the control's font.
int widthIn(HWND control, const std::wstring &text)
{
    const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    HDC dc = GetDC(control);
    const HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size.cx;
}

// The room a control gives its text, as the control draws it.
int room(const FormWindow &window, size_t index, Kind kind, int part)
{
    const HWND control = window.control(index);
    const UINT dpi = app::win::dpiOf(window.handle());
    RECT client{};
    GetClientRect(control, &client);
    switch (kind) {
    case Kind::Label:
        return client.right;
    case Kind::Edit: {
        const LRESULT margins = SendMessageW(control, EM_GETMARGINS, 0, 0);
        return client.right - LOWORD(margins) - HIWORD(margins);
    }
    case Kind::List: {
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        GetComboBoxInfo(control, &info);
        return info.rcItem.right - info.rcItem.left;
    }
    case Kind::Button:
        // The raised frame, 2 pixels, and the focus rectangle inside it.
        return client.right - 2 * scaled(3, dpi);
    case Kind::StatusLine:
        return client.right - 2 * scaled(app::win::kStatusLineMargin, dpi);
    case Kind::Panel: {
        RECT rect{};
        SendMessageW(control, SB_GETRECT, WPARAM(part), reinterpret_cast<LPARAM>(&rect));
        // The panel's sunken edge each side, and the text's 3 pixels from
        // its left edge (DrawStatusText).
        return rect.right - rect.left - 2 * GetSystemMetrics(SM_CXBORDER) - 3;
    }
    case Kind::Progress:
    case Kind::Table:
        break; // no text of their own; a table's columns are measured apart
    }
    return 0;
}

// A table's misfits: each heading, with the header's margins of 3 edges a
// side, and each cell its logic can show, with the 12 pixels a list view
// keeps beside a cell's text (what LVSCW_AUTOSIZE adds to the widest).
std::string tableMisfits(const forms::Description &description, size_t index, HWND table, int &checked)
{
    const forms::Control &c = description.controls[index];
    std::vector<std::pair<size_t, std::wstring>> texts;
    for (size_t k = 0; k < c.columns.size(); ++k)
        texts.emplace_back(k, wide(c.columns[k].caption));
    const size_t headings = texts.size();
    for (const forms::text::Cell &cell : forms::text::everyCell(description)) {
        if (cell.table == c.name)
            texts.emplace_back(cell.column, wide(cell.text));
    }
    std::string found;
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto &[column, text] = texts[i];
        const int width = int(SendMessageW(table, LVM_GETCOLUMNWIDTH, WPARAM(column), 0));
        const int given = width - (i < headings ? 6 * GetSystemMetrics(SM_CXEDGE) : 12);
        const int needed = widthIn(table, text);
        if (needed > given)
            found += std::string(description.name) + "/" + std::string(c.name) + " column " + std::to_string(column) +
                     ": \"" + ascii(text) + "\" needs " + std::to_string(needed) + " px, has " + std::to_string(given) +
                     "\n";
        ++checked;
    }
    return found;
}

std::vector<std::wstring> items(HWND list)
{
    std::vector<std::wstring> texts;
    const int count = int(SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::wstring item(size_t(SendMessageW(list, CB_GETLBTEXTLEN, WPARAM(i), 0)) + 1, L'\0');
        item.resize(size_t(SendMessageW(list, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(item.data()))));
        texts.push_back(item);
    }
    return texts;
}

// Every misfit of the window, one line each; `checked` counts the texts.
std::string misfits(forms::Form &form, int &checked)
{
    FormWindow window(form);
    window.show();
    app::win::processPending();
    const forms::Description &description = form.description();
    const auto catalogue = forms::text::everyText(description);
    std::string found;
    int part = 0;
    for (size_t i = 0; i < description.controls.size(); ++i) {
        const forms::Control &c = description.controls[i];
        const HWND control = window.control(i);
        if (!SendMessageW(control, WM_GETFONT, 0, 0))
            found += std::string(c.name) + ": the system font, not the form's\n";
        std::vector<std::wstring> texts;
        for (const auto &[name, text] : catalogue) {
            if (name == c.name)
                texts.push_back(wide(text));
        }
        if (c.kind == Kind::List) {
            const auto own = items(control);
            if (own.empty())
                found += std::string(c.name) + ": no items\n";
            texts.insert(texts.end(), own.begin(), own.end());
        } else if (c.kind == Kind::Table) {
            found += tableMisfits(description, i, control, checked);
        } else if (c.kind != Kind::Edit && !c.text.empty()) {
            texts.push_back(wide(forms::withoutMark(c.text)));
        }
        const int given = room(window, i, c.kind, part);
        for (const std::wstring &text : texts) {
            const int needed = widthIn(control, text);
            if (needed > given)
                found += std::string(description.name) + "/" + std::string(c.name) + ": \"" + ascii(text) +
                         "\" needs " + std::to_string(needed) + " px, has " + std::to_string(given) + "\n";
            ++checked;
        }
        part += c.kind == Kind::Panel;
    }
    return found;
}

TEST(W_KX4860TextFit, EveryTextOfEveryWindowFitsItsControl)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    kx::TData record;
    kx::SetDefaults(&record);
    // The main window's logic would read and write a settings file; its
    // description alone is enough here.
    forms::Form main(forms::kMainWindow);
    forms::TForm2 connection(&record);
    forms::TForm12 address(&record);
    forms::TForm5 network(&record);
    forms::THledatModuly find(&record);
    forms::TObnovitKonfiguraci restore(&record, nullptr);
    for (forms::Form *form :
         std::initializer_list<forms::Form *>{&main, &connection, &address, &network, &find, &restore}) {
        SCOPED_TRACE(std::string(form->description().caption));
        int checked = 0;
        EXPECT_EQ(misfits(*form, checked), "");
        EXPECT_GT(checked, 0);
    }
}

} // namespace
