// A fault of the form layer under a real window of the program's renderer:
// a button whose handler throws is pressed, the fault is told in a message
// box, and the window goes on handling what comes next. The window is made
// here, in-process, as the running program has no handler that throws.
#include "FormWindow.h"
#include "Program.h"
#include "Texts.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using winapp::kAnswer;
using winapp::utf8;
using winapp::wide;

constexpr forms::Control kControls[] = {
    {forms::Kind::Button, "Button1", 8, 8, 90, 25, "&Porucha", 0},
    {forms::Kind::Button, "Button2", 8, 40, 90, 25, "&Dobre", 1},
    {forms::Kind::Label, "Label1", 8, 72, 150, 0, "nic", -1},
};
constexpr forms::Description kFaulty{"Faulty", "Porucha", 180, 100, true, kControls};

consteval forms::ControlId id(std::string_view name)
{
    return forms::controlOf(kControls, name);
}

// Button1 looks up a control the window lacks; Button2 shows that it ran.
class Faulty : public forms::Form {
public:
    Faulty()
        : Form(kFaulty)
    {
    }

protected:
    void onPressed(forms::ControlId button) override
    {
        if (button == id("Button1"))
            indexOf("Label9"); // looked up as the program runs
        else
            setText(id("Label1"), "stisknuto");
    }
};

struct Box {
    DWORD thread = 0;
    HWND found = nullptr;
};

BOOL CALLBACK visitBox(HWND window, LPARAM parameter)
{
    auto &box = *reinterpret_cast<Box *>(parameter);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (std::wstring_view(className) == L"#32770" && IsWindowVisible(window)) {
        box.found = window;
        return FALSE;
    }
    return TRUE;
}

std::wstring textOf(HWND window)
{
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

TEST(W_KX4860Fault, AThrowingHandlerIsToldInABoxAndTheWindowGoesOn)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    Faulty form;
    std::string what;
    try {
        form.indexOf("Label9");
    } catch (const std::out_of_range &error) {
        what = error.what();
    }
    ASSERT_FALSE(what.empty());

    app::win::FormWindow window(form);
    window.show();
    app::win::processPending();
    const HWND label = window.control(form.indexOf("Label1"));
    ASSERT_EQ(utf8(textOf(label)), "nic");

    // The box runs its own loop on this thread, inside the press: another
    // thread reads it and presses its OK.
    std::atomic<bool> pressed{false};
    std::wstring title, message;
    bool seen = false;
    const DWORD thread = GetCurrentThreadId();
    std::thread watcher([&] {
        Box box{thread};
        eventually(
            [&] {
                EnumThreadWindows(box.thread, visitBox, reinterpret_cast<LPARAM>(&box));
                return box.found != nullptr || pressed;
            },
            kAnswer);
        if (!box.found)
            return;
        seen = true;
        title = textOf(box.found);
        wchar_t text[512] = {};
        GetDlgItemTextW(box.found, 0xFFFF, text, 512); // a message box's text
        message = text;
        PostMessageW(box.found, WM_COMMAND, IDOK, 0);
    });
    SendMessageW(window.control(form.indexOf("Button1")), BM_CLICK, 0, 0);
    pressed = true;
    watcher.join();

    ASSERT_TRUE(seen) << "no message box told the fault";
    EXPECT_EQ(utf8(title), forms::text::kFaultTitle);
    EXPECT_EQ(utf8(message), "Vnitřní chyba programu, akce nebyla dokončena.\n\n" + what);
    EXPECT_EQ(message, wide(forms::text::internalFault(what)));

    // The window is still there and still hears its buttons.
    ASSERT_TRUE(IsWindow(window.handle()));
    SendMessageW(window.control(form.indexOf("Button2")), BM_CLICK, 0, 0);
    app::win::processPending();
    EXPECT_EQ(form.state("Label1").text, "stisknuto");
    EXPECT_EQ(utf8(textOf(label)), "stisknuto");
}

} // namespace
