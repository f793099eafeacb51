// One module's driver instance as the tool opens it from an endpoint: the
// module link's Instance, the pause between transactions, and what failed
// in the tool's words.
#pragma once

#include "DriverInstance.h"
#include "Resolve.h"
#include "Scan.h"
#include "Sequences.h"

#include <memory>
#include <string>

namespace cli {

// The init block of an endpoint, as kx::initBlockOf builds it for the
// connection dialog; `hostText` keeps the host's Windows-1250 text it
// points at.
kx::InitBlock initBlockFor(const Endpoint &endpoint, std::string &hostText);

// An instance for the endpoint, named in a trace by its host and port.
std::unique_ptr<kx::Instance> openInstance(const Endpoint &endpoint);

// "127.0.0.2:5000/1", "address 1 (com)"
std::string endpointPlace(const Endpoint &endpoint);

// What failed in opening an instance: "opening the connection to ...",
// "setting up the line at 9600 Bd".
std::string failedStepText(const Endpoint &endpoint, kx::Instance::Step step);

using kx::isSilence;

// An instance of the bound driver library for one module, its line set up;
// closed again when it goes.
class Session {
public:
    Session(const Endpoint &endpoint, int pauseMs);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // 0, or what opening or setting up the line failed with.
    int32_t code() const { return instance_->code(); }
    // Opening, or setting up the line: what failed.
    std::string failedStep() const { return failedStepText(endpoint_, instance_->failedStep()); }
    kx::Connection connection(uint8_t address) const { return instance_->connection(address); }
    const Endpoint &endpoint() const { return endpoint_; }
    // Between two transactions; a stop ends it early.
    void pause() const;
    // Between a write and its read-back: the whole pause, stop or not.
    void settle() const;
    kx::Hooks hooks() const;
    // A transaction was left waiting in the library at a stop: the
    // instance stays open, as closing it under that wait is not safe.
    void leaveOpen() const { leftOpen_ = true; }

private:
    Endpoint endpoint_;
    int pauseMs_;
    std::unique_ptr<kx::Instance> instance_;
    mutable bool leftOpen_ = false;
};

// The pause of --pause, for the module link's sequences.
std::function<void()> pauseOf(int pauseMs);

} // namespace cli
