/*
 * Answers request datagrams from one loop, with faults mixed in on demand. Each pass sends the
 * queued replies that are due, waits no longer than the next one allows, then takes the waiting
 * datagrams, has the module answer each and queues the answers. The queue is touched by the loop's
 * thread alone. The module and its faults are shared with the callers of the setters and so stay
 * behind the mutex, and the two counters are atomic.
 */
#include "Server.h"

#include "kx4860/Datagram.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace sim {

namespace {

// Bytes as a one-line log text.
std::string printable(const std::string &bytes)
{
    std::string text;
    for (unsigned char c : bytes) {
        if (c == '\r')
            text += "\\r";
        else if (c == '\n')
            text += "\\n";
        else if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        } else
            text += char(c);
    }
    return text;
}

} // namespace

Server::Server(const std::string &bindAddress, uint16_t port)
    : socket_(bindAddress, port)
{
}

Server::~Server()
{
    stop();
}

void Server::start()
{
    // Nothing the caller does next (a tight limit on descriptors, which a
    // sanitizer's checks of a starting thread need) meets the thread still
    // starting.
    thread_ = std::thread([this] {
        {
            // Set under the mutex, so that start() cannot miss the change between testing running_
            // and going to sleep.
            const std::lock_guard lock(mutex_);
            running_ = true;
        }
        runningChanged_.notify_all();
        run();
    });
    std::unique_lock lock(mutex_);
    runningChanged_.wait(lock, [this] { return running_; });
}

void Server::wake() const
{
    socket_.wake();
}

// The wake-up must come before the join, or the join would wait for a loop that has no other end.
// A second call, as from the destructor, finds nothing left to join.
void Server::stop()
{
    wake();
    if (thread_.joinable())
        thread_.join();
}

void Server::run()
{
    for (;;) {
        // With nothing queued sendDue() gives -1 and the wait has no end; with a reply due in 30
        // ms it lasts 30 ms at most.
        const UdpSocket::Event event = socket_.wait(sendDue());
        if (event == UdpSocket::Event::Woken)
            return;
        if (event != UdpSocket::Event::Datagram)
            continue;
        while (const auto datagram = socket_.receive())
            serve(datagram->first, datagram->second);
    }
}

void Server::serve(const std::string &request, const Peer &from)
{
    ++requests_;
    std::optional<std::string> reply;
    Faults faults;
    {
        // The faults are copied along with the reply, so that printing and sending go on without
        // the lock.
        std::lock_guard lock(mutex_);
        reply = module_.handle(request);
        faults = module_.faults;
    }
    if (verbose_) {
        std::printf("%s -> %s\n", printable(request).c_str(), reply ? printable(*reply).c_str() : "(no reply)");
        std::fflush(stdout);
    }
    if (!reply)
        return;
    if (!faults.strayFrom.empty())
        sendStray(faults, *reply, from);
    // Even with no delay the reply goes through the queue; it is then due at once, and the next
    // sendDue() sends it.
    pending_.push_back({Clock::now() + std::chrono::milliseconds(faults.delayMs), std::move(*reply), from});
}

void Server::sendStray(const Faults &faults, const std::string &reply, const Peer &to)
{
    // The right echo and a right checksum, but other values.
    std::string bogus = reply.substr(0, kx4860::kEchoSize) + "5AEEEEEEEE";
    unsigned sum = 0;
    // The sum leaves out the tag at the front. Its negated low byte is the checksum: a sum of
    // 0x234 gives 0xCC, and 0x34 + 0xCC ends in a zero byte.
    for (size_t i = kx4860::kDatagramTag.size(); i < bogus.size(); ++i)
        sum += uint8_t(bogus[i]);
    char checksum[3];
    std::snprintf(checksum, sizeof checksum, "%02X", unsigned(uint8_t(-sum)));
    bogus += checksum;
    std::optional<UdpSocket> stray;
    try {
        stray.emplace(faults.strayFrom, 0);
    } catch (const std::runtime_error &) {
        return; // no such local address: nothing stray goes out
    }
    stray->send(bogus, to);
    const std::string junk(size_t(faults.floodSize), 'J');
    for (int i = 0; i < faults.floodCount; ++i)
        stray->send(junk, to);
}

int Server::sendDue()
{
    const auto now = Clock::now();
    int next = -1;
    // The delay may change between requests, so the queue need not be in order of time and each
    // entry is looked at.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->due <= now) {
            socket_.send(it->reply, it->to);
            ++replies_;
            it = pending_.erase(it);
            continue;
        }
        // Rounded up: 0.4 ms cut down to 0 would have the loop spin without waiting until the
        // reply is due.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(it->due - now).count();
        next = next < 0 ? int(wait) : std::min(next, int(wait));
        ++it;
    }
    return next;
}

void Server::setFaults(const Faults &faults)
{
    std::lock_guard lock(mutex_);
    module_.faults = faults;
}

uint8_t Server::registerValue(int index) const
{
    std::lock_guard lock(mutex_);
    return module_.registerValue(index);
}

void Server::setRegister(int index, uint8_t value)
{
    std::lock_guard lock(mutex_);
    module_.setRegister(index, value);
}

void Server::setAddress(uint8_t address)
{
    std::lock_guard lock(mutex_);
    module_.setAddress(address);
}

} // namespace sim
