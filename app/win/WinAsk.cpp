/*
 * Puts the logic's questions to the user in modal system dialogs and returns the answers as UTF-8
 * text or a bool. Both file questions go through runFileDialog, where `save` picks the system
 * function and the flags. The dialog structure holds only pointers, so the converted texts live in
 * locals until the call has returned.
 */
#include "WinAsk.h"

#include "Utf16.h"

#include <windows.h>

#include <commdlg.h>

namespace app::win {

namespace {

// "caption", NUL, "pattern", NUL, NUL: the filter the file dialogs take.
std::wstring filterOf(const forms::FileKind &kind)
{
    // The NULs are added as single characters, because appending a literal would stop at its first
    // NUL.
    std::wstring filter = kx::win::wide(kind.caption);
    filter += L'\0';
    filter += kx::win::wide(kind.pattern);
    filter += L'\0';
    filter += L'\0';
    return filter;
}

// The pattern's extension without "*.": the one a typed name gets.
std::wstring extensionOf(const forms::FileKind &kind)
{
    const std::wstring pattern = kx::win::wide(kind.pattern);
    // The last dot counts: "*.txt" gives "txt". A pattern without a dot gives an empty string,
    // which runFileDialog passes on as null, so that no extension is added.
    const size_t dot = pattern.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : pattern.substr(dot + 1);
}

using FileDialog = BOOL(WINAPI *)(LPOPENFILENAMEW);

// comdlg32 brings shell32 and more with it: loaded at the first file dialog,
// not at every start; kept to the end, as a dialog may come again.
FileDialog fileDialog(bool save)
{
    // Only the system directory is searched, so a DLL of the same name beside the program is not
    // picked up. A failed load is remembered too: later calls return null without another try.
    static const HMODULE library = LoadLibraryExW(L"comdlg32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library)
        return nullptr;
    return reinterpret_cast<FileDialog>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, save ? "GetSaveFileNameW" : "GetOpenFileNameW")));
}

std::optional<std::string> runFileDialog(std::string_view title, const forms::FileKind &kind,
                                         std::string_view suggested, bool save)
{
    // Long paths: 32767 characters is the most the system takes.
    std::wstring path(32768, L'\0');
    const std::wstring name = kx::win::wide(suggested);
    // Overwrites as many NULs as the name has characters: a name of 9 leaves 32759 NULs behind it,
    // the first of which ends it for the dialog.
    path.replace(0, name.size(), name);
    const std::wstring filter = filterOf(kind);
    const std::wstring caption = kx::win::wide(title);
    const std::wstring extension = extensionOf(kind);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = DWORD(path.size());
    dialog.lpstrTitle = caption.c_str();
    dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    dialog.Flags = OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_EXPLORER |
                   (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
    const FileDialog show = fileDialog(save);
    // Cancelling, a dialog that fails and a library that did not load all give nullopt; the caller
    // cannot tell them apart.
    if (!show || !show(&dialog))
        return std::nullopt;
    // The string still has the buffer's full length; without the cut the NULs after the path would
    // be converted with it.
    path.resize(wcslen(path.c_str()));
    return kx::win::utf8(path);
}

} // namespace

std::optional<std::string> WinAsk::fileToSave(std::string_view title, const forms::FileKind &kind,
                                              std::string_view suggested)
{
    return runFileDialog(title, kind, suggested, true);
}

std::optional<std::string> WinAsk::fileToOpen(std::string_view title, const forms::FileKind &kind)
{
    return runFileDialog(title, kind, {}, false);
}

bool WinAsk::yesNo(std::string_view title, std::string_view question)
{
    // No is the default button, so a hasty Enter declines. A box that could not be shown returns 0
    // and counts as no.
    return MessageBoxW(GetActiveWindow(), kx::win::wide(question).c_str(), kx::win::wide(title).c_str(),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void WinAsk::tell(std::string_view title, std::string_view message, bool warning)
{
    MessageBoxW(GetActiveWindow(), kx::win::wide(message).c_str(), kx::win::wide(title).c_str(),
                MB_OK | (warning ? MB_ICONWARNING : MB_ICONINFORMATION));
}

} // namespace app::win
