// What the contract and exchange tests do with the loaded library, the
// same on every platform.
#include "QlanLibrary.h"

#include <chrono>

namespace qlantest {

namespace {

// Looks the name up through symbol() and casts the address to the contract's function type. A
// missing export gives null, which ends up as a null member of Entries.
template <typename Fn> Fn entry(const char *name)
{
    return reinterpret_cast<Fn>(symbol(name));
}

} // namespace

const Entries &qlan()
{
    // Filled once, on the first call. The language makes this initialisation thread-safe, so host
    // threads may ask for the table at the same time.
    static const Entries entries = [] {
        Entries e;
        e.version = entry<KxVersionFn>("QLAN_Version");
        e.init = entry<KxInitBlockFn>("QLAN_Init");
        e.setConfig = entry<KxSetConfigFn>("QLAN_SetConfig");
        e.getConfig = entry<KxGetConfigFn>("QLAN_GetConfig");
        e.send = entry<KxSendFn>("QLAN_Send");
        e.done = entry<KxDoneFn>("QLAN_Done");
        e.error = entry<KxErrorFn>("QLAN_Error");
        return e;
    }();
    return entries;
}

std::string hostName(HostKind kind)
{
    return kind == HostKind::Window ? "WindowThread" : "ConsoleThread";
}

double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Instance::Instance(uint16_t port, intptr_t replyTimeout, intptr_t flags, std::string host)
    : hostText(std::move(host))
{
    // The block holds a bare pointer into hostText, so the text is a member that lives as long as
    // the instance.
    block[KX_INIT_HOST] = reinterpret_cast<intptr_t>(hostText.c_str());
    block[KX_INIT_PORT] = port;
    block[KX_INIT_TIMEOUT] = replyTimeout;
    block[KX_INIT_FLAGS] = flags;
    // When init was not found, initResult stays -1 and handle stays 0, so the destructor has
    // nothing to release.
    if (qlan().init)
        initResult = qlan().init(&handle, block.data());
}

Instance::~Instance()
{
    if (handle)
        qlan().done(&handle);
}

Instance::Outcome Instance::send(std::initializer_list<int32_t> entries)
{
    Codes request{};
    size_t i = 0;
    // Entries not listed stay 0. The list must hold at most KX_ARRAY_SIZE values, since the index
    // is not checked.
    for (int32_t e : entries)
        request[i++] = e;
    Outcome out{};
    out.status = -7;
    out.result = -7;
    out.response.fill(-7);
    const double start = nowMs();
    out.own = qlan().send(handle, request.data(), out.response.data(), &out.status, &out.result);
    out.ms = nowMs() - start;
    return out;
}

} // namespace qlantest
