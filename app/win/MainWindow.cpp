#include "MainWindow.h"

#include <cstdio>

namespace app::win {

// The main window's close: the settings are saved (the logic's close, which
// tells of a file that cannot be written), and the program ends.
class MainWindow::Window : public FormWindow {
public:
    explicit Window(MainWindow &main)
        : FormWindow(main.form_)
        , main_(main)
    {
    }

protected:
    void closeRequested() override
    {
        // A modal dialog is closed first, as its owner is disabled.
        if (main_.running_ || !main_.form_.closing())
            return;
        DestroyWindow(handle());
    }

    LRESULT message(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            break;
        case WM_QUERYENDSESSION:
            // A sequence writing to the module must not be cut off.
            return forms::Form::anySequence() ? FALSE : TRUE;
        case WM_ENDSESSION:
            // The process ends soon after: the settings are saved now. With
            // nothing open the window closes as its close box closes it, a
            // failed save asked of no one.
            if (wParam) {
                main_.form_.reportUnattended(stderr);
                if (main_.running_ || forms::Form::anySequence())
                    main_.form_.saveSettings();
                else if (main_.form_.closing())
                    DestroyWindow(handle());
            }
            return 0;
        default:
            break;
        }
        return FormWindow::message(message, wParam, lParam);
    }

private:
    MainWindow &main_;
};

MainWindow::MainWindow()
    : window_(std::make_unique<Window>(*this))
{
    form_.attachDialogs(this);
    form_.attachAsk(&ask_);
}

MainWindow::~MainWindow()
{
    form_.attachDialogs(nullptr);
    form_.attachAsk(nullptr);
}

HWND MainWindow::handle() const
{
    return window_->handle();
}

void MainWindow::show(int how)
{
    ShowWindow(window_->handle(), how);
    UpdateWindow(window_->handle());
}

void MainWindow::run(forms::Dialog dialog, kx::TData &data)
{
    const std::unique_ptr<forms::Form> logic = forms::makeDialog(dialog, data, ask_);
    running_ = true;
    runModal(*logic, window_->handle());
    running_ = false;
}

} // namespace app::win
