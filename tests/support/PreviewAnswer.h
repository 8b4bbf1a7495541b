#pragma once
// Answers the next preview of a file's values, as a user would: records what
// it lists, ticks "Send the values outside their ranges" when told to, and
// clicks OK or Cancel. Armed just before the click that may open it, and
// stopped after it: the click may run events (a wait for the bus) before the
// preview opens, so it looks again every few milliseconds, a bounded number
// of times.

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

struct PreviewAnswer {
    bool shown = false;
    QString summary;
    QStringList rows;  // "REG NAME DRIVE -> FILE (RANGE)", with "marked" for a coloured row
    bool okAtFirst = false;

    void arm(bool accept, bool force = false) {
        shown = false;
        rows.clear();
        looks_ = 0;
        timer_.disconnect();
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, accept, force] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != "ParamPreviewDialog") {
                if (++looks_ > 2000)
                    timer_.stop();
                return;
            }
            timer_.stop();
            shown = true;
            summary = dialog->findChild<QLabel*>("PreviewSummary")->text();
            auto* table = dialog->findChild<QTableWidget*>("PreviewTable");
            for (int row = 0; row < table->rowCount(); ++row) {
                QStringList cells;
                for (int column = 0; column < table->columnCount(); ++column)
                    cells << table->item(row, column)->text();
                const bool marked = table->item(row, 0)->background().style() != Qt::NoBrush;
                rows << QString("%1 %2 %3 -> %4 (%5)%6")
                            .arg(cells[0], cells[1], cells[2], cells[3], cells[4], marked ? " marked" : "");
            }
            auto* buttons = dialog->findChild<QDialogButtonBox*>("PreviewButtons");
            okAtFirst = buttons->button(QDialogButtonBox::Ok)->isEnabled();
            if (force)
                dialog->findChild<QCheckBox*>("PreviewForce")->setChecked(true);
            // A dimmed OK cannot be clicked: Cancel then, so that the test goes on.
            QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
            (accept && ok->isEnabled() ? ok : buttons->button(QDialogButtonBox::Cancel))->click();
        });
        timer_.start();
    }
    void stop() { timer_.stop(); }

private:
    QTimer timer_;
    int looks_ = 0;
};
