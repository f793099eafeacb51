// The main window: owns the connection record for the whole run, opens the
// dialogs from its menu and shows the connected module in its status bar.
#pragma once

#include "Dekl.h"

#include <QMainWindow>
#include <array>
#include <memory>

class QLabel;

namespace app {

class TForm1 : public QMainWindow {
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Null when the record could not be allocated.
    kx::TData *data() const { return data_.get(); }
    QLabel *panel(int index) const { return panels_.at(size_t(index)); }

    void Pipojen1Click();
    void AdresaRychlost1Click();
    void NastavAIN1Click();
    void Konec2Click();
    // Closes as the close box does, for a stop from outside (a signal): a
    // settings file that cannot be written is reported on stderr, since no
    // one may be there to answer a message box.
    void closeForTermination();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormClose();
    void refreshStatusPanels();

    std::unique_ptr<kx::TData> data_;
    std::array<QLabel *, 4> panels_{};
    bool closed_ = false;
    bool terminating_ = false;
};

} // namespace app
