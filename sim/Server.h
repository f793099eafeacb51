// The UDP side of the software module: answers each request datagram to the
// address and port it came from. Runs on a thread of its own, or in the
// caller's thread until asked to stop.
#pragma once

#include "Module.h"
#include "UdpSocket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

class Server {
public:
    // Binds to the address and port (0: one the system chooses); raises
    // std::runtime_error when it cannot.
    Server(const std::string &bindAddress, uint16_t port);
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    uint16_t port() const { return socket_.port(); }
    // Serves until stop() or wake().
    void run();
    // run() on a thread of its own; returns once that thread runs.
    void start();
    void stop();
    // Ends run(); safe to call from a signal handler.
    void wake() const;

    void setVerbose(bool verbose) { verbose_ = verbose; }
    void setFaults(const Faults &faults);
    uint8_t registerValue(int index) const;
    void setRegister(int index, uint8_t value);
    void setAddress(uint8_t address);
    // Datagrams received, and replies sent (strays not counted).
    uint64_t requests() const { return requests_; }
    uint64_t replies() const { return replies_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        Clock::time_point due;
        std::string reply;
        Peer to;
    };

    void serve(const std::string &request, const Peer &from);
    // A bogus reply, and the flood if asked, from the fault's other address.
    void sendStray(const Faults &faults, const std::string &reply, const Peer &to);
    // Sends the replies whose time has come; ms until the next one, or -1.
    int sendDue();

    UdpSocket socket_;
    bool verbose_ = false;
    mutable std::mutex mutex_;
    Module module_;
    std::vector<Pending> pending_;
    std::atomic<uint64_t> requests_{0};
    std::atomic<uint64_t> replies_{0};
    std::condition_variable runningChanged_;
    bool running_ = false; // the thread of start() has begun
    std::thread thread_;
};

} // namespace sim
