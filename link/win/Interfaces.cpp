// The PC's IPv4 interfaces from GetAdaptersAddresses: adapters that are up,
// neither loopback nor point-to-point (a tunnel or a dial-up link has no
// broadcast), each unicast address with its on-link prefix as the mask.
#include "Discovery.h"

#include "SystemError.h"
#include "Utf16.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <vector>

namespace kx {

namespace {

bool canBroadcast(const IP_ADAPTER_ADDRESSES &adapter)
{
    switch (adapter.IfType) {
    case IF_TYPE_SOFTWARE_LOOPBACK:
    case IF_TYPE_TUNNEL:
    case IF_TYPE_PPP:
        return false;
    default:
        return adapter.OperStatus == IfOperStatusUp;
    }
}

uint32_t prefixMask(unsigned length)
{
    return length == 0 ? 0 : length >= 32 ? 0xffffffffu : ~((1u << (32 - length)) - 1);
}

} // namespace

std::vector<NetInterface> broadcastInterfaces(std::string *error)
{
    std::vector<NetInterface> interfaces;
    constexpr ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // The list's size is known only by asking; it may grow between two asks.
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_INET, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data()),
                                      &size);
    }
    if (result == ERROR_NO_DATA)
        return interfaces;
    if (result != NO_ERROR) {
        if (error)
            *error = systemErrorText(result);
        return interfaces;
    }
    for (auto *adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES *>(buffer.data()); adapter;
         adapter = adapter->Next) {
        if (!canBroadcast(*adapter))
            continue;
        const std::string name = win::utf8(adapter->FriendlyName ? adapter->FriendlyName : L"");
        for (auto *unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            const sockaddr *address = unicast->Address.lpSockaddr;
            if (!address || address->sa_family != AF_INET)
                continue;
            NetInterface found;
            found.name = name;
            found.address = ntohl(reinterpret_cast<const sockaddr_in *>(address)->sin_addr.s_addr);
            found.mask = prefixMask(unicast->OnLinkPrefixLength);
            interfaces.push_back(found);
        }
    }
    return interfaces;
}

} // namespace kx
