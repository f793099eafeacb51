// A software KX-4860 module: request text in, reply text out, registers kept.
// No I/O here; the server around it carries the datagrams.
#pragma once

#include "kx4860/Commands.h"

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace sim {

// Ways to misbehave, for tests. The defaults behave as a sound module.
struct Faults {
    enum class Case { Upper, LowerData, LowerAll };

    bool drop = false;             // no reply at all
    int delayMs = 0;               // reply this much later
    bool wrongEcho = false;        // sub-index of the echo off by one
    bool badChecksum = false;      // checksum off by one
    Case letterCase = Case::Upper; // lower-case hexadecimal in data, or everywhere
    bool nonHex = false;           // first data byte "G1", checksum matching
    bool sixteenBytes = false;     // sixteen data bytes whatever the command
    int ignoreWritesTo = -1;       // register whose writes are not kept
    int failFrom = -1;             // no reply for registers from this one on
    int failAt = -1;               // no reply for this one register
    int replyLength = -1;          // cut the reply to this many bytes; -1: CR LF after the checksum
    int padTo = 0;                 // fill the reply with junk after its end to this many bytes
    bool garbage = false;          // reply with random bytes instead
    std::string strayFrom;         // the server first sends a bogus reply from this address
    int floodCount = 0;            // ... and this many junk datagrams from there
    int floodSize = 0;             // of this many bytes each
};

// The registers and commands of the module, as the program knows them.
namespace reg = kx4860::reg;
namespace cmd = kx4860::cmd;

inline constexpr std::string_view kTypeName = "KX-4860 ";
inline constexpr std::string_view kVersion = "2.01";

// What the module answers to eight request bytes.
struct Answer {
    uint8_t status = 0; // the module's status register
    std::array<uint8_t, 16> data{};
    size_t count = 4; // data bytes: 16 for command 202
};

class Module {
public:
    Module();

    // The answer to a request's bytes, or none when the module stays silent
    // (another address, or a fault). Faults of the text form do not apply.
    std::optional<Answer> answer(const std::array<uint8_t, 8> &request);

    // The reply datagram, or none when the module stays silent: for a
    // request that is not well-formed, for another module address, or by a
    // fault.
    std::optional<std::string> handle(std::string_view request);

    uint8_t registerValue(int index) const { return registers_.at(size_t(index)); }
    void setRegister(int index, uint8_t value) { registers_.at(size_t(index)) = value; }
    // The address the module answers to; a new one takes effect at restart.
    uint8_t address() const { return address_; }
    // Register 63 and the address it answers to, as after a restart.
    void setAddress(uint8_t address)
    {
        registers_[reg::kAddress] = address;
        address_ = address;
    }

    Faults faults;

private:
    std::string reply(const std::array<uint8_t, 8> &request, const Answer &answer);

    std::array<uint8_t, 256> registers_{};
    uint8_t address_;
    std::minstd_rand junk_{4860}; // the same garbage in every run
};

// The eight request bytes of a well-formed request: the tag, sixteen
// hexadecimal digits and their checksum.
std::optional<std::array<uint8_t, 8>> parseRequest(std::string_view request);

} // namespace sim
