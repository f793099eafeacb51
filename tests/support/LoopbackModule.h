#pragma once

#include "Server.h"

// The software module on an ephemeral loopback port, on its own thread.
struct LoopbackModule {
    sim::Server server{"127.0.0.1", 0};
    LoopbackModule() { server.start(); }
};
