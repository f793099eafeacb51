// The main window of forms/ as a Win32 window: its menu bar, its status bar,
// and the dialogs it opens, each a new modal window for each opening.
#pragma once

#include "FormWindow.h"
#include "Hlavni.h"
#include "WinAsk.h"

#include <memory>

namespace app::win {

class MainWindow : public forms::Dialogs {
public:
    MainWindow();
    ~MainWindow() override;
    MainWindow(const MainWindow &) = delete;
    MainWindow &operator=(const MainWindow &) = delete;

    forms::TForm1 &form() { return form_; }
    // Null once the window is gone: the program ends.
    HWND handle() const;
    void show(int how);

    void run(forms::Dialog dialog, kx::TData &data) override;

private:
    class Window;

    forms::TForm1 form_;
    WinAsk ask_;
    std::unique_ptr<Window> window_;
    bool running_ = false; // a dialog is open
};

} // namespace app::win
