// The main window of forms/ as a Qt main window: its menu bar, its status
// bar, and the dialogs it opens, each a new one for each opening.
#pragma once

#include "Hlavni.h"
#include "QtAsk.h"
#include "QtForm.h"

#include <QLabel>
#include <QMainWindow>
#include <memory>

namespace app {

class MainWindow : public QMainWindow, public forms::Dialogs {
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    forms::TForm1 &form() { return form_; }
    // The record; null when it could not be made.
    kx::TData *data() const { return form_.data(); }
    // Status bar panel 0 to 3.
    QLabel *panel(int index) const;
    // Closes as the close box does, for a stop from outside (a signal): no
    // one may be there to answer a message box, so the logic reports on
    // stderr.
    void closeForTermination();

    void run(forms::Dialog dialog, kx::TData &data) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    forms::TForm1 form_;
    QtAsk ask_{this};
    std::unique_ptr<QtForm> renderer_;
};

} // namespace app
