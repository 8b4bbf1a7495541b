/*
 * Opens a port from its settings and hands it to the master, which is touched only once the open
 * has succeeded.
 */
#include "core/link/LinkSettings.h"

#include "core/link/PortChoice.h"
#include "core/modbus/Modbus.h"

namespace dravolt {

bool openMasterLink(ModbusMaster& master, const LinkSettings& settings, LinkOpened& opened, std::string& error) {
    const PortChoice chosen = parsePortChoice(settings.port);
    std::unique_ptr<SerialPort> port = openLinkPort(chosen, settings.serial, settings.timeoutSeconds, error);
    if (!port)
        return false;
    // Read before the move below, which leaves port null.
    opened.notice = port->notice();
    opened.connection = port->connectionText();
    opened.network = chosen.network;
    attachLink(master, std::move(port), chosen.number, settings);
    return true;
}

void attachLink(ModbusMaster& master, std::unique_ptr<SerialPort> port, int portNumber, const LinkSettings& settings) {
    // Retries and hint are set before openLink, so the link opens with them in place.
    master.setRetries(settings.retries);
    master.setEchoHint(settings.echoHint);
    master.openLink(std::move(port), portNumber);
}

}  // namespace dravolt
