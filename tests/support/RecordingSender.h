#pragma once

#include "wol/DatagramSender.h"
#include "wol/UdpClient.h"

#include <memory>
#include <string>
#include <vector>

struct TSentDatagram
{
    std::string Host;
    std::uint16_t Port = 0;
    TBytes Payload;
    bool operator==(const TSentDatagram &) const = default;
};

// What a TRecordingSender saw: every call of StartWake (Wakes), every call of Send (Attempts, the
// failed one included) and, in order, the datagrams that went through (Sent).
struct TSendLog
{
    int Wakes = 0;
    int Attempts = 0;
    std::vector<TSentDatagram> Sent;
};

// A datagram sender for tests. It sends nothing and keeps every datagram it is handed.
//
// Which send fails: with failAt = N (N >= 1) the N-th call of Send, and only that one, throws the
// given failure and records no datagram; the calls before and after it go through. failAt = 0
// fails none. The default failure is NetworkUnreachable().
//
// ForwardTo(inner) also hands each datagram that isn't failed here to inner (a real client, say);
// a datagram counts as sent only when inner returns, and inner's failure passes on to the caller.
// StartWake is passed on too.
//
// The log is shared, so a test can keep reading it after giving the sender away, e.g. to a
// window that owns its client: auto sender = std::make_unique<TRecordingSender>(4);
// auto log = sender->Log(); ... log->Sent.size().
class TRecordingSender : public IDatagramSender
{
public:
    explicit TRecordingSender(int failAt = 0, EIdSocketError failure = NetworkUnreachable());

    void StartWake() override;
    void Send(const std::string &host, std::uint16_t port, const TBytes &payload) override;

    TRecordingSender &ForwardTo(IDatagramSender &inner);

    int Wakes() const { return FLog->Wakes; }
    int Attempts() const { return FLog->Attempts; }
    const std::vector<TSentDatagram> &Sent() const { return FLog->Sent; }
    std::shared_ptr<const TSendLog> Log() const { return FLog; }

    // "Socket Error # 101\r\nNetwork is unreachable.", code 101, on every system: Linux's words for
    // ENETUNREACH, as the POSIX client gives them. Nothing real failed, so no system's number fits
    // better.
    static EIdSocketError NetworkUnreachable();

private:
    const std::shared_ptr<TSendLog> FLog = std::make_shared<TSendLog>();
    const int FFailAt;
    const EIdSocketError FFailure;
    IDatagramSender *FInner = nullptr;
};
