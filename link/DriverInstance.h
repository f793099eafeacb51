// An instance of the bound driver library for one module: opened with its
// own init block, its line set up, closed again when it goes. What a scan's
// worker and the tool talk through.
#pragma once

#include "Dekl.h"
#include "Sequences.h"

#include <cstdint>
#include <string>

namespace kx {

class Instance {
public:
    enum class Step { None, Open, Line }; // what failed: driverOpenInstance, configureLine

    // `host`: the Windows-1250 text the LAN types' init block points at
    // (KX_INIT_HOST); the instance keeps its own copy while it is open.
    Instance(uint8_t type, InitBlock init, uint8_t baudIndex, std::string host = {});
    ~Instance();
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;

    // kOk, or what opening or setting up the line failed with.
    int32_t code() const { return code_; }
    Step failedStep() const { return failed_; }
    uint8_t type() const { return type_; }
    Connection connection(uint8_t address) const { return {type_, handle_, address}; }

private:
    uint8_t type_;
    std::string host_;
    KxHandle handle_ = 0;
    bool open_ = false;
    int32_t code_ = 0;
    Step failed_ = Step::None;
};

} // namespace kx
