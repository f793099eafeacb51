// The connection dialog: choose the interface and its parameters, the
// module's address and baud rate, and initialise the connection.
#pragma once

#include "Dekl.h"
#include "Form.h"

namespace forms {

extern const Description kConnectionDialog;

class TForm2 : public Form {
public:
    // The main window's record; the dialog never owns it. Null: the dialog
    // does nothing at all.
    explicit TForm2(kx::TData *data);

    void FormShow();
    void ComboBox2Change();
    void Button1Click();
    void Button2Click();

private:
    void onOpened() override { FormShow(); }
    void onPressed(ControlId button) override;
    void onSelected(ControlId list) override;

    // Shows the parameter fields of the interface type, filled from the record.
    void applyParameterTable(int type);
    void showPanel(std::string text);
    // The interface parameters into the record and its init block; false,
    // with the reason shown, when one is refused.
    bool takeParameters(uint8_t type);
    bool takeUdpParameters(uint8_t type);
    bool takeComPort();

    kx::TData *data_;
};

} // namespace forms
