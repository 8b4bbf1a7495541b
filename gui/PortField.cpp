#include "gui/PortField.h"

#include <QComboBox>
#include <QLabel>

namespace dravolt {

PortChoice parsePortChoice(const QString& text) { return parsePortChoice(text.toStdString()); }

QString portKindName(NetworkKind kind, const QString& serialName) {
    switch (kind) {
    case NetworkKind::None: break;
    case NetworkKind::Tcp: return QStringLiteral("RTU over TCP");
    case NetworkKind::Rfc2217: return QStringLiteral("RFC 2217");
    }
    return serialName;
}

PortField::PortField(QComboBox* ports, QLabel* kindLabel, std::function<QString()> serialName)
    : ports_(ports), kindLabel_(kindLabel), serialName_(std::move(serialName)) {}

PortChoice PortField::choice() const { return parsePortChoice(ports_->currentText()); }

QString PortField::networkPort() const {
    const QString text = ports_->currentText().trimmed();
    return parsePortChoice(text).network != NetworkKind::None ? text : QString();
}

bool PortField::keepNetworkPort(const QString& port) {
    if (networkPorts_.contains(port))
        return false;
    networkPorts_.append(port);
    const QString text = ports_->currentText();
    ports_->addItem(port);
    ports_->setEditText(text);
    return true;
}

void PortField::addKeptNetworkPorts() {
    for (const QString& port : networkPorts_)
        ports_->addItem(port);
}

void PortField::showKind(NetworkKind kind) { kindLabel_->setText(portKindName(kind, serialName_())); }

}  // namespace dravolt
