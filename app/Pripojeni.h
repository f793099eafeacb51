// The connection dialog: choose the interface and its parameters, the
// module's address and baud rate, and initialise the connection.
#pragma once

#include "DialogSupport.h"

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace app {

class TForm2 : public GuardedDialog {
public:
    explicit TForm2(QWidget *parent = nullptr);

    // The main window's record; the dialog does not own it.
    void setData(kx::TData *data) { data_ = data; }

    void FormShow();
    void ComboBox2Change();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Shows the parameter fields of the interface type, filled from the record.
    void applyParameterTable(int type);
    void setPanel(const QString &text);
    // The interface parameters into the record and its init block; false,
    // with the reason shown, when one is refused.
    bool takeParameters(uint8_t type);
    bool takeUdpParameters(uint8_t type);

    kx::TData *data_ = nullptr;
    QLabel *Label3, *Label6, *Label7;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4;
    QComboBox *ComboBox1, *ComboBox2;
    QLabel *Panel1;
};

} // namespace app
