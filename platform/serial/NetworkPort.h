#pragma once
// Serial ports behind a serial server on the network. Raw TCP passes the
// line's bytes through unchanged at the server's own line settings; RFC 2217
// (telnet's COM-port option) lets us set the baud rate and format and purge
// the server's buffers. The line's timing is still the server's UART's, so
// the character times and wire-time deadlines of the settings stay; the
// time-out adds the network's round trip, measured when the connection is made.

#include "platform/serial/SerialPort.h"

#include <memory>
#include <string>

namespace dravolt {

enum class NetworkKind { None, Tcp, Rfc2217 };

// The port as the user writes it: "tcp:HOST:PORT", "rfc2217:[::1]:7000".
std::string networkPortName(NetworkKind kind, const std::string& host, int port);

// Connects within kConnectLimit and, for RFC 2217, sets the line. On failure
// (unknown host, refused, no answer in time, a server that breaks off) null
// with one line for the user in errorText. A server that refuses to set the
// line still gives a port, whose lineControl() says Refused.
std::unique_ptr<SerialPort> openNetworkPort(NetworkKind kind, const std::string& host, int port,
                                            const SerialSettings& settings, std::string& errorText);

}  // namespace dravolt
