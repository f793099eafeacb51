// The reply check and decoder of QLAN: any bytes as the reply to any request.
#include "Framing.h"
#include "kx4860/ResultCodes.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    qlan::RequestBytes request;
    std::copy_n(data, 8, request.begin());
    const std::string text = qlan::requestText(request);
    const std::string_view reply(reinterpret_cast<const char *>(data + 8), size - 8);
    const size_t count = qlan::replyDataCount(request[1]);
    const qlan::ReplyCheck check = qlan::checkReply(text, reply, count);
    if (check.result != kx4860::kOk && check.result != kx4860::kWrongReply && check.result != kx4860::kChecksumError)
        std::abort();
    if (check.result == kx4860::kOk) {
        // Accepted: it echoes the request and carries the checksum it claims.
        if (reply.substr(0, qlan::kEchoSize) != std::string_view(text).substr(0, qlan::kEchoSize) ||
            check.count != count || reply.size() < qlan::kDatagramTag.size() + 8 + 2 * count + 2)
            std::abort();
    } else if (check.count != 0 || check.status != 0) {
        std::abort(); // nothing of a refused reply is delivered
    }
    return 0;
}
