// Outside text on the terminal: control characters and broken UTF-8
// escaped byte by byte, our own tabs and newlines and all other UTF-8 kept.

#include "core/text/TerminalText.h"

#include <QtTest>

using namespace dravolt;

// Passes byte strings through terminalText and compares the whole result byte for byte. Each row
// of escaped_data is one run of escaped: bytes that must come out unchanged, or bytes that must
// come out as a backslash, an x and two lowercase hex digits each.
class TerminalTextTest : public QObject {
    Q_OBJECT
private slots:
    void escaped_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("plain") << QByteArray("PASS unit 1 serial SN-0042") << QByteArray("PASS unit 1 serial SN-0042");
        QTest::newRow("tab and newline kept") << QByteArray("27\t500\n28\t0") << QByteArray("27\t500\n28\t0");
        QTest::newRow("screen cleared") << QByteArray("SN\x1b[2J\x1b[H") << QByteArray("SN\\x1b[2J\\x1b[H");
        QTest::newRow("window retitled") << QByteArray("\x1b]0;owned\x07") << QByteArray("\\x1b]0;owned\\x07");
        // The length 10 is given because the text holds a NUL, at which the constructor would
        // otherwise stop.
        QTest::newRow("carriage return, NUL, DEL")
            << QByteArray("ok\rFAIL\0x\x7f", 10) << QByteArray("ok\\x0dFAIL\\x00x\\x7f");
        // C2 9B is well-formed UTF-8 for U+009B, yet both bytes are escaped, as it is a control
        // character. The literal is split because a hex escape would swallow the digit 2 after it.
        QTest::newRow("C1 control sequence introducer") << QByteArray(
                                                               "a\xc2\x9b"
                                                               "2J")
                                                        << QByteArray("a\\xc2\\x9b2J");
        QTest::newRow("UTF-8 kept") << QByteArray(
                                           "Motor \xe7\x94\xb5\xe6\x9c\xba 24 \xc2\xb0"
                                           "C \xf0\x9f\x94\xa7")
                                    << QByteArray(
                                           "Motor \xe7\x94\xb5\xe6\x9c\xba 24 \xc2\xb0"
                                           "C \xf0\x9f\x94\xa7");
        QTest::newRow("lone byte") << QByteArray(
                                          "SN\x9b"
                                          "1")
                                   << QByteArray("SN\\x9b1");
        // E7 opens a sequence of three bytes and the text ends after two, so both are escaped.
        QTest::newRow("cut sequence") << QByteArray("SN\xe7\x94") << QByteArray("SN\\xe7\\x94");
        // These two bytes would spell U+002F, which UTF-8 allows only as the single byte 2F.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QByteArray("\\xc0\\xaf");
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << QByteArray("\\xed\\xa0\\x80");
        QTest::newRow("backslash kept") << QByteArray("C:\\x1b") << QByteArray("C:\\x1b");
    }
    void escaped() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, shown);
        QCOMPARE(QByteArray::fromStdString(terminalText(text.toStdString())), shown);
    }
};

QTEST_GUILESS_MAIN(TerminalTextTest)
#include "test_terminal_text.moc"
