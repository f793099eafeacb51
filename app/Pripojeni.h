// The connection dialog: choose the interface and its parameters, the
// module's address and baud rate, and initialise the connection.
#pragma once

#include "DialogSupport.h"

class QComboBox;
class QLabel;
class QLineEdit;

class TForm2 : public GuardedDialog {
public:
    explicit TForm2(QWidget *parent = nullptr);

    // The main window's record; the dialog does not own it.
    void SetData(kx::TData *data) { data_ = data; }

    void FormShow();
    void ComboBox2Change();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Shows the parameter fields of the interface type, filled from the record.
    void ApplyParameterTable(int type);
    void SetPanel(const QString &text);
    // Closes the connection the sequence opened and shows why.
    void CloseAfterFailure(KxHandle &handle, const QString &message);

    kx::TData *data_ = nullptr;
    QLabel *Label3, *Label6, *Label7;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4;
    QComboBox *ComboBox1, *ComboBox2;
    QLabel *Panel1;
};
