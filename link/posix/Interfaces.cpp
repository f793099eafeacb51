/*
 * Lists the IPv4 interfaces that are up and can broadcast, without loopback, from the system's
 * chain of entries. An interface with several IPv4 addresses appears once for each.
 */
#include "Discovery.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace kx {

std::vector<NetInterface> broadcastInterfaces(std::string *error)
{
    std::vector<NetInterface> interfaces;
    ifaddrs *list = nullptr;
    // An empty list alone may also mean that nothing matched; the caller's `error`, if given, is
    // set only on failure.
    if (::getifaddrs(&list) != 0) {
        if (error)
            *error = std::strerror(errno);
        return interfaces;
    }
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        // ifa_addr may be null, so it is tested before its family is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_netmask || !(flags & IFF_UP) ||
            !(flags & IFF_BROADCAST) || (flags & IFF_LOOPBACK))
            continue;
        NetInterface interface;
        interface.name = entry->ifa_name;
        interface.address = ntohl(reinterpret_cast<const sockaddr_in *>(entry->ifa_addr)->sin_addr.s_addr);
        interface.mask = ntohl(reinterpret_cast<const sockaddr_in *>(entry->ifa_netmask)->sin_addr.s_addr);
        interfaces.push_back(interface);
    }
    ::freeifaddrs(list);
    return interfaces;
}

} // namespace kx
