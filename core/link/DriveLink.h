#pragma once
// What every window and the CLI share about the one drive they talk to: the
// master (port and transactions), the register image (filled here with the
// words of the master's image reads), the bus guard, and the slave the user
// last looked at. Each piece has its own class; this only keeps them
// together so that callers pass one thing.

#include "core/modbus/BusGuard.h"
#include "core/modbus/Modbus.h"
#include "core/modbus/RegisterImage.h"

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

    // The slave of the last status refresh or transfer: the motion commands
    // address the drive the user last looked at.
    int SlaveAddr() const { return slaveAddr_; }
    void setSlaveAddr(int slave) { slaveAddr_ = slave; }

private:
    RegisterImage image_;
    ModbusMaster master_;
    BusGuard bus_;
    int slaveAddr_ = 1;
};

}  // namespace dravolt
