// A QLAN instance aimed at a software module on loopback.
#pragma once

#include "LoopbackModule.h"
#include "QLAN.h"

#include <array>
#include <string>

// Opens a QLAN instance on construction and closes it on destruction, with send() for the
// exchanges in between. A failed QLAN_Init is only kept in initResult, so a test checks that
// before sending. Copies are ruled out because both would close the same handle.
struct QlanInstance {
    explicit QlanInstance(std::string host, intptr_t port, intptr_t replyTimeout = 100, intptr_t flags = 0)
        : hostText(std::move(host))
    {
        // Taken from the member, not the argument, so that the address stays good for the life of
        // the instance.
        init[0] = reinterpret_cast<intptr_t>(hostText.c_str());
        init[1] = port;
        init[2] = replyTimeout;
        init[15] = flags;
        initResult = QLAN_Init(&handle, init.data());
    }
    ~QlanInstance()
    {
        if (handle)
            QLAN_Done(&handle);
    }
    QlanInstance(const QlanInstance &) = delete;
    QlanInstance &operator=(const QlanInstance &) = delete;

    struct Outcome {
        int32_t own;
        int32_t status;
        int32_t result;
        std::array<int32_t, KX_ARRAY_SIZE> response;
    };

    // One exchange; the out-values start as junk so that every write shows.
    Outcome send(std::initializer_list<int32_t> entries)
    {
        // Entries not given stay zero; a list longer than KX_ARRAY_SIZE would write past the end.
        std::array<int32_t, KX_ARRAY_SIZE> request{};
        size_t i = 0;
        for (int32_t e : entries)
            request[i++] = e;
        Outcome out{};
        out.status = -7;
        out.result = -7;
        out.response.fill(-7);
        out.own = QLAN_Send(handle, request.data(), out.response.data(), &out.status, &out.result);
        return out;
    }

    std::string hostText;
    std::array<intptr_t, KX_INIT_BLOCK_SIZE> init{};
    KxHandle handle = 0;
    int32_t initResult = -1;
};
