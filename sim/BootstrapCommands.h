#pragma once
// The simulator's switches for the chip's bootstrap personality, added to
// its control commands (and so also start options):
//   bsl-fault FAULT   a fault of the bootstrap or ASC loader (see parseBootstrapFault); "none" clears
//   flash-dump FILE   write the flash image to FILE now, after every closing command and at exit

#include "sim/BootstrapTarget.h"
#include "sim/SimControl.h"

namespace dravolt::sim {

void addBootstrapCommands(SimControl& control, BootstrapTarget& target);

}  // namespace dravolt::sim
