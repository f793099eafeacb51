#include "Server.h"

#include "kx4860/Datagram.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

sockaddr_in endpoint(const std::string &address, uint16_t port)
{
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1)
        throw std::runtime_error("not an IPv4 address: " + address);
    return at;
}

int boundSocket(const sockaddr_in &at)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error(std::string("cannot create a UDP socket: ") + std::strerror(errno));
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&at), sizeof at) != 0) {
        const int error = errno;
        ::close(fd);
        char address[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &at.sin_addr, address, sizeof address);
        throw std::runtime_error(std::string("cannot bind to ") + address + " port " +
                                 std::to_string(ntohs(at.sin_port)) + ": " + std::strerror(error));
    }
    return fd;
}

} // namespace

Server::Server(const std::string &bindAddress, uint16_t port)
{
    fd_ = boundSocket(endpoint(bindAddress, port));
    sockaddr_in local{};
    socklen_t size = sizeof local;
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&local), &size);
    port_ = ntohs(local.sin_port);
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(fd_);
        throw std::runtime_error("cannot create a pipe");
    }
}

Server::~Server()
{
    stop();
    ::close(fd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void Server::start()
{
    thread_ = std::thread([this] { run(); });
}

void Server::wake() const
{
    const char byte = 1;
    if (::write(wake_[1], &byte, 1) < 0) {
        // The pipe is full, so a wake-up is already waiting.
    }
}

void Server::stop()
{
    wake();
    if (thread_.joinable())
        thread_.join();
}

void Server::run()
{
    char buffer[65536];
    for (;;) {
        pollfd entries[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        const int ready = ::poll(entries, 2, sendDue());
        if (ready < 0 && errno != EINTR)
            return;
        if (ready > 0 && (entries[1].revents & POLLIN))
            return;
        if (ready <= 0 || !(entries[0].revents & POLLIN))
            continue;
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t size = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &fromSize);
        if (size >= 0)
            serve(std::string(buffer, size_t(size)), from);
    }
}

void Server::serve(const std::string &request, const sockaddr_in &from)
{
    ++requests_;
    std::optional<std::string> reply;
    Faults faults;
    {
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
    pending_.push_back({Clock::now() + std::chrono::milliseconds(faults.delayMs), std::move(*reply), from});
}

void Server::sendStray(const Faults &faults, const std::string &reply, const sockaddr_in &to)
{
    // The right echo and a right checksum, but other values.
    std::string bogus = reply.substr(0, kx4860::kEchoSize) + "5AEEEEEEEE";
    unsigned sum = 0;
    for (size_t i = kx4860::kDatagramTag.size(); i < bogus.size(); ++i)
        sum += uint8_t(bogus[i]);
    char checksum[3];
    std::snprintf(checksum, sizeof checksum, "%02X", unsigned(uint8_t(-sum)));
    bogus += checksum;
    int fd = -1;
    try {
        fd = boundSocket(endpoint(faults.strayFrom, 0));
    } catch (const std::runtime_error &) {
        return; // no such local address: nothing stray goes out
    }
    const auto send = [&](const std::string &bytes) {
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    };
    send(bogus);
    const std::string junk(size_t(faults.floodSize), 'J');
    for (int i = 0; i < faults.floodCount; ++i)
        send(junk);
    ::close(fd);
}

int Server::sendDue()
{
    const auto now = Clock::now();
    int next = -1;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->due <= now) {
            ::sendto(fd_, it->reply.data(), it->reply.size(), 0, reinterpret_cast<const sockaddr *>(&it->to),
                     sizeof it->to);
            ++replies_;
            it = pending_.erase(it);
            continue;
        }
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
