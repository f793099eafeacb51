// The seven entry points of QLAN.
#include "QLAN.h"

#include "Instance.h"
#include "kx4860/BaudRates.h"
#include "kx4860/ResultCodes.h"
#include "kx4860/ResultTexts.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_set>

namespace {

using qlan::TData;

using kx4860::kInvalidHandle;
using kx4860::kNetworkError;
using kx4860::kNoMemory;
using kx4860::kOk;
using kx4860::kWrongBaudRate;
using kx4860::kWrongInitParameters;

constexpr uint32_t kMaxTimeoutSetting = 10000;
constexpr uint32_t kMaxRepetitions = 15;
constexpr int32_t kVersion = 201;

// The instances open now. A handle is the address of its record; one the
// library did not hand out, or has closed, is refused rather than followed.
// (A closed handle can come back as a later instance's.)
std::mutex openLock;
std::unordered_set<KxHandle> &open()
{
    static auto *handles = new std::unordered_set<KxHandle>; // used until the very end
    return *handles;
}

TData *instance(KxHandle handle)
{
    std::lock_guard lock(openLock);
    return open().count(handle) ? reinterpret_cast<TData *>(handle) : nullptr;
}

} // namespace

extern "C" {

KX_DRIVER_EXPORT int32_t KX_DRIVER_CALL QLAN_Version(int32_t *version)
{
    if (!version)
        return kInvalidHandle;
    *version = kVersion;
    return kOk;
}

KX_DRIVER_EXPORT int32_t KX_DRIVER_CALL QLAN_Init(KxHandle *handle, const intptr_t *init)
{
    if (!handle || *handle != 0)
        return kInvalidHandle;
    if (!init)
        return kWrongInitParameters;
    std::unique_ptr<TData> data(new (std::nothrow) TData);
    if (!data) {
        *handle = 0;
        return kNoMemory;
    }
    std::copy_n(init, KX_INIT_BLOCK_SIZE, data->init.begin());
    const char *host = reinterpret_cast<const char *>(init[KX_INIT_HOST]);
    // Digits and dots that are no address are refused here, as no host is:
    // never a name to look up.
    if (!host || *host == '\0' || (qlan::digitsAndDotsOnly(host) && !qlan::dottedAddress(host))) {
        *handle = 0;
        return kWrongInitParameters;
    }
    data->host = host;
    data->port = int32_t(init[KX_INIT_PORT]);
    data->replyTimeout = uint32_t(init[KX_INIT_TIMEOUT]);

    if (!data->endpoint.open()) {
        *handle = 0;
        return kNetworkError;
    }
    data->hostProgram = &qlan::currentHost();
    data->window = data->hostProgram->createMonitor(*data);
    // The contract's pause after aiming the endpoint: hosts written against
    // it may count on it, and it keeps a burst of Init calls from flooding
    // the network stack.
    std::this_thread::sleep_for(qlan::kInitPause);
    if (data->window && (init[KX_INIT_FLAGS] & KX_INIT_SHOW_WINDOW))
        data->window->showWindow();
    const KxHandle opened = reinterpret_cast<KxHandle>(data.release());
    {
        std::lock_guard lock(openLock);
        open().insert(opened);
    }
    *handle = opened;
    return kOk;
}

KX_DRIVER_EXPORT int32_t KX_DRIVER_CALL QLAN_SetConfig(KxHandle handle, uint32_t baud, uint32_t timeout,
                                                       uint32_t repetitions)
{
    TData *data = instance(handle);
    if (!data)
        return kInvalidHandle;
    timeout = std::min(timeout, kMaxTimeoutSetting);
    repetitions = std::min(repetitions, kMaxRepetitions);
    if (!kx4860::isBaudRate(baud))
        return kWrongBaudRate;
    if (data->window)
        data->window->showSettings(baud, timeout, repetitions);
    data->baud = baud;
    data->timeoutSetting = timeout;
    data->repetitions = repetitions;
    return kOk;
}

KX_DRIVER_EXPORT int32_t KX_DRIVER_CALL QLAN_GetConfig(KxHandle handle, int32_t *baud, int32_t *timeout,
                                                       int32_t *repetitions)
{
    const TData *data = instance(handle);
    if (!data)
        return kInvalidHandle;
    if (baud)
        *baud = int32_t(data->baud);
    if (timeout)
        *timeout = int32_t(data->timeoutSetting);
    if (repetitions)
        *repetitions = int32_t(data->repetitions);
    return kOk;
}

KX_DRIVER_EXPORT int32_t KX_DRIVER_CALL QLAN_Send(KxHandle handle, const int32_t *request, int32_t *response,
                                                  int32_t *status, int32_t *result)
{
    TData *data = instance(handle);
    if (!data || !request || !response || !status || !result)
        return kInvalidHandle;
    qlan::Exchange(*data, request, response, *status, *result);
    return kOk;
}

KX_DRIVER_EXPORT int32_t KX_DRIVER_CALL QLAN_Done(KxHandle *handle)
{
    if (!handle)
        return kInvalidHandle;
    TData *data = nullptr;
    {
        std::lock_guard lock(openLock);
        if (open().erase(*handle))
            data = reinterpret_cast<TData *>(*handle);
    }
    if (!data)
        return kInvalidHandle;
    delete data; // the window and the endpoint with it
    *handle = 0;
    return kOk;
}

KX_DRIVER_EXPORT int32_t KX_DRIVER_CALL QLAN_Error(int32_t code, int32_t *text)
{
    if (!text)
        return kInvalidHandle;
    kx4860::writeResultText(code, text);
    return kOk;
}

} // extern "C"
