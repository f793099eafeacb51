// The kx4860-sim program as a user starts it: a real process on an
// ephemeral loopback port, stopped with Ctrl+C.
#include "Framing.h"

#include <QProcess>
#include <QRegularExpression>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class SimProgram {
public:
    explicit SimProgram(QStringList extra)
    {
        process_.start(QStringLiteral(SIM_PATH), QStringList{"--port", "0"} + extra);
        if (!process_.waitForStarted(5000) || !process_.waitForReadyRead(5000))
            return;
        const QString line = QString::fromUtf8(process_.readLine());
        const auto match = QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)")).match(line);
        port = match.hasMatch() ? match.captured(1).toUShort() : 0;
    }
    ~SimProgram()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }

    // Sends the request from a fresh socket; the reply, or none within a second.
    std::optional<std::string> ask(const qlan::RequestBytes &bytes) const
    {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        const std::string datagram = qlan::requestDatagram(bytes);
        sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        pollfd entry{fd, POLLIN, 0};
        std::optional<std::string> reply;
        char buffer[2048];
        if (poll(&entry, 1, 1000) == 1) {
            const ssize_t size = recv(fd, buffer, sizeof buffer, 0);
            if (size >= 0)
                reply = std::string(buffer, size_t(size));
        }
        close(fd);
        return reply;
    }

    QProcess process_;
    uint16_t port = 0;
};

const qlan::RequestBytes kIdentify = {1, 200, 0, 0, 0, 0, 0, 0};

TEST(SimProgram, AnswersLogsAndStopsOnCtrlC)
{
    SimProgram sim({"--verbose"});
    ASSERT_NE(sim.port, 0);
    const auto reply = sim.ask(kIdentify);
    ASSERT_TRUE(reply);
    EXPECT_EQ(qlan::checkReply(qlan::requestText(kIdentify), *reply, 4).result, 0);
    EXPECT_EQ(reply->substr(15, 8), "4B582D34") << "\"KX-4\"";
    ASSERT_TRUE(sim.process_.waitForReadyRead(5000));
    const QString log = QString::fromUtf8(sim.process_.readLine());
    EXPECT_TRUE(log.startsWith(QStringLiteral("[VERUD]01C8000000000000E4\\r\\n\\x00 -> [VERUD]01C800004B582D34"))) << log.toStdString();

    kill(pid_t(sim.process_.processId()), SIGINT);
    ASSERT_TRUE(sim.process_.waitForFinished(5000));
    EXPECT_EQ(sim.process_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.process_.exitCode(), 0);
}

TEST(SimProgram, FaultsFromTheCommandLine)
{
    SimProgram silent({"--drop"});
    ASSERT_NE(silent.port, 0);
    EXPECT_FALSE(silent.ask(kIdentify));

    SimProgram broken({"--bad-checksum", "--reply-length", "25"});
    const auto reply = broken.ask(kIdentify);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->size(), 25u);
    EXPECT_EQ(qlan::checkReply(qlan::requestText(kIdentify), *reply, 4).result, qlan::kChecksumError);
}

TEST(SimProgram, RefusesBadArguments)
{
    for (const QStringList &args : {QStringList{"--port", "70000"}, QStringList{"--bind", "nowhere"},
                                    QStringList{"--frobnicate"}, QStringList{"--delay"}}) {
        QProcess process;
        process.start(QStringLiteral(SIM_PATH), args);
        ASSERT_TRUE(process.waitForFinished(5000));
        EXPECT_NE(process.exitCode(), 0) << args.join(u' ').toStdString();
        EXPECT_FALSE(process.readAllStandardError().isEmpty());
    }
}

} // namespace
