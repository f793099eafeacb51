// The program's only way to a driver library: the process-wide binding, the
// wrappers of the seven entry points, the module transaction and the
// baud-rate tables. Which library serves which interface is InterfaceType's.
#pragma once

#include "Dekl.h"
#include "DriverLibrary.h"
#include "InterfaceType.h"
#include "kx4860/ResultCodes.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kx {

using ModuleArray = std::array<int32_t, KX_ARRAY_SIZE>;

// Loads the library of the type, binds all seven entry points and calls its
// _Init with a private copy of the block. Returns kNotBound,
// kLibraryNotLoaded + type, kLibraryIncomplete + type (also for an _Init
// that reports success without a handle), or what _Init returned (the
// library then stays bound).
int32_t DriverInit(uint8_t type, KxHandle &handle, const InitBlock &init);
// Each gives kNotBound for a type above 5 or an entry point that is not bound.
int32_t DriverSetConfig(uint8_t type, KxHandle handle, uint32_t baud, uint32_t timeout, uint32_t repetitions);
int32_t DriverSend(uint8_t type, KxHandle handle, const ModuleArray &request, ModuleArray &response, int32_t &status,
                   int32_t &result);
// Calls _Done, then unloads the library whatever _Done returned.
int32_t DriverDone(uint8_t type, KxHandle &handle);

// Empties the binding and binds the library of the type without calling
// its _Init: kOk, or a code of the binding's own, as DriverInit.
int32_t driverBind(uint8_t type);

// How the last driverBind or DriverInit went with the library file, for a
// message that says more than the code: where it was looked for, the file
// taken, the loader's reason, the entry points it lacks.
struct BindDetail {
    DriverLibrary::Attempt attempt;
    std::vector<std::string> missing;
};
const BindDetail &driverBindDetail();

// For a caller that talks to several modules at once: another instance of
// the library that driverBind or the last successful DriverInit bound for this type, by
// its _Init with this block; kNotBound when no such library is bound. Each goes
// with its own driverCloseInstance (its _Done). The library stays mapped
// while any instance is open. Calls for distinct instances may come from
// distinct threads; binding and unbinding may not run meanwhile.
int32_t driverOpenInstance(uint8_t type, KxHandle &handle, const InitBlock &init);
int32_t driverCloseInstance(uint8_t type, KxHandle &handle);
// Codes below kLibraryNotLoaded come from the bound library's _Error; the
// binding's own codes and every other code get the program's texts from
// element 1.
int32_t DriverErrorText(uint8_t type, uint32_t code, TextCodes &text);

// One request of eight bytes and its reply. data: data bytes 1 to 5 in; after
// success the status register and reply values 1 to 4, after failure zeros.
// Nothing happens for handle 0.
void ModuleTransaction(uint8_t type, KxHandle handle, uint8_t address, uint8_t command, uint8_t subIndex,
                       std::array<uint8_t, 5> &data, uint8_t &status, ModuleArray &response);

int32_t BaudFromIndex(uint8_t index);
uint8_t BaudToIndex(int32_t baud);
int32_t ReplyTimeoutForBaud(uint32_t index);

} // namespace kx
