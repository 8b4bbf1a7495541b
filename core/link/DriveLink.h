#pragma once
// What every window and the CLI share about the one drive they talk to: the
// master (port and transactions), the register image (filled here with the
// words of the master's image reads), the bus guard, the pauses between
// requests, and the slave the core's requests go to. Each piece has its own
// class; this only keeps them together so that callers pass one thing.

#include "core/modbus/BusGuard.h"
#include "core/modbus/Modbus.h"
#include "core/modbus/RegisterImage.h"
#include "platform/Delay.h"

#include <functional>

namespace dravolt {

class DriveLink {
public:
    // The image starts with the parameters' start values of the register map.
    DriveLink(Console& console, Delay& delay);
    DriveLink(const DriveLink&) = delete;
    DriveLink& operator=(const DriveLink&) = delete;

    ModbusMaster& master() { return master_; }
    RegisterImage& image() { return image_; }
    const RegisterImage& image() const { return image_; }
    BusGuard& bus() { return bus_; }
    // The requesters' pauses: the gap between a download's writes, the wait
    // after a drive command.
    Delay& delay() { return delay_; }

    // The slave the requests go to, asked afresh each time it is read: the
    // source when one is installed (the configurator's slave-address field,
    // so that every window talks to the drive the field names at the time),
    // else the fixed address of a face with one slave (the CLI's --slave, a
    // station port's recipe), 1 unless set.
    int SlaveAddr() const { return slaveSource_ ? slaveSource_() : slaveAddr_; }
    void setSlaveAddr(int slave) { slaveAddr_ = slave; }
    void askSlaveOf(std::function<int()> source) { slaveSource_ = std::move(source); }

private:
    RegisterImage image_;
    ModbusMaster master_;
    BusGuard bus_;
    Delay& delay_;
    int slaveAddr_ = 1;
    std::function<int()> slaveSource_;
};

}  // namespace dravolt
