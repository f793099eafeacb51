// Reaches the record of a stand-in driver library that the binding has
// loaded from the test's directory, without loading it a second time.
#pragma once

#include "../fakes/FakeState.h"
#include "ExeDir.h"

#include <dlfcn.h>
#include <string>

inline std::string fakePath(const char *stem)
{
    return (kx::executableDir() / (std::string(stem) + ".so")).string();
}

inline bool isLoaded(const char *stem)
{
    void *handle = dlopen(fakePath(stem).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// Null when the library is not loaded.
inline FakeState *fakeState(const char *stem)
{
    void *handle = dlopen(fakePath(stem).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    auto fn = reinterpret_cast<FakeStateFn>(dlsym(handle, "Fake_State"));
    dlclose(handle); // the binding still holds it
    return fn ? fn() : nullptr;
}

// Keeps a stand-in loaded so that a test can set its answers before the
// binding loads the same copy.
class HeldFake {
public:
    explicit HeldFake(const char *stem)
        : handle_(dlopen(fakePath(stem).c_str(), RTLD_NOW | RTLD_LOCAL))
    {
    }
    ~HeldFake()
    {
        if (handle_)
            dlclose(handle_);
    }
    HeldFake(const HeldFake &) = delete;
    HeldFake &operator=(const HeldFake &) = delete;

    FakeState *state() const
    {
        auto fn = handle_ ? reinterpret_cast<FakeStateFn>(dlsym(handle_, "Fake_State")) : nullptr;
        return fn ? fn() : nullptr;
    }

private:
    void *handle_;
};
