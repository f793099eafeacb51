// A stand-in for an outside driver library. Built once per library with
// FAKE_PREFIX (entry-point prefix), FAKE_INIT_SHAPE (0 value, 1 nothing,
// 2 init block), and optionally FAKE_OMIT_GETCONFIG, FAKE_DONE_RESULT or
// FAKE_MARKER.
// It keeps the contract's codes and texts and records what it received.
#include "FakeState.h"
#include "Module.h"
#include "kx4860/BaudRates.h"
#include "kx4860/ResultCodes.h"
#include "kx4860/ResultTexts.h"

#include <array>
#include <cstdio>
#include <cstring>

// Pasting with ## takes its operands as written, so FAKE_CAT exists to expand FAKE_PREFIX before
// FAKE_CAT2 joins the parts. With FAKE_PREFIX defined as ABC, ENTRY(Init) declares ABC_Init; with
// one level it would declare FAKE_PREFIX_Init.
#define FAKE_CAT2(a, b) a##_##b
#define FAKE_CAT(a, b) FAKE_CAT2(a, b)
#define ENTRY(name) extern "C" KX_DRIVER_EXPORT int32_t KX_DRIVER_CALL FAKE_CAT(FAKE_PREFIX, name)

#ifndef FAKE_DONE_RESULT
#define FAKE_DONE_RESULT kx4860::kOk
#endif

#ifdef FAKE_MARKER
// The # operator needs the same detour, or the marker's name would begin with the literal text
// FAKE_PREFIX.
#define FAKE_STRING2(a) #a
#define FAKE_STRING(a) FAKE_STRING2(a)
// Leaves a file in the current directory as soon as the library is loaded.
__attribute__((constructor)) static void leaveMarker()
{
    if (FILE *file = std::fopen(FAKE_STRING(FAKE_PREFIX) ".constructor-ran", "w"))
        std::fclose(file);
}
#endif

namespace {

using namespace kx4860;

// Static storage starts at zero, so a freshly loaded library succeeds without being scripted. The
// record lives as long as the library stays loaded.
FakeState state;
sim::Module module;
int instance; // its address is the handle

// Shared by the three _Init shapes. The handle variable must exist and hold 0 on entry; otherwise
// the call is counted but initHandleIn stays as it was. A scripted failure leaves the variable at
// 0.
int32_t init(KxHandle *handle)
{
    ++state.initCalls;
    if (!handle || *handle != 0)
        return kInvalidHandle;
    state.initHandleIn = *handle;
    if (state.initResult == kOk && !state.initZeroHandle)
        *handle = reinterpret_cast<KxHandle>(&instance);
    return state.initResult;
}

} // namespace

extern "C" KX_DRIVER_EXPORT FakeState *Fake_State(void)
{
    return &state;
}

extern "C" KX_DRIVER_EXPORT sim::Module *Fake_Module(void)
{
    return &module;
}

ENTRY(Version)(int32_t *version)
{
    *version = 100;
    return kOk;
}

#if FAKE_INIT_SHAPE == 0
ENTRY(Init)(KxHandle *handle, int32_t value)
{
    state.initValue = value;
    return init(handle);
}
#elif FAKE_INIT_SHAPE == 1
ENTRY(Init)(KxHandle *handle)
{
    return init(handle);
}
#else
ENTRY(Init)(KxHandle *handle, const intptr_t *block)
{
    state.initBlockAt = block;
    // Copies KX_INIT_BLOCK_SIZE elements whatever the caller filled in, so the block must be at
    // least that long.
    std::memcpy(state.initBlock, block, sizeof state.initBlock);
    // Element 0 carries a text pointer as an integer. The copy stops one short of the buffer,
    // whose last byte is still 0, so a long text ends properly.
    if (block[0] != 0)
        std::strncpy(state.initText, reinterpret_cast<const char *>(block[0]), sizeof state.initText - 1);
    return init(handle);
}
#endif

ENTRY(SetConfig)(KxHandle handle, uint32_t baud, uint32_t timeout, uint32_t repetitions)
{
    ++state.setConfigCalls;
    if (handle == 0)
        return kInvalidHandle;
    if (!isBaudRate(baud))
        return kWrongBaudRate;
    // The scripted refusal comes before the values are stored, so a refused call leaves the
    // previous configuration for _GetConfig.
    if (state.setConfigResult != kOk)
        return state.setConfigResult;
    state.setConfigHandle = handle;
    state.baud = baud;
    state.timeout = timeout;
    state.repetitions = repetitions;
    return kOk;
}

#ifndef FAKE_OMIT_GETCONFIG
ENTRY(GetConfig)(KxHandle handle, int32_t *baud, int32_t *timeout, int32_t *repetitions)
{
    if (handle == 0)
        return kInvalidHandle;
    if (baud)
        *baud = int32_t(state.baud);
    if (timeout)
        *timeout = int32_t(state.timeout);
    if (repetitions)
        *repetitions = int32_t(state.repetitions);
    return kOk;
}
#endif

ENTRY(Send)(KxHandle handle, const int32_t *request, int32_t *response, int32_t *status, int32_t *result)
{
    ++state.sendCalls;
    if (handle == 0)
        return kInvalidHandle;
    state.sendHandle = handle;
    std::memcpy(state.request, request, sizeof state.request);
    // Call 1 goes to log[0] and call 512 to log[511]; later calls are counted but not logged. A
    // call with handle 0 uses up its number and leaves its entry untouched.
    if (size_t(state.sendCalls) <= std::size(state.log))
        std::memcpy(state.log[state.sendCalls - 1], request, sizeof state.log[0]);
    // Clears KX_ARRAY_SIZE entries, so the caller's array needs that length, and a failed exchange
    // delivers zeros.
    std::memset(response, 0, sizeof(int32_t) * KX_ARRAY_SIZE);
    if (state.scripted) {
        *result = state.replyResult;
        *status = state.replyResult == kOk ? state.replyStatus : 0;
        if (state.replyResult == kOk)
            std::memcpy(response, state.replyValues, sizeof state.replyValues);
        // The function's own result is independent of *result, so a test can fail either one
        // alone.
        return state.sendReturn;
    }
    std::array<uint8_t, 8> bytes;
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(request[i]);
    // The module sees the low byte of the first eight entries. No answer becomes kNoConnection
    // with status 0.
    const auto answer = module.answer(bytes);
    *status = answer ? answer->status : 0;
    *result = answer ? kOk : kNoConnection;
    if (answer)
        for (size_t i = 0; i < answer->count; ++i)
            response[i] = answer->data[i];
    return state.sendReturn;
}

ENTRY(Done)(KxHandle *handle)
{
    ++state.doneCalls;
    if (!handle || *handle == 0)
        return kInvalidHandle;
    state.doneHandleIn = *handle;
    // Runs while the caller is still inside its closing step and the handle is not yet cleared,
    // which lets a test act in the middle of a sequence.
    if (state.onDone)
        state.onDone(state.onDoneContext);
    *handle = 0;
    return FAKE_DONE_RESULT;
}

ENTRY(Error)(int32_t code, int32_t *text)
{
    ++state.errorCalls;
    state.errorCode = code;
    writeResultText(code, text);
    return kOk;
}
