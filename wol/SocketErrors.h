#pragma once

#include "wol/UdpClient.h"

#include <span>
#include <string>

// The failures both systems' clients raise in the same words; each side passes its own numbers.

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
