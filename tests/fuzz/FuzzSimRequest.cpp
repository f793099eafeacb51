// The simulator's request parser and register logic: any bytes as a request.
// A well-formed request gets a reply that the library accepts.
#include "Framing.h"
#include "Module.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static sim::Module module;
    const std::string_view request(reinterpret_cast<const char *>(data), size);
    const auto reply = module.handle(request);
    const auto bytes = sim::parseRequest(request);
    if (reply && !bytes)
        std::abort(); // a reply to a malformed request
    if (reply) {
        const auto check = qlan::checkReply(qlan::requestText(*bytes), *reply, qlan::replyDataCount((*bytes)[1]));
        if (check.result != 0)
            std::abort();
    }
    return 0;
}
