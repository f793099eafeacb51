// The commands on top of the module sequences: one module at a time
// (identify, get, set, restart, backup, restore), every module of a
// targets file, and the scans, on workers of their own over the LAN.
#pragma once

#include "Options.h"
#include "Output.h"
#include "Scan.h"
#include "Sequences.h"

#include <functional>
#include <string>

namespace cli {

// An instance of the bound driver library for one module, its line set up;
// closed again when it goes.
class Session {
public:
    Session(const Endpoint &endpoint, int pauseMs);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // 0, or what opening or setting up the line failed with.
    int32_t code() const { return code_; }
    // Opening, or setting up the line: what failed.
    const std::string &failedStep() const { return failedStep_; }
    kx::Connection connection(uint8_t address) const { return {endpoint_.type, handle_, address}; }
    const Endpoint &endpoint() const { return endpoint_; }
    // Between two transactions.
    void pause() const;
    kx::Hooks hooks() const;

private:
    Endpoint endpoint_;
    int pauseMs_;
    std::string hostText_; // the init block points at it while the instance is open
    KxHandle handle_ = 0;
    bool open_ = false;
    int32_t code_ = 0;
    std::string failedStep_;
};

// The init block of an endpoint, as the connection dialog fills it;
// `hostText` keeps the host's Windows-1250 text it points at.
kx::InitBlock initBlockFor(const Endpoint &endpoint, std::string &hostText);

using kx::isSilence;

// One command on one module. progress: percent done, may be empty.
Report runOne(const Plan &plan, const Endpoint &endpoint, const FieldValues &fields,
              const std::function<void(int)> &progress);

// The whole run: binds the driver library, runs the plan, prints; the exit code.
int run(const Plan &plan, Console &console);

} // namespace cli
