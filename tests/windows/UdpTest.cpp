// A UDP exchange from a Windows program (Winsock) with kx4860-sim running on
// this machine: the sim fixture starts it on 127.0.0.1 and hands its port over
// in KX_SIM_PORT.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Starts Winsock for each test and undoes it afterwards. A test stores its socket in socket_, so
// it is closed even when an assertion leaves the test early.
class Winsock : public ::testing::Test {
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        // Reached only if WSAStartup succeeded, as a failed ASSERT returns from SetUp. TearDown
        // runs even then, and this flag keeps it from an unmatched WSACleanup.
        started_ = true;
    }
    void TearDown() override
    {
        // The socket is closed first, while Winsock is still started.
        if (socket_ != INVALID_SOCKET)
            closesocket(socket_);
        if (started_)
            WSACleanup();
    }

    SOCKET socket_ = INVALID_SOCKET;

private:
    bool started_ = false;
};

TEST_F(Winsock, SimulatorAnswersIdentificationRequest)
{
    const char *portText = std::getenv("KX_SIM_PORT");
    ASSERT_NE(portText, nullptr) << "no KX_SIM_PORT: run under ctest, whose sim fixture sets it";
    const int port = std::atoi(portText);
    // atoi gives 0 for text that is no number, which this rejects. The upper bound keeps the
    // u_short cast below from wrapping, as 65536 would become port 0.
    ASSERT_GT(port, 0);
    ASSERT_LT(port, 65536);

    socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_NE(socket_, INVALID_SOCKET) << WSAGetLastError();
    sockaddr_in module{};
    module.sin_family = AF_INET;
    module.sin_port = htons(u_short(port));
    ASSERT_EQ(inet_pton(AF_INET, "127.0.0.1", &module.sin_addr), 1);

    // Module address 1, identification; the terminating zero is sent too.
    static const char request[] = "[VERUD]01C8000000000000E4\r\n";
    // 7 characters of tag, 18 of digits, CR and LF make 27, and the terminating zero makes 28.
    static_assert(sizeof request == 28);
    ASSERT_EQ(sendto(socket_, request, int(sizeof request), 0, reinterpret_cast<const sockaddr *>(&module),
                     int(sizeof module)),
              int(sizeof request))
        << WSAGetLastError();

    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket_, &readable);
    timeval limit{5, 0};
    // Bounds the wait, since recvfrom alone would block forever if no reply came. Winsock ignores
    // the first argument; the result is 1 for the one readable socket and 0 on timeout.
    ASSERT_EQ(select(0, &readable, nullptr, nullptr, &limit), 1) << "no reply within 5 s";

    char reply[512];
    sockaddr_in from{};
    int fromLength = int(sizeof from);
    const int length = recvfrom(socket_, reply, int(sizeof reply), 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
    ASSERT_GT(length, 0) << WSAGetLastError();
    EXPECT_EQ(from.sin_addr.s_addr, module.sin_addr.s_addr);
    EXPECT_EQ(from.sin_port, module.sin_port);
    // Built from the received length, because recvfrom adds no terminating zero.
    const std::string text(reply, size_t(length));
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("[VERUD]01C800", 0), 0u) << text;
}

} // namespace
