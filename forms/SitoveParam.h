// The network parameters dialog: reads and writes the module's IP address,
// subnet mask, gateway, UDP port and UDP time-out, one register each byte,
// every write checked by a read-back; and restarts the module.
#pragma once

#include "ConfigForm.h"
#include "kx4860/Commands.h"

namespace forms {

extern const Description kNetworkDialog;

// The text as a whole number within [lowest, highest] into `value`, as
// TextNaBajt reads it; false, and `value` untouched, for anything else.
bool TextNaSlovo(std::string_view text, uint16_t lowest, uint16_t highest, uint16_t &value);

class TForm5 : public ConfigForm {
public:
    // First registers of the groups.
    static constexpr uint8_t kIpRegister = kx4860::reg::kIp;
    static constexpr uint8_t kMaskRegister = kx4860::reg::kMask;
    static constexpr uint8_t kGatewayRegister = kx4860::reg::kGateway;
    static constexpr uint8_t kPortRegister = kx4860::reg::kPortLow;
    static constexpr uint8_t kTimeoutRegister = kx4860::reg::kTimeout;

    explicit TForm5(kx::TData *data);

    void FormShow();
    void PrectiData(kx::TKonfigurace &configuration);
    void ZapisData(kx::TKonfigurace configuration);
    void RestartModulu();
    // True when all fourteen boxes passed and are in `configuration`; the
    // first failing box's message, or the one blank, in the status panel.
    bool PrectiOkno(kx::TKonfigurace &configuration);
    void ZapisOkno(kx::TKonfigurace configuration);

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();

private:
    void onOpened() override { FormShow(); }
    void onPressed(ControlId button) override;
};

} // namespace forms
