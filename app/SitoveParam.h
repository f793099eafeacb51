// The network parameters dialog: reads and writes the module's IP address,
// subnet mask, gateway, UDP port and UDP time-out, one register each byte,
// every write checked by a read-back; and restarts the module.
#pragma once

#include "DialogSupport.h"

#include <array>

class QLineEdit;

// The text as a whole number within [lowest, highest] into `value`; false,
// and `value` untouched, for anything else.
bool TextNaSlovo(const QString &text, uint16_t lowest, uint16_t highest, uint16_t &value);

// One write of V into register R and its read-back (which again carries V).
// 0, the failed transaction's status, or 9 when the read-back differs;
// `error` receives the text to show.
uint8_t ZapisRegistr(uint8_t interfaceType, KxHandle handle, uint8_t address, uint8_t registerIndex, uint8_t value,
                     QString &error);

class TForm5 : public ConfigDialog {
public:
    // First registers of the groups.
    static constexpr uint8_t kIpRegister = 0;
    static constexpr uint8_t kMaskRegister = 4;
    static constexpr uint8_t kGatewayRegister = 8;
    static constexpr uint8_t kPortRegister = 32;
    static constexpr uint8_t kTimeoutRegister = 48;

    explicit TForm5(QWidget *parent = nullptr);

    void FormShow();
    void PrectiData(kx::TKonfigurace &configuration);
    void ZapisData(kx::TKonfigurace configuration);
    void RestartModulu();
    void PrectiOkno(kx::TKonfigurace &configuration);
    void ZapisOkno(kx::TKonfigurace configuration);

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::array<QLineEdit *, 14> edits_{}; // Edit1 to Edit14
};
