// A connection record, the software module on loopback, and the stand-in
// libraries beside the test program.
#pragma once

#include "FakeProbe.h"
#include "LoopbackModule.h"
#include "Module.h"
#include "Qxxx860.h"
#include "Windows.h"

#include <gtest/gtest.h>

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        kx::SetDefaults(&data);
        data.lan.ip = "127.0.0.1";
        data.lan.port = module.server.port();
        data.moduleAddress = 1;
    }
    void TearDown() override
    {
        if (data.connected && data.driverHandle != 0)
            kx::DriverDone(data.interfaceType, data.driverHandle);
        KxHandle none = 0;
        kx::DriverInit(6, none, kx::InitBlock{}); // leaves nothing bound
    }

    // Opens a connection of the type straight through the binding, as the
    // connection dialog leaves it.
    void connect(uint8_t type)
    {
        data.interfaceType = type;
        data.initBlock.fill(0);
        if (type == 5) {
            data.initHostText = data.lan.ip;
            data.initBlock = {reinterpret_cast<std::intptr_t>(data.initHostText.c_str()), data.lan.port, 200};
        }
        ASSERT_EQ(kx::DriverInit(type, data.driverHandle, data.initBlock), 0);
        data.connected = true;
    }

    static sim::Module &fakeModule(const char *stem)
    {
        void *handle = dlopen(fakePath(stem).c_str(), RTLD_NOW | RTLD_NOLOAD);
        auto fn = reinterpret_cast<FakeModuleFn>(dlsym(handle, "Fake_Module"));
        dlclose(handle);
        return *fn();
    }

    LoopbackModule module;
    kx::TData data;
};
