#pragma once
// What the simulated drive does once it has restarted into the chip's
// bootstrap loader: from then on every received byte goes to a
// BootstrapHandler instead of the Modbus slave, until the handler gives the
// line back (the programmed firmware starts again).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dravolt::sim {

class BootstrapHandler {
public:
    virtual ~BootstrapHandler() = default;

    // A fresh restart into the bootstrap loader (the boot request was accepted).
    virtual void enter() = 0;

    // Bytes received on the line. Appends what the chip answers to `reply`.
    // Returns false when the chip leaves the bootstrap loader and the drive
    // firmware answers Modbus again; the bytes after the one that ended the
    // loader are not taken (a request that followed the closing command
    // closely arrives in the same read) and belong to the firmware.
    virtual bool receive(const uint8_t* data, std::size_t count, std::vector<uint8_t>& reply) = 0;

    // How many bytes of the last receive() the chip took.
    virtual std::size_t taken() const = 0;

    // True once when the chip is to hang up the line now.
    virtual bool takeHangup() { return false; }
};

}  // namespace dravolt::sim
