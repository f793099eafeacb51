#include "Qxxx860.h"

#include "DriverLibrary.h"

#include <string>

namespace kx {

namespace {

// The one bound library. Entry points are null when not bound.
struct Binding {
    DriverLibrary library;
    void *init = nullptr;
    KxVersionFn version = nullptr;
    KxSetConfigFn setConfig = nullptr;
    KxGetConfigFn getConfig = nullptr;
    KxSendFn send = nullptr;
    KxDoneFn done = nullptr;
    KxErrorFn error = nullptr;
    // An instance exists: the library must not go away under it.
    bool instanceOpen = false;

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
    return reinterpret_cast<Fn>(library.symbol((std::string(stem) + '_' + entry).c_str()));
}

constexpr std::array<int32_t, 9> kBaudRates = {600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr std::array<int32_t, 9> kReplyTimeouts = {100, 100, 50, 25, 13, 7, 5, 5, 5};
constexpr uint8_t kDefaultBaudIndex = 4;

} // namespace

int32_t DriverInit(uint8_t type, KxHandle &handle, const InitBlock &init)
{
    InitBlock copy = init;
    Binding &b = binding();
    b.clearEntryPoints();
    // After a failed _Init nothing can reach the library any more; but code
    // of an instance that was never closed must stay mapped.
    if (b.instanceOpen)
        b.library.release();
    b.library.unload();
    b.instanceOpen = false;
    if (type >= kLibraryTable.size())
        return kNotBound;

    const DriverLibraryInfo &info = kLibraryTable[type];
    if (!b.library.load(info.stem))
        return kLibraryNotLoaded + type;

    const std::string_view stem = info.stem;
    b.version = entryPoint<KxVersionFn>(b.library, stem, "Version");
    b.init = entryPoint<void *>(b.library, stem, "Init");
    b.setConfig = entryPoint<KxSetConfigFn>(b.library, stem, "SetConfig");
    b.getConfig = entryPoint<KxGetConfigFn>(b.library, stem, "GetConfig");
    b.send = entryPoint<KxSendFn>(b.library, stem, "Send");
    b.done = entryPoint<KxDoneFn>(b.library, stem, "Done");
    b.error = entryPoint<KxErrorFn>(b.library, stem, "Error");
    if (!b.version || !b.init || !b.setConfig || !b.getConfig || !b.send || !b.done || !b.error) {
        b.clearEntryPoints();
        b.library.unload();
        return kLibraryIncomplete + type;
    }

    int32_t result = 0;
    switch (info.initShape) {
    case InitShape::Value:
        result = reinterpret_cast<KxInitValueFn>(b.init)(&handle, int32_t(copy[0]));
        break;
    case InitShape::None:
        result = reinterpret_cast<KxInitNoneFn>(b.init)(&handle);
        break;
    case InitShape::Block:
        result = reinterpret_cast<KxInitBlockFn>(b.init)(&handle, copy.data());
        break;
    }
    if (result == 0 && handle == 0) {
        // Success without an instance breaks the contract: every later call
        // would go to handle 0 and look like success. Such a library is wrong.
        b.clearEntryPoints();
        b.library.unload();
        return kLibraryIncomplete + type;
    }
    b.instanceOpen = result == 0;
    return result;
}

int32_t DriverSetConfig(uint8_t type, KxHandle handle, uint32_t baud, uint32_t timeout, uint32_t repetitions)
{
    const Binding &b = binding();
    if (type >= kLibraryTable.size() || !b.setConfig)
        return kNotBound;
    return b.setConfig(handle, baud, timeout, repetitions);
}

int32_t DriverSend(uint8_t type, KxHandle handle, const ModuleArray &request, ModuleArray &response, int32_t &status,
                   int32_t &result)
{
    const Binding &b = binding();
    if (type >= kLibraryTable.size() || !b.send)
        return kNotBound;
    return b.send(handle, request.data(), response.data(), &status, &result);
}

int32_t DriverDone(uint8_t type, KxHandle &handle)
{
    Binding &b = binding();
    if (type >= kLibraryTable.size() || !b.done)
        return kNotBound;
    const int32_t result = b.done(&handle);
    b.clearEntryPoints();
    b.library.unload();
    b.instanceOpen = false;
    return result;
}

int32_t DriverErrorText(uint8_t type, uint32_t code, TextCodes &text)
{
    if (code < 100) {
        const Binding &b = binding();
        if (type >= kLibraryTable.size() || !b.error)
            return kNotBound;
        return b.error(int32_t(code), text.data());
    }
    const bool notLoaded = code >= kLibraryNotLoaded && code < kLibraryNotLoaded + kLibraryTable.size();
    const bool incomplete = code >= kLibraryIncomplete && code < kLibraryIncomplete + kLibraryTable.size();
    if (notLoaded)
        TextToCodes("chyba inicializace knihovny " + std::string(kLibraryTable[code - kLibraryNotLoaded].file), text);
    else if (incomplete)
        TextToCodes("chybná knihovna " + std::string(kLibraryTable[code - kLibraryIncomplete].file), text);
    else
        TextToCodes("neznámý chybový kód", text);
    return 0;
}

void ModuleTransaction(uint8_t type, KxHandle handle, uint8_t address, uint8_t command, uint8_t subIndex,
                       std::array<uint8_t, 5> &data, uint8_t &status, ModuleArray &response)
{
    if (handle == 0)
        return;
    ModuleArray request{};
    request[0] = address;
    request[1] = command;
    request[2] = subIndex;
    for (size_t i = 0; i < data.size(); ++i)
        request[3 + i] = data[i];

    int32_t statusRegister = 0;
    int32_t result = 0;
    const int32_t sent = DriverSend(type, handle, request, response, statusRegister, result);
    if (sent != 0)
        result = sent;
    status = uint8_t(result);
    if (result == 0) {
        data[0] = uint8_t(statusRegister);
        for (size_t i = 1; i < data.size(); ++i)
            data[i] = uint8_t(response[i - 1]);
    } else {
        data.fill(0);
    }
}

int32_t BaudFromIndex(uint8_t index)
{
    return kBaudRates[index < kBaudRates.size() ? index : kDefaultBaudIndex];
}

uint8_t BaudToIndex(int32_t baud)
{
    for (size_t i = 0; i < kBaudRates.size(); ++i) {
        if (kBaudRates[i] == baud)
            return uint8_t(i);
    }
    return kDefaultBaudIndex;
}

int32_t ReplyTimeoutForBaud(uint32_t index)
{
    return kReplyTimeouts[index < kReplyTimeouts.size() ? index : kDefaultBaudIndex];
}

} // namespace kx
