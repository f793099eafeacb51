/*
 * Gives the configuration dialogs their status line, connection check and sequence hooks, all on
 * the main window's record.
 */
#include "ConfigForm.h"

namespace forms {

ConfigForm::ConfigForm(const Description &description, kx::TData *data, ControlId status)
    : Form(description)
    , data_(data)
    , status_(status)
{
}

void ConfigForm::status(std::string_view text)
{
    showNow(status_, std::string(text));
}

bool ConfigForm::connectionOpen() const
{
    return data_ && data_->connected && data_->driverHandle != 0;
}

// Uses data_ unchecked, so connectionOpen() must have returned true first.
kx::Connection ConfigForm::connection() const
{
    return {data_->interfaceType, data_->driverHandle, data_->moduleAddress};
}

// Both hooks capture this window and must not outlive it.
kx::Hooks ConfigForm::hooks(std::string (*progress)(int percent))
{
    return {[this] { pause(); }, [this, progress](int percent) { status(progress(percent)); }};
}

void ConfigForm::showFailure(const kx::SequenceResult &result)
{
    status(" " + result.text);
}

} // namespace forms
