// dravolt ports [--format text|json]: the serial ports with the names that
// find them again (number, device, /dev/serial links, USB serial number) or,
// on Windows, the name the system gives the port.

#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "platform/serial/PortName.h"

namespace dravolt::cli {

namespace {

// A JSON string, or null for a name the system does not give.
std::string jsonOrNull(const std::string& text) { return text.empty() ? "null" : jsonString(text); }

std::string portJson(const PortInfo& p) {
    return "{\"number\": " + std::to_string(p.number) + ", \"device\": " + jsonString(p.device) +
           ", \"by_id\": " + jsonOrNull(p.byId) + ", \"by_path\": " + jsonOrNull(p.byPath) +
           ", \"vendor_id\": " + jsonOrNull(p.vendorId) + ", \"product_id\": " + jsonOrNull(p.productId) +
           ", \"manufacturer\": " + jsonOrNull(p.manufacturer) + ", \"product\": " + jsonOrNull(p.product) +
           ", \"serial\": " + jsonOrNull(p.serial) + "}";
}

void printPort(Console& out, const PortInfo& p) {
    out.line(std::to_string(p.number) + " " + p.device);
    if (!p.byId.empty())
        out.line("    by-id:   " + p.byId);
    if (!p.byPath.empty())
        out.line("    by-path: " + p.byPath);
    if (!p.vendorId.empty()) {
        std::string usb = p.vendorId + ":" + p.productId;
        for (const std::string* name : {&p.manufacturer, &p.product})
            if (!name->empty())
                usb += " " + *name;
        out.line("    usb:     " + usb);
    } else if (!p.product.empty()) {
        // A Windows port's friendly name, USB or not.
        out.line("    name:    " + p.product);
    }
    if (!p.serial.empty())
        out.line("    serial:  " + p.serial);
}

}  // namespace

int cmdPorts(CliContext& context, const CommandArgs&) {
    bool json = false;
    if (int bad = context.textOrJson(json); bad != ExitOk)
        return bad;
    const std::vector<PortInfo> ports = listSerialPorts();
    if (json) {
        std::string list;
        for (const auto& port : ports)
            list += (list.empty() ? "" : ", ") + portJson(port);
        context.data.line("{\"ports\": [" + list + "]}");
        return ExitOk;
    }
    if (ports.empty())
        context.err.line("no serial port found");
    for (const auto& port : ports)
        printPort(context.data, port);
    return ExitOk;
}

}  // namespace dravolt::cli
