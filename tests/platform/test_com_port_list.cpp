// Windows' COM ports from the registry's SERIALCOMM map and the Ports class
// devices: which names are ports, what the friendly name becomes, the USB ids
// from the hardware id, the serial number from the instance ids above the
// port, and the merge of the two sources. Plain C++: runs on
// Linux and, under Wine, in the Windows build.

#include "platform/serial/ComPortList.h"
#include "platform/serial/PortName.h"
#include "tests/platform/PlainCheck.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace dravolt;

namespace {

struct NumberCase {
    const char* name;
    int number;
};

constexpr NumberCase kNumbers[] = {
    {"COM5", 5},  {"com12", 12}, {"Com256", 256}, {"COM0", 0},  {"COM05", 0}, {"COM", 0},
    {"COM5x", 0}, {"COM-5", 0},  {"LPT1", 0},     {"CNCA0", 0}, {"COM 5", 0}, {"COM99999999999", 0},
};

struct SerialCase {
    const char* instanceId;
    const char* serial;
};

const SerialCase kSerials[] = {
    {"USB\\VID_0403&PID_6001\\A10K3XYZ", "A10K3XYZ"},
    {"USB\\VID_10C4&PID_EA60\\0001", "0001"},
    {"USB\\VID_1A86&PID_7523\\5&1A2B3C4D&0&2", ""},
    {"USB\\VID_2E8A&PID_000A&MI_00\\6&2C9B5D1E&0&0000", ""},
    {"USB\\ROOT_HUB30\\4&3A17F2C&0&0", ""},
    {"FTDIBUS\\VID_0403+PID_6001+A10K3XYZA\\0000", ""},
    {"ACPI\\PNP0501\\1", ""},
    {"USB\\VID_0403&PID_6001\\", ""},
    {"USB\\VID_0403&PID_6001", ""},
    {"", ""},
};

// A merged list written out, one port a line: "number device|name|vendor:product",
// then "|serial" when the port has one.
std::string written(const std::vector<ComPort>& ports) {
    std::string text;
    for (const ComPort& port : ports)
        text += std::to_string(port.number) + " " + port.device + "|" + port.name + "|" + port.vendorId + ":" +
                port.productId + (port.serial.empty() ? "" : "|" + port.serial) + "\n";
    return text;
}

struct MergeCase {
    const char* what;
    std::vector<std::string> serialComm;
    std::vector<ComPortDevice> devices;
    const char* ports;
};

const MergeCase kMerges[] = {
    {"a machine with on-board and USB ports",
     {"COM3", "COM1", "COM12", "CNCA0"},
     {{"COM3", "USB Serial Port (COM3)", "FTDIBUS\\COMPORT&VID_0403&PID_6001"},
      {"LPT1", "Printer Port (LPT1)", "ACPI\\PNP0401"},
      {"COM1", "Communications Port (COM1)", "ACPI\\PNP0501"},
      {"com12", "Silicon Labs CP210x USB to UART Bridge (COM12)", "USB\\Vid_10c4&Pid_ea60&Rev_0100"}},
     "1 \\\\.\\COM1|Communications Port|:\n"
     "3 \\\\.\\COM3|USB Serial Port|0403:6001\n"
     "12 \\\\.\\COM12|Silicon Labs CP210x USB to UART Bridge|10c4:ea60\n"},
    // Wine starts its ports without a device of the Ports class.
    {"SERIALCOMM only", {"COM2", "COM1"}, {}, "1 \\\\.\\COM1||:\n2 \\\\.\\COM2||:\n"},
    {"a device whose driver wrote no SERIALCOMM value",
     {"COM1"},
     {{"COM7", "USB-SERIAL CH340 (COM7)", "USB\\VID_1A86&PID_7523&REV_0254"}},
     "1 \\\\.\\COM1||:\n7 \\\\.\\COM7|USB-SERIAL CH340|1a86:7523\n"},
    {"two devices on one number: the first name stays",
     {},
     {{"COM4", "", "USB\\VID_0403&PID_6015"},
      {"COM4", "Standard Serial over Bluetooth link (COM4)", "BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}"},
      {"COM4", "USB Serial Port (COM4)", "FTDIBUS\\COMPORT&VID_0403&PID_6015"}},
     "4 \\\\.\\COM4|Standard Serial over Bluetooth link|:\n"},
    {"a name that ends in another port or none",
     {},
     {{"COM8", "Modem bridge (COM9)", "USB\\VID_12D1&PID_1506"},
      {"COM9", "(COM9)", "USB\\VID_12D1"},
      {"COM10", "Adapter (com10)", "USB\\VID_067B&PID_23XY"}},
     "8 \\\\.\\COM8|Modem bridge (COM9)|12d1:1506\n9 \\\\.\\COM9|(COM9)|:\n10 \\\\.\\COM10|Adapter|:\n"},
    {"serial numbers from the USB device at or above each port",
     {},
     {{"COM3",
       "USB Serial Port (COM3)",
       "FTDIBUS\\COMPORT&VID_0403&PID_6001",
       {"FTDIBUS\\VID_0403+PID_6001+A10K3XYZA\\0000", "USB\\VID_0403&PID_6001\\A10K3XYZ",
        "USB\\ROOT_HUB30\\4&3A17F2C&0&0"}},
      {"COM4",
       "Silicon Labs CP210x USB to UART Bridge (COM4)",
       "USB\\VID_10C4&PID_EA60&REV_0100",
       {"USB\\VID_10C4&PID_EA60\\0001", "USB\\VID_05E3&PID_0610\\HUB0001", "USB\\ROOT_HUB30\\4&3A17F2C&0&0"}},
      {"COM5",
       "USB Serial Device (COM5)",
       "USB\\VID_2E8A&PID_000A&REV_0100&MI_00",
       {"USB\\VID_2E8A&PID_000A&MI_00\\6&2C9B5D1E&0&0000", "USB\\VID_2E8A&PID_000A\\E6614103E7452D2F",
        "USB\\ROOT_HUB30\\4&3A17F2C&0&0"}},
      {"COM6",
       "USB Serial Port (COM6)",
       "FTDIBUS\\COMPORT&VID_0403&PID_6010",
       {"FTDIBUS\\VID_0403+PID_6010+FT4ABCDEB\\0000", "USB\\VID_0403&PID_6010&MI_01\\7&1C2D3E4F&0&0001",
        "USB\\VID_0403&PID_6010\\FT4ABCDE"}}},
     "3 \\\\.\\COM3|USB Serial Port|0403:6001|A10K3XYZ\n"
     "4 \\\\.\\COM4|Silicon Labs CP210x USB to UART Bridge|10c4:ea60|0001\n"
     "5 \\\\.\\COM5|USB Serial Device|2e8a:000a|E6614103E7452D2F\n"
     "6 \\\\.\\COM6|USB Serial Port|0403:6010|FT4ABCDE\n"},
    // A hub's or a Bluetooth radio's serial number would name another device.
    {"no serial number: none reported, not USB, or only further up",
     {},
     {{"COM1",
       "Communications Port (COM1)",
       "ACPI\\PNP0501",
       {"ACPI\\PNP0501\\1", "ACPI\\PNP0A08\\0", "ACPI_HAL\\PNP0C08\\0"}},
      {"COM7",
       "USB-SERIAL CH340 (COM7)",
       "USB\\VID_1A86&PID_7523&REV_0254",
       {"USB\\VID_1A86&PID_7523\\5&1A2B3C4D&0&2", "USB\\VID_05E3&PID_0610\\HUB0001", "USB\\ROOT_HUB30\\4&3A17F2C&0&0"}},
      {"COM8",
       "Standard Serial over Bluetooth link (COM8)",
       "BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0002",
       {"BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0002\\7&2F3A4B5C&0&000000000000_00000000",
        "BTH\\MS_BTHBRB\\6&1D2E3F4A&0&1", "USB\\VID_0A12&PID_0001\\RADIO12345"}},
      {"COM9", "USB Serial Port (COM9)", "FTDIBUS\\COMPORT&VID_0403&PID_6001", {}}},
     "1 \\\\.\\COM1|Communications Port|:\n"
     "7 \\\\.\\COM7|USB-SERIAL CH340|1a86:7523\n"
     "8 \\\\.\\COM8|Standard Serial over Bluetooth link|:\n"
     "9 \\\\.\\COM9|USB Serial Port|0403:6001\n"},
    {"nothing", {}, {}, ""},
};

// The windows' port lists show a COM port by the name its user knows.
PortInfo port(int number, const std::string& device, const std::string& product = {}) {
    PortInfo info{};
    info.number = number;
    info.device = device;
    info.product = product;
    return info;
}

struct LabelCase {
    PortInfo port;
    const char* label;
};

const LabelCase kLabels[] = {
    {port(1, "\\\\.\\COM1"), "1: COM1"},
    {port(12, "\\\\.\\COM12", "USB Serial Port"), "12: COM12 (USB Serial Port)"},
    {port(33, "/dev/ttyUSB0"), "33: /dev/ttyUSB0"},
};

}  // namespace

int main() {
    for (const auto& c : kNumbers)
        check(comPortNumber(c.name) == c.number, std::string("number of \"") + c.name +
                                                     "\": " + std::to_string(comPortNumber(c.name)) + ", expected " +
                                                     std::to_string(c.number));
    for (const auto& c : kSerials)
        check(usbSerialNumber(c.instanceId) == c.serial, std::string("serial number in \"") + c.instanceId + "\": \"" +
                                                             usbSerialNumber(c.instanceId) + "\", expected \"" +
                                                             c.serial + "\"");
    for (const auto& c : kMerges) {
        const std::string ports = written(mergeComPorts(c.serialComm, c.devices));
        check(ports == c.ports, std::string(c.what) + ":\n" + ports + "expected:\n" + c.ports);
    }
    for (const auto& c : kLabels)
        check(portLabel(c.port) == c.label, "label " + portLabel(c.port) + ", expected " + c.label);
    if (failures == 0)
        std::printf("all COM port lists passed\n");
    return failures == 0 ? 0 : 1;
}
