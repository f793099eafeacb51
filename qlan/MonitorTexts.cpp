/*
 * Turns an instance record into the texts of the diagnostics window, without any window calls.
 * monitorValues fills one string for each entry of monitor::Value, whose order is that of
 * kMonitorLayout, so a text and its place share an index. The helpers above it format numbers,
 * lists and character codes.
 */
#include "MonitorTexts.h"

#include "Instance.h"
#include "kx4860/Cp1250.h"

#include <cstdio>

namespace qlan {

namespace {

// Upper case, at least two digits; a negative entry as its 32-bit pattern.
std::string hex(uint32_t value)
{
    // Holds the eight digits of a 32-bit value and the NUL.
    char text[12];
    std::snprintf(text, sizeof text, "%02X", unsigned(value));
    return text;
}

template <typename Values, typename Format> std::string joined(const Values &values, size_t count, Format format)
{
    std::string text;
    // The separator goes before each item but the first: 1 and 255 through hex give "01 - FF".
    for (size_t i = 0; i < count; ++i)
        text += (i ? " - " : "") + format(values[i]);
    return text;
}

std::string characters(const std::array<int32_t, 16> &codes, size_t count)
{
    std::string bytes;
    // Each code is cut to its low byte and read as Windows-1250; count must not exceed 16.
    for (size_t i = 0; i < count; ++i)
        bytes += char(uint8_t(codes[i]));
    return kx4860::cp1250::toUtf8(bytes);
}

} // namespace

std::string decimalText(uint32_t value)
{
    return std::to_string(value);
}

std::array<std::string, monitor::Count> monitorValues(const TData &data)
{
    using namespace monitor;
    std::array<std::string, Count> v;
    v[Version] = "2.00";
    // The elements as the 32-bit values of the contract: -1 is 4294967295.
    v[Parameters] = joined(data.init, data.init.size(), [](uintptr_t e) { return decimalText(uint32_t(e)); });
    v[HostText] = kx4860::cp1250::toUtf8(data.host);
    v[UdpWait] = decimalText(data.udpWait);
    // Only the first eight entries of a request go into its datagram.
    v[Sent] = joined(data.lastRequest, 8, [](int32_t e) { return hex(uint32_t(e)); });
    v[Received] = joined(data.lastResponse, 16, [](int32_t e) { return hex(uint32_t(e)); });
    // The result code of the exchange; the status byte out of the reply is StatusRegister below.
    v[ReceiveStatus] = hex(data.lastResult);
    char counter[12];
    std::snprintf(counter, sizeof counter, "%08X", unsigned(data.counter));
    v[MessageId] = counter;
    v[Duration] = decimalText(data.duration);
    v[ModuleType] = characters(data.moduleType, 8);
    v[ModuleVersion] = characters(data.moduleVersion, 4);
    v[Baud] = decimalText(data.baud);
    v[Timeout] = decimalText(data.timeoutSetting);
    v[Repetitions] = decimalText(data.repetitions);
    v[StatusRegister] = hex(data.lastStatus);
    v[RepetitionCount] = decimalText(data.repetitionCount);
    v[TimeStamp] = decimalText(data.timeStamp);
    return v;
}

} // namespace qlan
