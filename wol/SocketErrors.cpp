/*
 * Turns socket failures into EIdSocketError messages that read the same on both systems. Each
 * system's file passes its own table of error numbers to SocketError, which finds the number's row
 * and adds that failure's fixed English words from SocketFailureWords. The other helpers build the
 * fixed-text errors for a datagram that is too long, a short send and a host that is not a dotted
 * quad, each keeping the number the caller gives as ErrorCode().
 */
#include "wol/SocketErrors.h"

// Each case returns a string literal, so the pointer stays valid for the whole run and the caller
// never frees it.
const char *SocketFailureWords(TSocketFailure failure)
{
    using enum TSocketFailure;
    switch (failure) {
    case AccessDenied:
        return "Access denied.";
    case Interrupted:
        return "Interrupted system call.";
    case BadFileNumber:
        return "Bad file number.";
    case BadAddress:
        return "Bad address.";
    case InvalidArgument:
        return "Invalid argument.";
    case TooManyOpenFilesInSystem:
        return "Too many open files in system.";
    case TooManyOpenFiles:
        return "Too many open files.";
    case NotEnoughMemory:
        return "Not enough memory.";
    case BrokenPipe:
        return "Broken pipe.";
    case WouldBlock:
        return "Operation would block.";
    case NowInProgress:
        return "Operation now in progress.";
    case AlreadyInProgress:
        return "Operation already in progress.";
    case NotASocket:
        return "Socket operation on non-socket.";
    case DestinationRequired:
        return "Destination address required.";
    case MessageTooLong:
        return "Message too long.";
    case WrongProtocolType:
        return "Protocol wrong type for socket.";
    case BadProtocolOption:
        return "Bad protocol option.";
    case ProtocolNotSupported:
        return "Protocol not supported.";
    case SocketTypeNotSupported:
        return "Socket type not supported.";
    case OperationNotSupported:
        return "Operation not supported on socket.";
    case ProtocolFamilyNotSupported:
        return "Protocol family not supported.";
    case AddressFamilyNotSupported:
        return "Address family not supported by protocol family.";
    case AddressInUse:
        return "Address already in use.";
    case AddressNotAvailable:
        return "Cannot assign requested address.";
    case NetworkDown:
        return "Network is down.";
    case NetworkUnreachable:
        return "Network is unreachable.";
    case NetworkReset:
        return "Net dropped connection or reset.";
    case ConnectionAborted:
        return "Software caused connection abort.";
    case ConnectionReset:
        return "Connection reset by peer.";
    case NoBufferSpace:
        return "No buffer space available.";
    case AlreadyConnected:
        return "Socket is already connected.";
    case NotConnected:
        return "Socket is not connected.";
    case Shutdown:
        return "Cannot send or receive after socket is closed.";
    case TooManyReferences:
        return "Too many references, cannot splice.";
    case TimedOut:
        return "Connection timed out.";
    case ConnectionRefused:
        return "Connection refused.";
    case SymbolicLinkLoop:
        return "Too many levels of symbolic links.";
    case NameTooLong:
        return "Name too long.";
    case HostDown:
        return "Host is down.";
    case HostUnreachable:
        return "No route to host.";
    case DirectoryNotEmpty:
        return "Directory not empty.";
    case TooManyProcesses:
        return "Too many processes.";
    case TooManyUsers:
        return "Too many users.";
    case DiskQuotaExceeded:
        return "Disk quota exceeded.";
    case StaleFileHandle:
        return "Stale file handle.";
    case RemoteLevels:
        return "Too many levels of remote in path.";
    case SubsystemUnavailable:
        return "Network subsystem is unavailable.";
    case VersionNotSupported:
        return "Windows Sockets version not supported.";
    case NotInitialised:
        return "Windows Sockets not initialised.";
    case GracefulShutdown:
        return "Graceful shutdown in progress.";
    case HostNotFound:
        return "Host not found.";
    case TryAgain:
        return "Non-authoritative host not found.";
    case NoRecovery:
        return "Non-recoverable error.";
    case NoData:
        return "Valid name, no data record of requested type.";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an int; the
    // empty words leave a message that ends at its line break.
    return "";
}

EIdSocketError SocketError(int error, std::span<const TSocketErrorMeaning> table)
{
    // Stays empty for a number with no row: error 12345 with no matching row gives "Socket Error #
    // 12345\r\n" with ErrorCode() 12345.
    const char *words = "";
    // A linear scan in which the first matching row wins. Two numbers may share one failure, as
    // EPERM and EACCES both do for AccessDenied; lookup is by number.
    for (const TSocketErrorMeaning &row : table) {
        if (row.Error == error) {
            words = SocketFailureWords(row.Failure);
            break;
        }
    }
    // The number goes into the text, in decimal, and into ErrorCode(), so a caller can test the
    // number without parsing the message.
    return EIdSocketError("Socket Error # " + std::to_string(error) + "\r\n" + words, error);
}

EIdSocketError PackageSizeTooBig(int error)
{
    // The text names no number, but the system's number (EMSGSIZE or WSAEMSGSIZE from the callers
    // here) stays in ErrorCode().
    return EIdSocketError("Package Size Too Big.", error);
}

EIdSocketError NotAllBytesSent()
{
    // Code 0, because no system call failed: the system only took fewer bytes than were asked.
    return EIdSocketError("Not all bytes sent.", 0);
}

EIdSocketError NotADottedQuad(const std::string &host, int error)
{
    // The host is quoted exactly as given, untrimmed, so stray spaces show in the message.
    return EIdSocketError("\"" + host + "\" is not an IPv4 address of four decimal numbers 0 to 255", error);
}
