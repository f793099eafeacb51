/*
 * Keeps one driver library bound for the whole process and sends all calls to modules through its
 * entry points. DriverInit binds and opens the first instance, driverOpenInstance adds more on the
 * same binding, and DriverDone closes one and drops the binding. The instance count decides
 * whether the library may be unmapped or has to stay in memory for code still running. Only that
 * count is atomic, so binding and unbinding must not overlap other calls. Failures of the binding
 * itself are returned as codes beside those of the library, and DriverErrorText tells the two
 * apart by range.
 */
#include "Qxxx860.h"

#include "DriverLibrary.h"
#include "Trace.h"
#include "kx4860/BaudRates.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>

namespace kx {

namespace {

// The one bound library. Entry points are null when not bound.
struct Binding {
    DriverLibrary library;
    // Untyped because the signature of _Init depends on the interface; callInit casts it to the
    // right one.
    void *init = nullptr;
    KxVersionFn version = nullptr;
    KxSetConfigFn setConfig = nullptr;
    KxGetConfigFn getConfig = nullptr;
    KxSendFn send = nullptr;
    KxDoneFn done = nullptr;
    KxErrorFn error = nullptr;
    // Meaningful only while the entry points are set: the initial 0 is also the COM port type, so
    // the callers test a pointer as well.
    uint8_t type = 0;
    // Instances exist: the library must not go away under them.
    std::atomic<int> instances{0};
    BindDetail detail;

