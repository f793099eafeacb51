// The module link's core over the stand-in for the USB converter: its
// software module answers at address 1 and the stand-in records every
// request, so a test sees each transaction in order.
#pragma once

#include "../support/FakeProbe.h"
#include "Module.h"
#include "Qxxx860.h"
#include "Sequences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kxtest {

using Requests = std::vector<std::vector<int32_t>>;

class StandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        KxHandle handle = 0;
        ASSERT_EQ(kx::DriverInit(kx::kUsbConverter, handle, kx::InitBlock{}), 0);
        connection = {kx::kUsbConverter, handle, 1};
        state = fakeState("QUSB4860");
        ASSERT_NE(state, nullptr);
        state->sendCalls = 0;
        void *library = dlopen(fakePath("QUSB4860").c_str(), RTLD_NOW | RTLD_NOLOAD);
        module = reinterpret_cast<FakeModuleFn>(dlsym(library, "Fake_Module"))();
        dlclose(library);
        *module = sim::Module();
    }
    void TearDown() override
    {
        KxHandle handle = connection.handle;
        kx::DriverDone(kx::kUsbConverter, handle);
    }

    // The first eight entries of each request, in order.
    Requests requests() const
    {
        Requests sent;
        for (int i = 0; i < state->sendCalls; ++i)
            sent.emplace_back(state->log[i], state->log[i] + 8);
        return sent;
    }

    kx::Connection connection;
    FakeState *state = nullptr;
    sim::Module *module = nullptr;
};

} // namespace kxtest
