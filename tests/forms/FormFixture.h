// A window's logic without any toolkit: a view that records what the logic
// asks of it, a connection record, and the stand-in driver libraries beside
// the test program, whose software module answers at address 1.
#pragma once

#include "../support/FakeProbe.h"
#include "Form.h"
#include "Module.h"
#include "Qxxx860.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Every text painted at once, every pause and close, in order; at each
// pause which inputs were enabled; and what changed while painting was held.
class RecordingView : public forms::View {
public:
    explicit RecordingView(forms::Form &form)
        : form_(form)
    {
        form_.attach(this);
    }
    ~RecordingView() override { form_.attach(nullptr); }

    // A control disabled with the focus loses it, as in either toolkit.
    void changed(size_t control) override
    {
        if (int(control) == focusedControl && !form_.state(control).enabled)
            focusedControl = -1;
        if (holding)
            holds.back().emplace_back(form_.description().controls[control].name);
    }
    void paint(size_t control) override
    {
        const std::string name(form_.description().controls[control].name);
        painted.push_back(form_.state(control).text);
        events.push_back("paint " + name);
        if (holding)
            whileHeld.push_back("paint " + name);
    }
    void holdPainting(bool hold) override
    {
        if (hold == holding)
            whileHeld.push_back(hold ? "hold again" : "release unheld");
        else if (hold)
            holds.emplace_back();
        holding = hold;
    }
    void pause() override
    {
        if (holding)
            whileHeld.push_back("pause");
        events.push_back("pause");
        std::vector<std::string> enabled;
        for (size_t i = 0; i < form_.size(); ++i) {
            const auto kind = form_.description().controls[i].kind;
            const bool input = kind == forms::Kind::Edit || kind == forms::Kind::List || kind == forms::Kind::Button;
            if (input && form_.state(i).enabled)
                enabled.emplace_back(form_.description().controls[i].name);
        }
        enabledAtPauses.push_back(enabled);
        if (onPause)
            onPause();
    }
    void close() override
    {
        events.push_back("close");
        ++closes;
    }
    void menuChanged(size_t item) override
    {
        const forms::MenuState &state = form_.menuState(item);
        events.push_back("menu " + std::string(form_.description().menu[item].name) +
                         (state.enabled ? " enabled" : " disabled") + (state.checked ? " checked" : ""));
        if (holding)
            holds.back().push_back(events.back());
    }

    void focus(size_t control) override
    {
        focusedControl = int(control);
        focusLog.emplace_back(form_.description().controls[control].name);
    }
    int focused() const override { return focusedControl; }
    // The control of that name has the focus, as a click or Tab gives it.
    void focusOn(std::string_view name) { focusedControl = int(form_.indexOf(name)); }
    std::string focusedName() const
    {
        return focusedControl < 0 ? "" : std::string(form_.description().controls[size_t(focusedControl)].name);
    }

    std::vector<std::string> painted;
    std::vector<std::string> events;
    std::vector<std::vector<std::string>> enabledAtPauses;
    int closes = 0;
    int focusedControl = -1;
    std::vector<std::string> focusLog; // every focus the logic gave, in order
    // What a user does while the window waits between two transactions.
    std::function<void()> onPause;
    // Each time the painting was held, the controls that changed meanwhile;
    // and what should never come then (a paint at once, a pause, a second
    // hold or a release without one).
    std::vector<std::vector<std::string>> holds;
    std::vector<std::string> whileHeld;
    bool holding = false;

private:
    forms::Form &form_;
};

// A record opened on a stand-in library, as the connection dialog leaves it.
class ConnectedRecord : public ::testing::Test {
protected:
    void SetUp() override { kx::SetDefaults(&data); }
    void TearDown() override
    {
        if (data.connected && data.driverHandle != 0)
            kx::DriverDone(data.interfaceType, data.driverHandle);
        KxHandle none = 0;
        kx::DriverInit(6, none, kx::InitBlock{}); // leaves nothing bound
    }
    // Opens the stand-in of the type (not the LAN: no module there) at address 1.
    void connect(uint8_t type)
    {
        data.interfaceType = type;
        data.moduleAddress = 1;
        ASSERT_EQ(kx::DriverInit(type, data.driverHandle, data.initBlock), 0);
        data.connected = true;
    }
    FakeState *state() const { return fakeState(kx::kInterfaceTypes[data.interfaceType].stem.data()); }
    sim::Module &module() const
    {
        void *handle =
            dlopen(fakePath(kx::kInterfaceTypes[data.interfaceType].stem.data()).c_str(), RTLD_NOW | RTLD_NOLOAD);
        auto fn = reinterpret_cast<FakeModuleFn>(dlsym(handle, "Fake_Module"));
        dlclose(handle);
        return *fn();
    }

    kx::TData data;
};
