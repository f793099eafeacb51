/*
 * Opens a driver instance and sets up its line on construction, and closes it on destruction.
 */
#include "DriverInstance.h"

#include "Qxxx860.h"

namespace kx {

Instance::Instance(uint8_t type, InitBlock init, uint8_t baudIndex, std::string host)
    : type_(type)
    , host_(std::move(host))
{
    // Points into the member, not the parameter, so the text lives as long as the instance.
    if (!host_.empty())
        init[KX_INIT_HOST] = reinterpret_cast<std::intptr_t>(host_.c_str());
    code_ = driverOpenInstance(type_, handle_, init);
    if (code_ != kx4860::kOk) {
        failed_ = Step::Open;
        return;
    }
    // Set before the line is configured, so that a failure there still gets the instance closed.
    open_ = true;
    code_ = configureLine(type_, handle_, baudIndex);
    if (code_ != kx4860::kOk)
        failed_ = Step::Line;
}

Instance::~Instance()
{
    if (!open_)
        return;
    driverCloseInstance(type_, handle_);
}

} // namespace kx
