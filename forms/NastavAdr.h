// The address and baud rate dialog: reads and writes the module's own
// communication address (register 63) and baud-rate index (register 62).
#pragma once

#include "ConfigForm.h"
#include "FieldRules.h"

#include <array>

namespace forms {

extern const Description kAddressDialog;

// The text as a whole number within [low, high] into `value`, read as the
// windows read numbers (a sign, decimal digits, or hexadecimal after "$" or
// "0x"); false, and `value` untouched, for anything else.
bool TextNaBajt(std::string_view text, uint8_t low, uint8_t high, uint8_t &value);

// "600 Bd" ... "115200 Bd": the items of a baud-rate list.
std::vector<std::string> baudItems();

class TForm12 : public ConfigForm {
public:
    static constexpr uint8_t kAddressRegister = kx4860::reg::kAddress;
    static constexpr uint8_t kBaudRegister = kx4860::reg::kBaudIndex;

    explicit TForm12(kx::TData *data);

    void FormShow();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();

    // True when the window's values passed and are in `configuration`;
    // the message, or the one blank, in the status panel.
    bool PrectiOkno(kx::TKonfigurace &configuration);
    void ZapisOkno(const kx::TKonfigurace &configuration);
    void PrectiData(kx::TKonfigurace &configuration);
    void ZapisData(kx::TKonfigurace configuration);

private:
    void onOpened() override { FormShow(); }
    void onPressed(ControlId button) override;
};

} // namespace forms
