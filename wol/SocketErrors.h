#pragma once

#include "core/Errors.h"

#include <span>
#include <string>

// The failures both systems' clients raise in the same words; each side passes its own numbers.

// A socket call failed. Message: "Package Size Too Big.", "Not all bytes sent.",
// "Socket Error # <number>\r\n<description>", a host that is not a dotted quad, or, on Windows,
// "Error on loading Winsock2 library (WS2_32.DLL)". ErrorCode() is the system's number: errno on
// POSIX, the Windows Sockets number (WSAGetLastError) on Windows; 0 for a short send.
class EIdSocketError : public Exception
{
public:
    EIdSocketError(std::string message, int errorCode) : Exception(std::move(message)), FErrorCode(errorCode)
    {}
    const char *ClassName() const noexcept override { return "EIdSocketError"; }
    int ErrorCode() const { return FErrorCode; }

    // The "Socket Error # N\r\nDescription" form for one of this system's socket error numbers
    // (errno on POSIX, WSAE* on Windows), in fixed English whatever the locale. A number without a
    // description of its own gives "Socket Error # N\r\n".
    static EIdSocketError FromSystemError(int error);

private:
    int FErrorCode;
};

// What a socket error number means, in words both systems share.
enum class TSocketFailure
{
    AccessDenied,
    Interrupted,
    BadFileNumber,
    BadAddress,
    InvalidArgument,
    TooManyOpenFilesInSystem,
    TooManyOpenFiles,
    NotEnoughMemory,
    BrokenPipe,
    WouldBlock,
    NowInProgress,
    AlreadyInProgress,
    NotASocket,
    DestinationRequired,
    MessageTooLong,
    WrongProtocolType,
    BadProtocolOption,
    ProtocolNotSupported,
    SocketTypeNotSupported,
    OperationNotSupported,
    ProtocolFamilyNotSupported,
    AddressFamilyNotSupported,
    AddressInUse,
    AddressNotAvailable,
    NetworkDown,
    NetworkUnreachable,
    NetworkReset,
    ConnectionAborted,
    ConnectionReset,
    NoBufferSpace,
    AlreadyConnected,
    NotConnected,
    Shutdown,
    TooManyReferences,
    TimedOut,
    ConnectionRefused,
    SymbolicLinkLoop,
    NameTooLong,
    HostDown,
    HostUnreachable,
    DirectoryNotEmpty,
    TooManyProcesses,
    TooManyUsers,
    DiskQuotaExceeded,
    StaleFileHandle,
    RemoteLevels,
    SubsystemUnavailable,
    VersionNotSupported,
    NotInitialised,
    GracefulShutdown,
    HostNotFound,
    TryAgain,
    NoRecovery,
    NoData,
};

// The fixed English words of a failure ("Network is unreachable."), the same whatever the locale.
const char *SocketFailureWords(TSocketFailure failure);

// One row of a system's table: its error number and what it means.
struct TSocketErrorMeaning
{
    int Error;
    TSocketFailure Failure;
};

// "Socket Error # <error>\r\n<words>", the words of error's row in the system's table; a number
// without a row gives "Socket Error # <error>\r\n".
EIdSocketError SocketError(int error, std::span<const TSocketErrorMeaning> table);

// "Package Size Too Big.", for a datagram the system finds too long.
EIdSocketError PackageSizeTooBig(int error);

// "Not all bytes sent.", for a send that took fewer bytes than the payload holds.
EIdSocketError NotAllBytesSent();

// A host text that is not a dotted quad; error is the system's "invalid argument".
EIdSocketError NotADottedQuad(const std::string &host, int error);
