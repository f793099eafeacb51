// The address and baud rate dialog: reads and writes the module's own
// communication address (register 63) and baud-rate index (register 62).
#pragma once

#include "DialogSupport.h"

class QComboBox;
class QLineEdit;

// The text as a whole number within [low, high] into `value`; false, and
// `value` untouched, for anything else.
bool TextNaBajt(const QString &text, uint8_t low, uint8_t high, uint8_t &value);

class TForm12 : public ConfigDialog {
public:
    static constexpr uint8_t kAddressRegister = 63;
    static constexpr uint8_t kBaudRegister = 62;

    explicit TForm12(QWidget *parent = nullptr);

    void FormShow();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();

    void PrectiOkno(kx::TKonfigurace &configuration);
    void ZapisOkno(const kx::TKonfigurace &configuration);
    void PrectiData(kx::TKonfigurace &configuration);
    void ZapisData(kx::TKonfigurace configuration);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Shows a failed transaction's text; true when it failed.
    bool Failed(uint8_t status);

    QLineEdit *Edit1;
    QComboBox *ComboBox1;
};
