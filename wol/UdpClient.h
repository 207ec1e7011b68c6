#pragma once

#include "core/Errors.h"
#include "wol/DatagramSender.h"

// A socket call failed. Message: "Package Size Too Big.", "Not all bytes sent." or
// "Socket Error # <errno>\r\n<description>".
class EIdSocketError : public Exception
{
public:
    EIdSocketError(QString message, int errorCode) : Exception(std::move(message)), FErrorCode(errorCode) {}
    const char *ClassName() const noexcept override { return "EIdSocketError"; }
    int ErrorCode() const { return FErrorCode; }

    // The "Socket Error # N\r\nDescription" form for an errno value, the same in every locale.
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

    void Send(const QString &host, std::uint16_t port, const QByteArray &payload) override;

private:
    int FSocket = -1;
};
