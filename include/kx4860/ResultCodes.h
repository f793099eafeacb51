// The result codes: the driver contract's 0 to 14, which every driver
// library returns and _Send's exchange result carries (their texts are
// ResultTexts.h's), and the program's binding's own.
#pragma once

#include <cstdint>

namespace kx4860 {

inline constexpr int32_t kOk = 0;
inline constexpr int32_t kWrongBaudRate = 1;
inline constexpr int32_t kLinesDiffer = 2; // different time-outs or line speeds
inline constexpr int32_t kSendError = 3;
inline constexpr int32_t kNoReply = 4;    // time-out, nothing came
inline constexpr int32_t kWrongReply = 5; // time-out, no correct reply came
inline constexpr int32_t kReplyInterrupted = 6;
inline constexpr int32_t kParityError = 7;
inline constexpr int32_t kWrongHeader = 8;
inline constexpr int32_t kChecksumError = 9;
inline constexpr int32_t kNoMemory = 10; // the library's record cannot be made
inline constexpr int32_t kInvalidHandle = 11;
inline constexpr int32_t kNoConnection = 12; // no reply within the reply time-out
inline constexpr int32_t kNetworkError = 13;
inline constexpr int32_t kWrongInitParameters = 14;
inline constexpr int32_t kResultCodeCount = 15;

// A register that reads back another value than was written: the write
// check reports it with the checksum's code.
inline constexpr int32_t kReadBackDiffers = kChecksumError;

// The binding's own. The text of a code below kLibraryNotLoaded, 10 too,
// is the bound library's.
inline constexpr int32_t kNotBound = 10;           // type above 5, or entry point not bound
inline constexpr int32_t kLibraryNotLoaded = 100;  // + interface type
inline constexpr int32_t kLibraryIncomplete = 110; // + interface type: wrong library

} // namespace kx4860
