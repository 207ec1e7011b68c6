#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Sends one datagram. Throws on failure (see ESocketError); returns once the system took it.
class IDatagramSender
{
public:
    virtual ~IDatagramSender() = default;
    virtual void Send(const QString &host, std::uint16_t port, const QByteArray &payload) = 0;
};
