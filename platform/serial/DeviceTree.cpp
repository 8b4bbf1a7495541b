#include "platform/serial/DeviceTree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace dravolt {

namespace fs = std::filesystem;

namespace {

// The first line of a sysfs attribute, without its newline; empty when absent.
std::string attribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

std::string deviceTreePath(const std::string& path) {
    const char* root = std::getenv("DRAVOLT_DEVICE_ROOT");
    return root && *root ? std::string(root) + path : path;
}

UsbIdentity usbIdentityOf(const std::string& ttyName) {
    UsbIdentity usb;
    std::error_code ec;
    fs::path dir = fs::canonical(deviceTreePath("/sys/class/tty/" + ttyName + "/device"), ec);
    // ttyUSB: .../usbN/1-1/1-1:1.0/ttyUSB0; ttyACM: .../usbN/1-1/1-1:1.0: the
    // USB device is at most three folders up.
    for (int up = 0; !ec && up < 4 && dir.has_relative_path(); ++up, dir = dir.parent_path()) {
        if (!fs::exists(dir / "idVendor", ec))
            continue;
        usb.vendorId = attribute(dir / "idVendor");
        usb.productId = attribute(dir / "idProduct");
        usb.manufacturer = attribute(dir / "manufacturer");
        usb.product = attribute(dir / "product");
        usb.serial = attribute(dir / "serial");
        break;
    }
    return usb;
}

std::string serialLinkOf(const std::string& ttyName, const std::string& kind) {
    const std::string folder = "/dev/serial/" + kind;
    std::error_code ec;
    for (fs::directory_iterator it(deviceTreePath(folder), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path target = fs::read_symlink(it->path(), ec);
        if (!ec && target.filename() == ttyName)
            return folder + "/" + it->path().filename().string();
        ec.clear();
    }
    return {};
}

std::string ttyNameOf(const std::string& device) {
    std::error_code ec;
    const fs::path real = fs::canonical(deviceTreePath(device), ec);
    return (ec ? fs::path(device) : real).filename().string();
}

int latencyTimerOf(const std::string& ttyName) {
    const std::string text = attribute(deviceTreePath("/sys/class/tty/" + ttyName + "/device/latency_timer"));
    char* end = nullptr;
    const long ms = std::strtol(text.c_str(), &end, 10);
    return text.empty() || *end != '\0' ? -1 : static_cast<int>(ms);
}

std::string latencyAdvice(const std::string& ttyName, int latencyMs) {
    if (latencyMs <= 1)
        return {};
    return ttyName + " delivers received bytes every " + std::to_string(latencyMs) +
           " ms (its latency timer), which slows every request; lower it with \"echo 1 | sudo tee "
           "/sys/bus/usb-serial/devices/" +
           ttyName +
           "/latency_timer\" (the dravolt package's udev rule does it "
           "for FTDI adapters when they are plugged in)";
}

}  // namespace dravolt
