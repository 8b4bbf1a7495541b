// The port field both window programs share: the kind its text names, the
// label's words, and the network ports it keeps offering.

#include "gui/PortField.h"

#include <QComboBox>
#include <QLabel>
#include <QtTest>

using namespace dravolt;

// Checks PortField on a bare combo box and label, without a program window. Each test builds its
// own widgets, but the callback that supplies the serial name reads serialName_, which all tests
// share. Qt Test runs the slots in the order they are declared, so kindShown, whose rows expect
// "Serial", has to stay ahead of serialNameAskedEachTime, which changes that name and does not put
// it back.
class PortFieldTest : public QObject {
    Q_OBJECT
    QString serialName_ = QStringLiteral("Serial");

private slots:
    // An empty networkPort column means the text names no network port.
    void kindShown_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("networkPort");
        QTest::newRow("port number") << "3"
                                     << "Serial"
                                     << "";
        QTest::newRow("numbered device") << "33: /dev/ttyUSB0"
                                         << "Serial"
                                         << "";
        QTest::newRow("raw TCP, blanks around") << " tcp:localhost:502 "
                                                << "RTU over TCP"
                                                << "tcp:localhost:502";
        QTest::newRow("RFC 2217") << "rfc2217:127.0.0.1:7000"
                                  << "RFC 2217"
                                  << "rfc2217:127.0.0.1:7000";
    }
    void kindShown() {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QFETCH(QString, networkPort);
        QComboBox ports;
        ports.setEditable(true);
        QLabel kind;
        PortField field(&ports, &kind, [this] { return serialName_; });
        ports.setEditText(text);
        field.showKind(field.kind());
        QCOMPARE(kind.text(), label);
        QCOMPARE(field.networkPort(), networkPort);
        // The field has to agree with the parser on the same raw text, blanks included.
        QCOMPARE(field.choice().network, parsePortChoice(text.toStdString()).network);
    }

    // The serial name is asked each time: a relabelled program shows its new words.
    void serialNameAskedEachTime() {
        QComboBox ports;
        ports.setEditable(true);
        QLabel kind;
        PortField field(&ports, &kind, [this] { return serialName_; });
        // The combo box stays empty here: the label follows the kind passed in, not a typed text.
        field.showKind(NetworkKind::None);
        QCOMPARE(kind.text(), QStringLiteral("Serial"));
        serialName_ = QStringLiteral("串口");
        field.showKind(NetworkKind::None);
        QCOMPARE(kind.text(), QStringLiteral("串口"));
    }

    void networkPortsKept() {
        QComboBox ports;
        ports.setEditable(true);
        QLabel kind;
        PortField field(&ports, &kind, [this] { return serialName_; });
        // Qt selects the first item added to an empty combo box, which would overwrite the typed
        // text; the "7" shows that keeping a port leaves it alone.
        ports.setEditText(QStringLiteral("7"));
        QVERIFY(field.keepNetworkPort(QStringLiteral("tcp:localhost:502")));
        // A port already kept returns false and adds no second entry.
        QVERIFY(!field.keepNetworkPort(QStringLiteral("tcp:localhost:502")));
        QCOMPARE(ports.count(), 1);
        QCOMPARE(ports.itemText(0), QStringLiteral("tcp:localhost:502"));
        QCOMPARE(ports.currentText(), QStringLiteral("7"));

        // A refill: the serial ports of now, then the kept network ports.
        ports.clear();
        ports.addItem(QStringLiteral("1"));
        // clear() has emptied the list, so the port can only come back from what the field itself
        // remembers, and it lands after the serial port at index 0.
        field.addKeptNetworkPorts();
        QCOMPARE(ports.count(), 2);
        QCOMPARE(ports.itemText(1), QStringLiteral("tcp:localhost:502"));
    }
};

QTEST_MAIN(PortFieldTest)
#include "test_port_field.moc"
