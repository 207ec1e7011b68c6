/*
 * Each wake and send is counted in the shared log, the stored failure is thrown on the chosen
 * attempt, and a datagram is recorded only after any forwarding returns.
 */
#include "tests/support/RecordingSender.h"

TRecordingSender::TRecordingSender(int failAt, EIdSocketError failure)
    : FFailAt(failAt), FFailure(std::move(failure))
{}

void TRecordingSender::StartWake()
{
    ++FLog->Wakes;
    if (FInner)
        FInner->StartWake();
}

void TRecordingSender::Send(const std::string &host, std::uint16_t port, const TBytes &payload)
{
    ++FLog->Attempts;
    // Attempts is counted before the check, so with failAt 2 the second call throws and a third
    // still goes through; failAt 0 never matches, since Attempts starts at 1.
    if (FLog->Attempts == FFailAt)
        throw FFailure;
    if (FInner)
        FInner->Send(host, port, payload);
    FLog->Sent.push_back({host, port, payload});
}

TRecordingSender &TRecordingSender::ForwardTo(IDatagramSender &inner)
{
    FInner = &inner;
    return *this;
}

EIdSocketError TRecordingSender::NetworkUnreachable()
{
    return EIdSocketError("Socket Error # 101\r\nNetwork is unreachable.", 101);
}
