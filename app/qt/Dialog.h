// A dialog of forms/ as a Qt dialog: fixed size, centred, modal when run.
// While the logic runs a module sequence, closing it does nothing and Esc
// stops the sequence.
#pragma once

#include "QtForm.h"

#include <QDialog>
#include <memory>

namespace app {

class Dialog : public QDialog {
public:
    explicit Dialog(forms::Form &form, QWidget *parent = nullptr);
    ~Dialog() override;

    forms::Form &form() const { return renderer_->form(); }
    void done(int result) override;

protected:
    // What the window manager shows again (a restore from minimised) keeps
    // what the user typed or read: the logic hears of an opening only.
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<QtForm> renderer_;
};

} // namespace app
