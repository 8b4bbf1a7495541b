#pragma once
// A TCP connection to a serial server, on each system's sockets (POSIX,
// Winsock): the few calls the network ports need, every one bounded by a
// deadline so that a dead server or network never holds a program.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace dravolt {

using SocketHandle = std::intptr_t;
constexpr SocketHandle kNoSocket = -1;

// How long a connection may take to be made.
constexpr std::chrono::seconds kConnectLimit{3};

// Connects to `host` (a name, an IPv4 or an IPv6 address without brackets)
// at `port` within kConnectLimit, trying each address the name gives. On
// failure kNoSocket, with a line for the user in errorText that begins with
// `name` (the port as the user wrote it). `connectTime` is how long the
// connection took: one round trip of the network.
SocketHandle connectSocket(const std::string& host, int port, const std::string& name,
                           std::chrono::steady_clock::duration& connectTime, std::string& errorText);

// Sends some of the bytes, waiting for room up to `until`: the number sent,
// 0 once `until` has passed with none, negative when the connection failed.
int sendSome(SocketHandle socket, const uint8_t* data, std::size_t count, std::chrono::steady_clock::time_point until);

// Receives some bytes, waiting up to `until` (a deadline already passed still
// takes what is waiting): the number received, 0 once `until` has passed with
// none, negative when the peer closed the connection or it failed.
int receiveSome(SocketHandle socket, uint8_t* buffer, std::size_t count, std::chrono::steady_clock::time_point until);

// Ends the connection in order: our side says it is done sending, then the
// peer's end is awaited up to `until` (a server takes the next connection
// only once it has seen this one end), then the socket is closed.
void closeSocket(SocketHandle socket, std::chrono::steady_clock::time_point until);

}  // namespace dravolt
