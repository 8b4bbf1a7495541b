#pragma once
// A fresh pseudo-terminal for tests that play the far end of a serial line
// themselves: the master side's descriptor, the slave's device path.

#include <fcntl.h>
#include <stdlib.h>

#include <string>

inline int openPtyMaster(std::string& device) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    device = ptsname(master);
    return master;
}
