#pragma once
// The port field of both window programs: the form's editable port list
// (serial ports and the network ports of this run) and the label beside it
// that names the kind of port the field holds. Each program fills its serial
// ports its own way; the network ports, their kind and the label's texts are
// kept here.

#include "core/link/PortChoice.h"

#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;

namespace dravolt {

// The text of a port field, read as the user's port choice (UTF-8 on every system).
PortChoice parsePortChoice(const QString& text);

// The label's text for a kind of port; `serialName` is the program's own
// words for a serial port.
QString portKindName(NetworkKind kind, const QString& serialName);

class PortField {
public:
    // The form's port list and kind label; `serialName` gives the label's
    // text for a serial port each time it is shown (after a relabelling too).
    PortField(QComboBox* ports, QLabel* kindLabel, std::function<QString()> serialName);

    // The field's text as a port choice, and its kind.
    PortChoice choice() const;
    NetworkKind kind() const { return choice().network; }
    // The field's network port ("tcp:HOST:PORT", "rfc2217:HOST:PORT"),
    // blanks trimmed; empty when it names a serial port.
    QString networkPort() const;

    // Offers a network port in the list from now on, the field's text kept;
    // false when it is offered already.
    bool keepNetworkPort(const QString& port);
    // After the serial ports of a refill: the kept network ports again.
    void addKeptNetworkPorts();

    // The label names `kind`.
    void showKind(NetworkKind kind);

private:
    QComboBox* ports_;
    QLabel* kindLabel_;
    std::function<QString()> serialName_;
    QStringList networkPorts_;  // used in this run or read from the settings, offered in the list
};

}  // namespace dravolt
