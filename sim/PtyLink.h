#pragma once
// The simulator's end of the serial line: the master side of a pty. The
// simulator also keeps a descriptor of the slave side open, so that the host
// may close and reopen the port (to change its settings) without the master
// side seeing a hang-up.

#include "platform/serial/SerialPort.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dravolt::sim {

class PtyLink {
public:
    PtyLink() = default;
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;
    ~PtyLink() { hangup(); }

    // Creates the pty (raw, no echo). False with a text on failure.
    bool open(std::string& error);

    // Makes `path` a symbolic link to the slave device; an old symbolic link
    // there is replaced, anything else is refused. Removed again by hangup().
    bool makeLink(const std::string& path, std::string& error);

    // Closes both sides and removes the link: the port disappears for the host.
    void hangup();

    bool isOpen() const { return master_ >= 0; }
    int masterFd() const { return master_; }
    const std::string& device() const { return device_; }

    // Reads what the host sent; 0 when nothing waits, negative on an error.
    int read(uint8_t* buffer, std::size_t size);
    // Sends to the host; what the pty cannot take is dropped.
    void write(const std::vector<uint8_t>& bytes);

    // The line settings the host has set on the port now. A Linux pty clears
    // PARENB and forces 8 data bits, but keeps PARODD and CMSPAR: odd, mark
    // and space parity still show, even parity reads as none.
    SerialSettings hostFormat() const;

private:
    int master_ = -1;
    int slave_ = -1;
    std::string device_;
    std::string link_;
};

}  // namespace dravolt::sim
