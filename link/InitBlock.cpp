/*
 * Translates the connection parameters of a record into the array a driver's _Init reads, picking
 * the elements by the interface's row in the type table.
 */
#include "InitBlock.h"

#include "kx4860/Cp1250.h"

namespace kx {

InitBlock initBlockOf(const TData &data, std::string &hostText)
{
    // Zeroed first, so each element a branch leaves alone reads as 0.
    InitBlock block{};
    const InterfaceType *row = interfaceType(data.interfaceType);
    switch (row ? row->fields : InterfaceFields::None) {
    case InterfaceFields::ComPort:
        block[0] = data.comPort;
        break;
    case InterfaceFields::IsaBase:
        block[0] = data.isaBase;
        break;
    case InterfaceFields::Udp: {
        const UdpParameters &udp = udpParameters(data, data.interfaceType);
        // Stored in the caller's string because the block keeps only a pointer, which would dangle
        // if the text were local.
        hostText = kx4860::cp1250::fromUtf8(udp.ip);
        block[KX_INIT_HOST] = reinterpret_cast<std::intptr_t>(hostText.c_str());
        block[KX_INIT_PORT] = udp.port;
        block[KX_INIT_TIMEOUT] = udp.timeout;
        break;
    }
    case InterfaceFields::None:
        break;
    }
    return block;
}

} // namespace kx
