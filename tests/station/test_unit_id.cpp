// A unit's identifier: a random UUID of version 4 in its text form, a new one
// at every call.

#include "core/station/UnitId.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

class TestUnitId : public QObject {
    Q_OBJECT

private slots:
    void versionFourText() {
        const QRegularExpression form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        QSet<QString> seen;
        int ones = 0;  // set bits of the random part, over all identifiers
        constexpr int kCount = 2000;
        for (int i = 0; i < kCount; ++i) {
            const QString id = QString::fromStdString(dravolt::station::newUnitId());
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
            QString random = id;
            random.remove('-').remove(12, 1).remove(15, 1);  // without the version and the variant's digit
            for (QChar c : random)
                ones += qPopulationCount(
                    static_cast<quint32>(c.digitValue() < 0 ? c.toLatin1() - 'a' + 10 : c.digitValue()));
        }
        QCOMPARE(seen.size(), kCount);
        // 118 random bits each (the variant's first digit keeps two): about
        // half of them set, far from a counter's or a constant's share.
        const double share = double(ones) / (kCount * 30 * 4);
        QVERIFY2(share > 0.45 && share < 0.55, qPrintable(QString::number(share)));
    }
};

QTEST_GUILESS_MAIN(TestUnitId)
#include "test_unit_id.moc"
