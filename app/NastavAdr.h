// The address and baud rate dialog: reads and writes the module's own
// communication address (register 63) and baud-rate index (register 62).
#pragma once

#include "DialogSupport.h"
#include "kx4860/Commands.h"

class QComboBox;
class QLineEdit;

namespace app {

// The text as a whole number within [low, high] into `value`; false, and
// `value` untouched, for anything else.
bool TextNaBajt(const QString &text, uint8_t low, uint8_t high, uint8_t &value);

class TForm12 : public ConfigDialog {
public:
    static constexpr uint8_t kAddressRegister = kx4860::reg::kAddress;
    static constexpr uint8_t kBaudRegister = kx4860::reg::kBaudIndex;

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
    QLineEdit *Edit1;
    QComboBox *ComboBox1;
};

} // namespace app
