// The Wireshark dissector (packaging/wireshark/kx4860.lua) read by tshark,
// on a capture this test writes itself: requests made as QLAN makes them,
// replies as the software module makes them, then a reply with a status
// error, one with a wrong checksum and a datagram of another protocol.
#include "../support/Process.h"
#include "Framing.h"
#include "Module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One packet of the capture. `time` is in seconds and may have a fraction, kept down to
// microseconds in the file; `from` and `to` are taken apart at the dots by address().
struct Datagram {
    double time;
    std::string from; // IPv4 in dots
    uint16_t fromPort;
    std::string to;
    uint16_t toPort;
    std::string payload;
};

// High byte first, the order of the IPv4 and UDP headers.
void put16(std::string &out, uint16_t v)
{
    out += char(v >> 8);
    out += char(v & 0xFF);
}

// Low byte first, the order this capture file is written in.
void put32le(std::string &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

std::string address(const std::string &dotted)
{
    std::string bytes;
    std::istringstream parts(dotted);
    for (std::string part; std::getline(parts, part, '.');)
        bytes += char(std::stoi(part));
    return bytes;
}

// An IPv4 packet with a UDP datagram in it.
std::string packet(const Datagram &d)
{
    std::string udp;
    put16(udp, d.fromPort);
    put16(udp, d.toPort);
    // The length includes the UDP header's 8 bytes, and the IP length below adds 20 more: the 15
    // characters of "hello, not ours" give 23 and 43.
    put16(udp, uint16_t(8 + d.payload.size()));
    put16(udp, 0); // no UDP checksum, as IPv4 allows
    udp += d.payload;
    std::string ip = {char(0x45), 0};
    put16(ip, uint16_t(20 + udp.size()));
    // Packet number 1, no fragments, 64 hops, protocol 17 for UDP and a checksum of 0. The
    // checksum must be 0 while the sum is made and is filled in at bytes 10 and 11 afterwards.
    ip += std::string{0, 1, 0, 0, 64, 17, 0, 0};
    ip += address(d.from) + address(d.to);
    uint32_t sum = 0;
    for (size_t i = 0; i < ip.size(); i += 2)
        sum += uint32_t(uint8_t(ip[i]) << 8 | uint8_t(ip[i + 1]));
    // Carries are added back in until the sum fits 16 bits: 0x2ABCD becomes 0xABCD + 2 = 0xABCF.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    const uint16_t checksum = uint16_t(~sum);
    ip[10] = char(checksum >> 8);
    ip[11] = char(checksum & 0xFF);
    return ip + udp;
}

// A classic pcap file of raw IPv4 packets.
void writeCapture(const std::filesystem::path &path, const std::vector<Datagram> &datagrams)
{
    std::string file;
    // Readers learn from this number the byte order of the rest, and that fractions of a second
    // are microseconds.
    put32le(file, 0xA1B2C3D4);
    file += std::string{2, 0, 4, 0}; // version 2.4
    put32le(file, 0);                // time zone
    put32le(file, 0);                // accuracy
    put32le(file, 65535);            // snapshot length
    put32le(file, 101);              // raw IP
    for (const Datagram &d : datagrams) {
        const std::string bytes = packet(d);
        const auto seconds = uint32_t(d.time);
        put32le(file, seconds);
        // The half rounds to the nearest microsecond: 1.002 - 1 can come out just under 0.002, and
        // cutting it off would give 1999.
        put32le(file, uint32_t((d.time - seconds) * 1e6 + 0.5));
        put32le(file, uint32_t(bytes.size()));
        put32le(file, uint32_t(bytes.size()));
        file += bytes;
    }
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before tshark opens it.
    std::ofstream(path, std::ios::binary) << file;
}

// The module's reply to a request, as the software module gives it.
std::string reply(sim::Module &module, const qlan::RequestBytes &request)
{
    return module.handle(qlan::requestDatagram(request)).value();
}

// The reply with its checksum one off.
std::string spoilChecksum(std::string text)
{
    // The checksum is the two hex digits before the line end. One is added in eight bits, so FF
    // becomes 00, which is just as wrong.
    const size_t at = text.find("\r\n") - 2;
    const uint8_t wrong = uint8_t(std::stoi(text.substr(at, 2), nullptr, 16) + 1);
    return text.replace(at, 2, qlan::hexByte(wrong));
}

// The fields tshark finds, one line a frame: "name=value;..." per field.
std::vector<std::map<std::string, std::string>> dissect(const std::filesystem::path &capture)
{
    // The order here is the order of the columns in tshark's output, by which the values are named
    // again below.
    const std::vector<std::string> fields = {
        "frame.number",      "_ws.col.Protocol", "kx4860.kind",   "kx4860.address",     "kx4860.command",
        "kx4860.register",   "kx4860.value",     "kx4860.status", "kx4860.reply_value", "kx4860.checksum.good",
        "kx4860.request_in", "kx4860.reply_in",  "kx4860.time",   "_ws.expert.message", "kx4860.characters"};
    // Two passes, so that a request names the reply that follows it.
    std::vector<std::string> args = {"-2",
                                     "-r",
                                     capture.string(),
                                     "-X",
                                     "lua_script:" KX_DISSECTOR,
                                     "-T",
                                     "fields",
                                     "-E",
                                     "separator=;",
                                     "-E",
                                     "occurrence=a",
                                     "-E",
                                     "aggregator=,"};
    // A field that occurs several times in a frame comes as one value joined by commas, as
    // "63,63,1,0" in the test.
    for (const std::string &field : fields)
        args.insert(args.end(), {"-e", field});
    Process tshark("/usr/bin/tshark", args);
    EXPECT_EQ(tshark.finish(std::chrono::seconds(60)), 0) << tshark.err();
    std::vector<std::map<std::string, std::string>> frames;
    std::istringstream lines(tshark.out());
    for (std::string line; std::getline(lines, line);) {
        std::map<std::string, std::string> frame;
        std::istringstream values(line);
        for (const std::string &field : fields) {
            // `value` starts empty for each field, so a field past the end of a short line is
            // stored as empty and at() in the test finds every name.
            std::string value;
            std::getline(values, value, ';');
            frame[field] = value;
        }
        frames.push_back(frame);
    }
    EXPECT_EQ(tshark.err().find("Lua Error"), std::string::npos) << tshark.err();
    EXPECT_EQ(tshark.out().find("Lua Error"), std::string::npos) << tshark.out();
    return frames;
}

TEST(Dissector, RequestsRepliesTheirLinkAndWhatIsWrong)
{
    sim::Module module;
    const qlan::RequestBytes read = {1, 102, 0, 0, 63, 63, 0, 0};
    const qlan::RequestBytes write = {1, 103, 0, 0, 48, 48, 20, 20};
    const qlan::RequestBytes identify = {1, 200, 0, 0, 0, 0, 0, 0};
    const std::string readReply = reply(module, read);
    const std::string writeReply = reply(module, write);
    // A status error: the module's status register is not 0.
    std::string statusReply = reply(module, identify);
    // Status first, checksum after: the two status digits at 13 lie within the 16 characters from
    // 7 that the checksum covers. With it made anew, the status is all that is wrong with this
    // reply.
    statusReply.replace(13, 2, "04");
    statusReply.replace(statusReply.find("\r\n") - 2, 2,
                        qlan::hexByte(qlan::checksum(std::string_view(statusReply).substr(7, 16))));
    const std::string badReply = spoilChecksum(reply(module, identify));

    // The process id keeps test programs running at the same time from writing to one file.
    const std::filesystem::path capture =
        std::filesystem::temp_directory_path() / ("kx4860-dissector-" + std::to_string(::getpid()) + ".pcap");
    writeCapture(capture, {
                              {1.000, "127.0.0.1", 40000, "127.0.0.2", 5000, qlan::requestDatagram(read)},
                              {1.002, "127.0.0.2", 5000, "127.0.0.1", 40000, readReply},
                              {1.100, "127.0.0.1", 40000, "127.0.0.2", 5000, qlan::requestDatagram(write)},
                              {1.103, "127.0.0.2", 5000, "127.0.0.1", 40000, writeReply},
                              // On another port: found by the datagram's tag.
                              {1.200, "127.0.0.1", 40001, "127.0.0.3", 6000, qlan::requestDatagram(identify)},
                              {1.205, "127.0.0.3", 6000, "127.0.0.1", 40001, statusReply},
                              {1.300, "127.0.0.1", 40001, "127.0.0.3", 6000, qlan::requestDatagram(identify)},
                              {1.304, "127.0.0.3", 6000, "127.0.0.1", 40001, badReply},
                              // Another protocol on the module's port is left to others.
                              {1.400, "127.0.0.1", 40002, "127.0.0.4", 5000, "hello, not ours"},
                          });
    const auto frames = dissect(capture);
    // Removed before the assertions, so that a failing one leaves no file behind.
    std::filesystem::remove(capture);
    // The rows are indexed from here on, so a wrong number of them has to end the test.
    ASSERT_EQ(frames.size(), 9u);

    // tshark counts frames from 1 and the vector from 0: frames[0] is frame 1, and its reply is
    // frame 2.
    const auto &readRequest = frames[0];
    EXPECT_EQ(readRequest.at("kx4860.kind"), "request");
    EXPECT_EQ(readRequest.at("kx4860.command"), "102");
    EXPECT_EQ(readRequest.at("kx4860.register"), "63");
    EXPECT_EQ(readRequest.at("kx4860.checksum.good"), "1");
    EXPECT_EQ(readRequest.at("kx4860.reply_in"), "2");
    const auto &readAnswer = frames[1];
    EXPECT_EQ(readAnswer.at("kx4860.kind"), "reply");
    EXPECT_EQ(readAnswer.at("kx4860.status"), "0x00");
    EXPECT_EQ(readAnswer.at("kx4860.reply_value"), "63,63,1,0") << "value 3: register 63 holds the address 1";
    EXPECT_EQ(readAnswer.at("kx4860.request_in"), "1");
    EXPECT_EQ(readAnswer.at("kx4860.time"), "0.002000000");

    EXPECT_EQ(frames[2].at("kx4860.register"), "48");
    EXPECT_EQ(frames[2].at("kx4860.value"), "20");
    EXPECT_EQ(frames[3].at("kx4860.reply_value"), "48,48,20,0");
    EXPECT_EQ(frames[3].at("kx4860.request_in"), "3");

    EXPECT_EQ(frames[4].at("kx4860.kind"), "request") << "by its tag, on port 6000";
    EXPECT_EQ(frames[5].at("kx4860.status"), "0x04");
    EXPECT_EQ(frames[5].at("_ws.expert.message"), "The module's status register is 0x04");
    EXPECT_EQ(frames[5].at("kx4860.characters"), "KX-4");
    EXPECT_EQ(frames[5].at("kx4860.request_in"), "5");

    // The identify request was sent twice from the same port, as frames 5 and 7; a reply with a
    // wrong checksum is still linked, and to the later one.
    EXPECT_EQ(frames[7].at("kx4860.checksum.good"), "0");
    EXPECT_NE(frames[7].at("_ws.expert.message").find("Wrong checksum"), std::string::npos);
    EXPECT_EQ(frames[7].at("kx4860.request_in"), "7") << "its own request, not the earlier one";

    EXPECT_EQ(frames[8].at("_ws.col.Protocol"), "UDP");
    EXPECT_EQ(frames[8].at("kx4860.kind"), "");
}

} // namespace
