#include "wol/SocketErrors.h"

EIdSocketError SocketError(int error, const char *description)
{
    return EIdSocketError("Socket Error # " + std::to_string(error) + "\r\n" + description, error);
}

EIdSocketError PackageSizeTooBig(int error)
{
    return EIdSocketError("Package Size Too Big.", error);
}

EIdSocketError NotAllBytesSent()
{
    return EIdSocketError("Not all bytes sent.", 0);
}

EIdSocketError NotADottedQuad(const std::string &host, int error)
{
    return EIdSocketError("\"" + host + "\" is not an IPv4 address of four decimal numbers 0 to 255", error);
}

std::optional<std::uint32_t> TIdUDPClient::ParseDottedQuad(std::string_view host)
{
    std::uint32_t address = 0;
    int parts = 0;
    std::size_t i = 0;
    while (true) {
        int digits = 0;
        unsigned value = 0;
        while (i < host.size() && host[i] >= '0' && host[i] <= '9' && digits < 4) {
            value = value * 10 + static_cast<unsigned>(host[i] - '0');
            ++digits;
            ++i;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return std::nullopt;
        address = (address << 8) | value;
        if (++parts == 4)
            break;
        if (i >= host.size() || host[i] != '.')
            return std::nullopt;
        ++i;
    }
    if (i != host.size())
        return std::nullopt;
    return address;
}
