// The tool as a user runs it, and kx4860-sim processes for it to talk to:
// each on a loopback address and a port of its own choosing, with a log of
// every request it received.
#pragma once

#include "../support/Process.h"
#include "CliSupport.h"
#include "ExeDir.h"
#include "Fields.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One kx4860-sim process.
class Simulator {
public:
    using Request = std::array<uint8_t, 8>;

    // port 0: one the system chooses.
    explicit Simulator(std::string host = "127.0.0.2", std::vector<std::string> extra = {}, uint16_t port = 0)
        : host_(std::move(host))
        , process_(SIM_PATH, [&] {
            std::vector<std::string> args = {"--bind", host_, "--port", std::to_string(port), "--verbose"};
            args.insert(args.end(), extra.begin(), extra.end());
            return args;
        }())
    {
        const auto line = process_.readLine();
        const std::string prefix = "kx4860-sim listening on " + host_ + ":";
        if (line && line->starts_with(prefix))
            port_ = uint16_t(std::stoi(line->substr(prefix.size())));
    }

    bool running() const { return port_ != 0; }
    const std::string &host() const { return host_; }
    uint16_t port() const { return port_; }
    std::string portText() const { return std::to_string(port_); }
    // The connection options that reach this module at `address`.
    std::vector<std::string> options(int address = 1) const
    {
        return {"--interface", "lan", "--host", host_, "--port", portText(), "-a", std::to_string(address)};
    }

    // The requests it has received since the last call, in order. A marker
    // datagram sent now comes after every one of them in its log.
    std::vector<Request> requests()
    {
        const std::string marker = "marker-" + std::to_string(++markers_) + " ";
        send(marker.substr(0, marker.size() - 1));
        std::vector<Request> found;
        while (const auto line = process_.readLine()) {
            if (line->starts_with(marker))
                return found;
            if (const auto request = parse(*line))
                found.push_back(*request);
        }
        ADD_FAILURE() << "kx4860-sim at " << host_ << " did not log its marker";
        return found;
    }

    // The registers written (command 103), in order.
    static std::vector<uint8_t> writes(const std::vector<Request> &requests)
    {
        std::vector<uint8_t> registers;
        for (const Request &r : requests) {
            if (r[1] == 103)
                registers.push_back(r[4]);
        }
        return registers;
    }

private:
    void send(const std::string &bytes) const
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port_);
        ::inet_pton(AF_INET, host_.c_str(), &to.sin_addr);
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        ::close(fd);
    }

    // "[VERUD]" and sixteen hexadecimal digits open a logged request.
    static std::optional<Request> parse(const std::string &line)
    {
        if (!line.starts_with("[VERUD]") || line.size() < 23)
            return std::nullopt;
        Request request{};
        for (size_t i = 0; i < request.size(); ++i)
            request[i] = uint8_t(std::stoi(line.substr(7 + 2 * i, 2), nullptr, 16));
        return request;
    }

    std::string host_;
    Process process_;
    uint16_t port_ = 0;
    int markers_ = 0;
};

// Modules on several loopback addresses sharing one port, as scan-hosts
// finds them: the first chooses the port, the others bind it too. Another
// program may hold that port on one of the addresses, so a few tries.
inline std::vector<std::unique_ptr<Simulator>>
modulesOnOnePort(const std::vector<std::pair<std::string, std::vector<std::string>>> &modules)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::vector<std::unique_ptr<Simulator>> started;
        for (const auto &[host, extra] : modules) {
            started.push_back(std::make_unique<Simulator>(host, extra, started.empty() ? 0 : started[0]->port()));
            if (!started.back()->running())
                break;
        }
        if (started.size() == modules.size() && started.back()->running())
            return started;
    }
    ADD_FAILURE() << "no port free on all of the addresses";
    return {};
}

struct ToolRun {
    std::optional<int> code; // none: it did not end in time, or a signal ended it
    std::string out;
    std::string err;
};

inline std::string toolPath()
{
    return (kx::executableDir() / "kx4860").string();
}

inline ToolRun runTool(const std::vector<std::string> &args, const std::string &input = {},
                       const std::string &program = toolPath())
{
    Process process(program, args, {}, input);
    ToolRun run;
    run.code = process.finish(std::chrono::seconds(60));
    run.out = process.out();
    run.err = process.err();
    return run;
}

inline std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline cli::Json parseJson(const std::string &text)
{
    return cli::Json::parse(text, nullptr, false);
}

// Lines of a text, without their ends.
inline std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> found;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        found.push_back(text.substr(pos, end - pos));
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return found;
}
