/*
 * Writes go into a log and reads drain a separate queue, so a reply exists only once a test or the
 * onWrite hook queues it.
 */
#include "tests/fakes/FakePort.h"

#include <algorithm>

namespace dravolt {

int FakePort::write(const uint8_t* data, std::size_t count) {
    if (broken)
        return -1;
    // With a limit of 3, an 8-byte write logs 3 bytes, shows onWrite those 3 and returns 3.
    if (acceptAtMost >= 0)
        count = std::min(count, static_cast<std::size_t>(acceptAtMost));
    std::vector<uint8_t> bytes(data, data + count);
    written.insert(written.end(), bytes.begin(), bytes.end());
    writes.push_back(bytes);
    if (onWrite)
        onWrite(bytes, *this);
    return static_cast<int>(count);
}

int FakePort::read(uint8_t* buffer, std::size_t count) {
    if (broken)
        return -1;
    std::size_t n = std::min(count, incoming.size());
    std::copy_n(incoming.begin(), n, buffer);
    incoming.erase(incoming.begin(), incoming.begin() + static_cast<long>(n));
    return static_cast<int>(n);
}

void FakePort::flushInput() {
    ++inputFlushes;
    // Replies queued before a flush are lost; queue them afterwards, as onWrite can.
    incoming.clear();
}

void FakePort::queue(const std::vector<uint8_t>& bytes) { incoming.insert(incoming.end(), bytes.begin(), bytes.end()); }

}  // namespace dravolt
