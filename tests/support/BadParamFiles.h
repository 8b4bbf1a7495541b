#pragma once
// Files that are no parameter set, or hold a value out of range, for the
// tables that try them through every face: each row's name, its bytes and
// what the refusal must say. `toolCsv` is what `dravolt params show --format
// csv` wrote for the start values (the file a user edits by hand).

#include "core/params/ParamFile.h"
#include "tests/support/ImageFill.h"

#include <QByteArray>
#include <QString>
#include <QtTest>

namespace badfiles {

inline QByteArray stored(const dravolt::ParamWords& words) {
    const std::vector<uint8_t> bytes = dravolt::EncodeParamFile(words.data());
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The columns "file" (its name), "bytes" and "says" (a part of the refusal).
inline void addRows(const QByteArray& toolCsv) {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says");
    const QByteArray start = stored(paramStartWords());
    const QString notASet = " is not a parameter file: ";
    QTest::newRow("empty") << "empty.vdcfg" << QByteArray()
                           << notASet + "0 bytes, where a parameter file holds 400 bytes plus one for each 0x0A";
    // The start values hold 0x0A bytes of their own, each stored after a 0x0D.
    const QString pairs = QString(" with %1 0x0A, where").arg(start.count('\n'));
    QTest::newRow("one byte short") << "short.vdcfg" << start.left(start.size() - 1)
                                    << notASet + QString::number(start.size() - 1) + " bytes" + pairs;
    QTest::newRow("one byte long") << "long.vdcfg" << start + '\0'
                                   << notASet + QString::number(start.size() + 1) + " bytes" + pairs;
    QByteArray lone = start;
    lone[10] = '\n';
    QTest::newRow("a lone LF") << "lone.vdcfg" << lone << notASet + "a 0x0A without a 0x0D before it at byte 10";
    QByteArray nonsense = toolCsv;
    nonsense.replace("26,Idle current,50,", "26,Idle current,fifty,");
    QTest::newRow("the tool's CSV edited into nonsense")
        << "line-a.csv" << nonsense << notASet + "line 7: register 26 Idle current = \"fifty\" is not a whole number";
    QTest::newRow("a JSON of another shape")
        << "set.json" << QByteArray("{\"parameters\": [{\"register\": 17, \"value\": 1}]}\n")
        << notASet + "key \"parameters\" has no number or label as its value";
    QTest::newRow("a HEX file") << "drive-1.04.hex" << QByteArray(":020000040800F2\r\n:00000001FF\r\n")
                                << notASet + "30 bytes";
    QTest::newRow("a README") << "README" << QByteArray("# Dravolt\n\nPC tools for closed-loop stepper-motor drives.\n")
                              << notASet +
                                     "58 bytes, where a parameter file holds 400 bytes plus one for each "
                                     "0x0A it holds; a 0x0A without a 0x0D before it at byte 9";
    dravolt::ParamWords wrong = paramStartWords();
    wrong[17] = 11374;
    QTest::newRow("one register out of range")
        << "line-a.vdcfg" << stored(wrong)
        << " holds values outside their ranges: register 17 Pulse source = 11374, allowed 0 to 1";
    QByteArray label = toolCsv;
    label.replace("17,Pulse source,0-Inner Pulse command,", "17,Pulse source,2-Inner Pulse command,");
    QTest::newRow("a label outside its list")
        << "label.csv" << label
        << notASet + "line 2: register 17 Pulse source = \"2-Inner Pulse command\" is not one of its labels";
}

}  // namespace badfiles
