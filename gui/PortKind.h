#pragma once
// Which kind of port a port field names, for the windows' labels and for the
// controls that cannot work on that kind: a raw TCP server keeps its own line
// settings, so nothing that changes the baud rate can work through it.

#include <QString>

namespace dravolt {

enum class PortKind {
    Serial,      // a number, a device path, "serial:TEXT"
    RtuOverTcp,  // "tcp:HOST:PORT": frames pass through the server unchanged
    Rfc2217,     // "rfc2217:HOST:PORT": the line settings are set over the network
};

// The kind of the port the text names, as the port field reads it.
PortKind portKind(const QString& text);
inline bool isNetworkPort(PortKind kind) { return kind != PortKind::Serial; }
// Whether the program can set the line's baud rate and format on that kind.
inline bool lineSettable(PortKind kind) { return kind != PortKind::RtuOverTcp; }

}  // namespace dravolt
