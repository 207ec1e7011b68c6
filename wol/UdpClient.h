#pragma once

#include "core/Errors.h"
#include "wol/DatagramSender.h"

#include <cstdint>
#include <optional>

// A socket call failed. Message: "Package Size Too Big.", "Not all bytes sent." or
// "Socket Error # <errno>\r\n<description>".
class EIdSocketError : public Exception
{
public:
    EIdSocketError(QString message, int errorCode) : Exception(std::move(message)), FErrorCode(errorCode) {}
    const char *ClassName() const noexcept override { return "EIdSocketError"; }
    int ErrorCode() const { return FErrorCode; }

    // The "Socket Error # N\r\nDescription" form for an errno value, the same in every locale.
    // An errno without a description of its own gives "Socket Error # N\r\n".
    static EIdSocketError FromErrno(int error);

private:
    int FErrorCode;
};

// An IPv4 UDP socket opened at construction with SO_BROADCAST on and never bound; closed at
// destruction. The host must be a dotted quad; it is never looked up as a name.
class TIdUDPClient : public IDatagramSender
{
public:
    TIdUDPClient(); // throws EIdSocketError
    ~TIdUDPClient() override;
    TIdUDPClient(const TIdUDPClient &) = delete;
    TIdUDPClient &operator=(const TIdUDPClient &) = delete;

    // One datagram, whole or not at all. Throws EIdSocketError for a host that is not a dotted
    // quad (nothing is sent then) and for every failed send. A broadcast to 255.255.255.255 that
    // finds no route goes out of each up, broadcast-capable, non-loopback IPv4 interface instead;
    // it succeeds when at least one of them took it, and fails as before when there is none.
    void Send(const QString &host, std::uint16_t port, const QByteArray &payload) override;

    // The IPv4 address a dotted quad spells, in host byte order ("1.2.3.4" gives 0x01020304):
    // exactly four ASCII decimal numbers 0..255 of one to three digits, joined by single points,
    // nothing else around them. "255.255.255.255" is an ordinary address. nullopt otherwise.
    static std::optional<std::uint32_t> ParseDottedQuad(const QString &host);

private:
    const int FSocket;
};
