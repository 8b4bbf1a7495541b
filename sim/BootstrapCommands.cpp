#include "sim/BootstrapCommands.h"

namespace dravolt::sim {

void addBootstrapCommands(SimControl& control, BootstrapTarget& target) {
    control.addCommand(
        "bsl-fault", 1, "FAULT",
        "how the chip's loaders answer from the next block on; FAULT is none, wrong-handshake, refuse-length, "
        "refuse-loader, protection-once (first erase answered F8, once), protection (every erase answered F8) or "
        "KIND:N=WHAT (the N-th header, data or eot block is not carried out: WHAT is a byte in hex answered "
        "instead, e.g. data:3=FA, silent for no answer, or hangup to close the line); repeat to combine",
        [&target](const auto& args, auto) -> std::string {
            if (args[0] == "none") {
                target.setFaults({});
                return "ok";
            }
            BootstrapFaults faults = target.faults();
            if (!parseBootstrapFault(args[0], faults))
                return "error unknown bootstrap fault: " + args[0];
            target.setFaults(faults);
            return "ok";
        });
    control.addCommand("flash-dump", 1, "FILE",
                       "write the 64 KB flash image from 0x10001000 to FILE now, after every closing command and "
                       "at exit",
                       [&target](const auto& args, auto) -> std::string {
                           std::string error;
                           target.setDumpPath(args[0]);
                           return target.writeDump(args[0], error) ? "ok" : "error " + error;
                       });
}

}  // namespace dravolt::sim
