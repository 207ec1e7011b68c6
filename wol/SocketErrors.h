#pragma once

#include "wol/UdpClient.h"

#include <string>

// The failures both systems' clients raise in the same words; each side passes its own numbers.

// "Socket Error # <error>\r\n<description>".
EIdSocketError SocketError(int error, const char *description);

// "Package Size Too Big.", for a datagram the system finds too long.
EIdSocketError PackageSizeTooBig(int error);

// "Not all bytes sent.", for a send that took fewer bytes than the payload holds.
EIdSocketError NotAllBytesSent();

// A host text that is not a dotted quad; error is the system's "invalid argument".
EIdSocketError NotADottedQuad(const std::string &host, int error);
