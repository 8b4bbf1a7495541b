#pragma once
// A small stand-in for / as Linux shows serial adapters, for
// DRAVOLT_DEVICE_ROOT: two USB serial adapters (FTDI with its latency timer
// at 16 ms, CH340 at 1 ms; serial numbers sharing "A10K") and one CDC-ACM
// adapter, with their sysfs folders, /dev nodes and /dev/serial links.
//
//     DeviceTreeFixture tree;
//     qputenv("DRAVOLT_DEVICE_ROOT", tree.root().toUtf8());

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

class DeviceTreeFixture {
public:
    static constexpr const char* kFtdiById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0";
    static constexpr const char* kFtdiByPath = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0";

    DeviceTreeFixture() {
        const QString usb = "/sys/devices/pci0000:00/0000:00:14.0/usb1";
        adapter(usb + "/1-1", "1-1:1.0/ttyUSB0", "ttyUSB0", {"0403", "6001", "FTDI", "FT232R USB UART", "A10K3XYZ"});
        write(usb + "/1-1/1-1:1.0/ttyUSB0/latency_timer", "16");
        adapter(usb + "/1-2", "1-2:1.0/ttyUSB1", "ttyUSB1", {"1a86", "7523", "", "USB Serial", "A10K9ABC"});
        write(usb + "/1-2/1-2:1.0/ttyUSB1/latency_timer", "1");
        adapter(usb + "/1-3", "1-3:1.0", "ttyACM0", {"2e8a", "000a", "Acme", "RS485 bridge", "E66138935F2B"});
        link(kFtdiById, "../../ttyUSB0");
        link(kFtdiByPath, "../../ttyUSB0");
    }
    QString root() const { return dir_.path(); }

    // One more USB adapter, ttyUSB2, that reports `serial` as its serial
    // number, whatever bytes it holds (a device is outside our hands).
    void addAdapter(const QByteArray& serial) {
        adapter("/sys/devices/pci0000:00/0000:00:14.0/usb1/1-4", "1-4:1.0/ttyUSB2", "ttyUSB2",
                {"0403", "6015", "FTDI", "FT230X Basic UART", serial.constData()});
    }

private:
    struct Usb {
        const char* vendorId;
        const char* productId;
        const char* manufacturer;  // "": the adapter names none
        const char* product;
        const char* serial;
    };
    // The USB device's folder `device` with its attributes, the tty's device
    // folder `ttyDevice` below it, /sys/class/tty/TTY/device and /dev/TTY.
    void adapter(const QString& device, const QString& ttyDevice, const QString& tty, const Usb& usb) {
        write(device + "/idVendor", usb.vendorId);
        write(device + "/idProduct", usb.productId);
        if (*usb.manufacturer)
            write(device + "/manufacturer", usb.manufacturer);
        write(device + "/product", usb.product);
        write(device + "/serial", usb.serial);
        QDir().mkpath(root() + device + "/" + ttyDevice);
        link("/sys/class/tty/" + tty + "/device", root() + device + "/" + ttyDevice);
        write("/dev/" + tty, "");
    }
    void write(const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(root() + path).path());
        QFile file(root() + path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.isEmpty() ? text : text + "\n");
    }
    void link(const QString& path, const QString& target) {
        QDir().mkpath(QFileInfo(root() + path).path());
        // Relative targets stay relative, as udev makes them.
        (void)::symlink(target.toUtf8().constData(), (root() + path).toUtf8().constData());
    }
    QTemporaryDir dir_;
};
