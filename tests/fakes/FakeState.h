// What a stand-in driver library received, and what it is to answer.
// Every stand-in exports Fake_State() to hand this record to a test.
#pragma once

#include "kx4860/DriverAbi.h"

struct FakeState {
    // _Init
    int32_t initCalls;
    KxHandle initHandleIn;       // the handle variable on entry
    int32_t initValue;           // value shape
    const intptr_t *initBlockAt; // block shape: where the block was
    intptr_t initBlock[KX_INIT_BLOCK_SIZE];
    char initText[256];     // the text element 0 pointed at
    int32_t initResult;     // returned; 0 delivers a handle
    int32_t initZeroHandle; // with result 0, leaves the handle at 0
    // _SetConfig
    int32_t setConfigCalls;
    KxHandle setConfigHandle;
    uint32_t baud, timeout, repetitions;
    int32_t setConfigResult; // returned when not 0
    // _Send: a software module answers unless the test scripts the reply.
    int32_t scripted;
    int32_t sendCalls;
    KxHandle sendHandle;
    int32_t request[KX_ARRAY_SIZE];
    int32_t log[512][8];    // the first eight entries of each request, in order
    int32_t sendReturn;     // the function's own result
    int32_t replyStatus;    // scripted: status register out
    int32_t replyResult;    // scripted: exchange result out
    int32_t replyValues[4]; // scripted
    // _Done
    int32_t doneCalls;
    KxHandle doneHandleIn;
    void (*onDone)(void *context);
    void *onDoneContext;
    // _Error
    int32_t errorCalls;
    int32_t errorCode;
};

namespace sim {
class Module;
}

extern "C" {
typedef FakeState *(*FakeStateFn)(void);
// The software module behind _Send, with its registers and faults.
typedef sim::Module *(*FakeModuleFn)(void);
}