    void clearEntryPoints()
    {
        init = nullptr;
        version = nullptr;
        setConfig = nullptr;
        getConfig = nullptr;
        send = nullptr;
        done = nullptr;
        error = nullptr;
    }
};

Binding &binding()
{
    static Binding instance;
    return instance;
}

template <typename Fn> Fn entryPoint(const DriverLibrary &library, std::string_view stem, const char *entry)
{
    // The stem and the entry name make the exported name: "QCOM860" and "Init" give QCOM860_Init.
    return reinterpret_cast<Fn>(library.symbol((std::string(stem) + '_' + entry).c_str()));
}

using kx4860::kBaudRates;
using kx4860::kDefaultBaudIndex;
using kx4860::kLibraryIncomplete;
using kx4860::kLibraryNotLoaded;
using kx4860::kNotBound;
using kx4860::kOk;
using kx4860::kReplyTimeouts;

int32_t callInit(const Binding &b, KxHandle &handle, const InitBlock &init)
{
    InitBlock copy = init; // the library sees a block private to the call
    // Goes by the bound type, not a caller's argument, so the cast matches the library that init
    // came from. The type indexes the table unchecked; driverBind stores only types that have a
    // row.
    switch (kInterfaceTypes[b.type].initShape) {
    case InitShape::Value:
        return reinterpret_cast<KxInitValueFn>(b.init)(&handle, int32_t(copy[0]));
    case InitShape::None:
        return reinterpret_cast<KxInitNoneFn>(b.init)(&handle);
    case InitShape::Block:
        return reinterpret_cast<KxInitBlockFn>(b.init)(&handle, copy.data());
    }
    return kNotBound;
}

} // namespace

int32_t driverBind(uint8_t type)
{
    Binding &b = binding();
    // Cleared before anything can fail, so each early return below leaves the wrappers answering
    // kNotBound instead of calling into the previous library.
    b.clearEntryPoints();
    // After a failed _Init nothing can reach the library any more; but code
    // of an instance that was never closed must stay mapped.
    if (b.instances > 0)
        b.library.release();
    b.library.unload();
    b.instances = 0;
    b.detail = {};
    const InterfaceType *row = interfaceType(type);
    if (!row)
        return kNotBound;
    const bool loaded = b.library.load(row->stem);
    // Recorded before the result is looked at, so that a failed load can be explained too.
    b.detail = {b.library.attempt(), {}};
    // The type travels in the code: a failure for type 3 returns kLibraryNotLoaded + 3, from which
    // DriverErrorText finds QUSB4860.DLL.
    if (!loaded)
        return kLibraryNotLoaded + type;

    const std::string_view stem = row->stem;
    // The pointer's own type selects the cast. A missing entry is noted and the search goes on, so
    // the detail lists all that are absent, not just the first.
    const auto bind = [&]<typename Fn>(Fn &to, const char *entry) {
        to = entryPoint<Fn>(b.library, stem, entry);
        if (!to)
            b.detail.missing.push_back(std::string(stem) + '_' + entry);
    };
    bind(b.version, "Version");
    bind(b.init, "Init");
    bind(b.setConfig, "SetConfig");
    bind(b.getConfig, "GetConfig");
    bind(b.send, "Send");
    bind(b.done, "Done");
    bind(b.error, "Error");
    if (!b.detail.missing.empty()) {
        b.clearEntryPoints();
        b.library.unload();
        return kLibraryIncomplete + type;
    }
    b.type = type;
    return kOk;
}

const BindDetail &driverBindDetail()
{
    return binding().detail;
}

int32_t DriverInit(uint8_t type, KxHandle &handle, const InitBlock &init)
{
    if (const int32_t bound = driverBind(type); bound != kOk)
        return bound;
    Binding &b = binding();
    const int32_t result = callInit(b, handle, init);
    if (result == kOk && handle == 0) {
        // Success without an instance breaks the contract: every later call
        // would go to handle 0 and look like success. Such a library is wrong.
        b.clearEntryPoints();
        b.library.unload();
        return kLibraryIncomplete + type;
    }
    // A failed _Init leaves the library bound without an instance, so that its _Error can still
    // explain the code.
    b.instances = result == kOk ? 1 : 0;
    if (result == kOk)
        traceInstance(type, handle, init);
    return result;
}

int32_t DriverSetConfig(uint8_t type, KxHandle handle, uint32_t baud, uint32_t timeout, uint32_t repetitions)
{
    const Binding &b = binding();
    if (!interfaceType(type) || !b.setConfig)
        return kNotBound;
    return b.setConfig(handle, baud, timeout, repetitions);
}

int32_t DriverSend(uint8_t type, KxHandle handle, const ModuleArray &request, ModuleArray &response, int32_t &status,
                   int32_t &result)
{
    const Binding &b = binding();
    if (!interfaceType(type) || !b.send)
        return kNotBound;
    return b.send(handle, request.data(), response.data(), &status, &result);
}

int32_t DriverDone(uint8_t type, KxHandle &handle)
{
    Binding &b = binding();
    if (!interfaceType(type) || !b.done)
        return kNotBound;
    // Done while the handle still has its value, since _Done receives its address.
    forgetTraceInstance(type, handle);
    const int32_t result = b.done(&handle);
    // After this the wrappers give kNotBound until the next bind, even if other instances are
    // still open.
    b.clearEntryPoints();
    if (--b.instances > 0)
        b.library.release(); // other instances still run its code
    b.library.unload();
    b.instances = 0;
    return result;
}

int32_t driverOpenInstance(uint8_t type, KxHandle &handle, const InitBlock &init)
{
    Binding &b = binding();
    // The type must be the bound one: the handle would otherwise come from a different library
    // than the caller asked for.
    if (!interfaceType(type) || !b.init || b.type != type)
        return kNotBound;
    const int32_t result = callInit(b, handle, init);
    // Unlike in DriverInit, the library stays bound here, because other instances may be using it.
    if (result == kOk && handle == 0)
        return kLibraryIncomplete + type;
    if (result == kOk) {
        ++b.instances;
        traceInstance(type, handle, init);
    }
    return result;
}

int32_t driverCloseInstance(uint8_t type, KxHandle &handle)
{
    Binding &b = binding();
    if (!interfaceType(type) || !b.done || b.type != type)
        return kNotBound;
    forgetTraceInstance(type, handle);
    const int32_t result = b.done(&handle);
    // Counted down whatever _Done returned, as the handle is not to be used again; the binding
    // stays for further instances.
    --b.instances;
    return result;
}

int32_t DriverErrorText(uint8_t type, uint32_t code, TextCodes &text)
{
    // The code is unsigned, so a negative result cast to it becomes a large number and gets the
    // program's text instead of going to the library.
    if (code < uint32_t(kLibraryNotLoaded)) {
        const Binding &b = binding();
        if (!interfaceType(type) || !b.error)
            return kNotBound;
        return b.error(int32_t(code), text.data());
    }
    // One code per table row, so the subtraction below stays inside the table.
    const bool notLoaded = code >= kLibraryNotLoaded && code < kLibraryNotLoaded + kInterfaceTypes.size();
    const bool incomplete = code >= kLibraryIncomplete && code < kLibraryIncomplete + kInterfaceTypes.size();
    if (notLoaded)
        TextToCodes("chyba inicializace knihovny " + std::string(kInterfaceTypes[code - kLibraryNotLoaded].file), text);
    else if (incomplete)
        TextToCodes("chybná knihovna " + std::string(kInterfaceTypes[code - kLibraryIncomplete].file), text);
    else
        TextToCodes("neznámý chybový kód", text);
    return kOk;
}

void ModuleTransaction(uint8_t type, KxHandle handle, uint8_t address, uint8_t command, uint8_t subIndex,
                       std::array<uint8_t, 5> &data, uint8_t &status, ModuleArray &response)
{
    // Status, data and response keep what the caller had in them.
    if (handle == 0)
        return;
    ModuleArray request{};
    request[0] = address;
    request[1] = command;
    request[2] = subIndex;
    // Elements 3 to 7 complete the eight bytes; the rest of the array stays 0.
    for (size_t i = 0; i < data.size(); ++i)
        request[3 + i] = data[i];

    int32_t statusRegister = 0;
    int32_t result = 0;
    const bool traced = tracing();
    // The steady clock measures the duration, unaffected by a clock change; the wall clock only
    // dates the record.
    const auto start = std::chrono::steady_clock::now();
    const auto startWall = std::chrono::system_clock::now();
    const int32_t sent = DriverSend(type, handle, request, response, statusRegister, result);
    // A call that failed as a whole overrides the module's result, so one value tells success
    // below.
    if (sent != kOk)
        result = sent;
    if (traced) {
        TraceRecord record;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(startWall.time_since_epoch()).count();
        // 1500 ms since the epoch gives second 1 and 500 milliseconds.
        record.when = std::time_t(ms / 1000);
        record.milliseconds = int(ms % 1000);
        record.type = type;
        record.handle = handle;
        std::copy_n(request.begin(), record.request.size(), record.request.begin());
        record.statusRegister = statusRegister;
        std::copy_n(response.begin(), record.reply.size(), record.reply.begin());
        record.result = result;
        record.durationMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        traceTransaction(record);
    }
    status = uint8_t(result);
    if (result == kOk) {
        // The register takes the first place and shifts the reply by one: response 0 to 3 go to
        // data 1 to 4.
        data[0] = uint8_t(statusRegister);
        for (size_t i = 1; i < data.size(); ++i)
            data[i] = uint8_t(response[i - 1]);
    } else {
        data.fill(0);
    }
}

int32_t BaudFromIndex(uint8_t index)
{
    // An index beyond the table gives the default rate, so a corrupt setting cannot read past the
    // end.
    return kBaudRates[index < kBaudRates.size() ? index : kDefaultBaudIndex];
}

uint8_t BaudToIndex(int32_t baud)
{
    for (size_t i = 0; i < kBaudRates.size(); ++i) {
        if (kBaudRates[i] == baud)
            return uint8_t(i);
    }
    // A rate not in the table maps to the default index, so converting it back gives the default
    // rate, not the one passed in.
    return kDefaultBaudIndex;
}

int32_t ReplyTimeoutForBaud(uint32_t index)
{
    return kReplyTimeouts[index < kReplyTimeouts.size() ? index : kDefaultBaudIndex];
}

} // namespace kx
