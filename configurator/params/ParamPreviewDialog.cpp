// The preview of a file's values before they are loaded.

#include "configurator/params/ParamPreviewDialog.h"

#include "configurator/params/ParamTableItems.h"
#include "ui_ParamPreviewDialog.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <algorithm>

namespace dravolt {

// Everything shown is filled in here, once; afterwards only the tick box changes the dialog's
// state.
ParamPreviewDialog::ParamPreviewDialog(const ParamFileCheck& file, const std::vector<ParamChange>& changes,
                                       bool driveRead, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ParamPreviewDialog>()) {
    ui_->setupUi(this);
    // The summary shows the bare file name, without its folders.
    const QString name = QFileInfo(QString::fromStdString(file.name)).fileName();
    const auto count = static_cast<int>(changes.size());
    // The closed link is tested first: an empty list then reads as a change of 0 registers of the
    // window's values, and no statement is made about a drive that was not read.
    if (!driveRead)
        ui_->PreviewSummary->setText(
            QCoreApplication::translate(
                "ParamPreviewDialog",
                "The link is closed: nothing is sent. %1 changes %n register(s) of the values in the window.", "",
                count)
                .arg(name));
    else if (changes.empty())
        ui_->PreviewSummary->setText(
            QCoreApplication::translate("ParamPreviewDialog", "The drive already holds the values of %1.").arg(name));
    else
        ui_->PreviewSummary->setText(
            QCoreApplication::translate("ParamPreviewDialog", "Downloading %1 changes %n register(s) of the drive:", "",
                                        count)
                .arg(name));

    QTableWidget* table = ui_->PreviewTable;
    // Relies on the form defining a header item for column 2; without one the call returns null.
    table->horizontalHeaderItem(2)->setText(
        driveRead ? QCoreApplication::translate("ParamPreviewDialog", "Drive value")
                  : QCoreApplication::translate("ParamPreviewDialog", "Value in the window"));
    // The rows must exist before setItem() can place a cell in them.
    table->setRowCount(count);
    // The constant carries no alpha bits; QColor built from a QRgb ignores them and is opaque.
    const QBrush marked{QColor(QRgb(kOutOfRangeColour))};
    for (int row = 0; row < count; ++row) {
        const ParamChange& change = changes[static_cast<std::size_t>(row)];
        table->setItem(row, 0, numberItem(change.reg));
        // The register number is used directly as the index into ParamMap(), so each change must
        // name a register inside the map.
        table->setItem(row, 1, textItem(ParamMap()[static_cast<std::size_t>(change.reg)].name));
        table->setItem(row, 2, textItem(change.driveText.c_str()));
        table->setItem(row, 3, textItem(change.fileText.c_str()));
        table->setItem(row, 4,
                       new QTableWidgetItem(change.outOfRange
                                                ? QCoreApplication::translate("ParamPreviewDialog", "out of range")
                                                : QCoreApplication::translate("ParamPreviewDialog", "ok")));
        // item() returns null for a cell never set. The five items above cover columns 0 to 4, so
        // another column in the form needs its item here too.
        if (change.outOfRange)
            for (int column = 0; column < table->columnCount(); ++column)
                table->item(row, column)->setBackground(marked);
    }
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    const auto outside = static_cast<int>(
        std::count_if(changes.begin(), changes.end(), [](const ParamChange& c) { return c.outOfRange; }));
    outOfRange_ = outside > 0;
    ui_->PreviewRangeWarning->setVisible(outOfRange_);
    ui_->PreviewForce->setVisible(outOfRange_);
    ui_->PreviewRangeWarning->setText(QCoreApplication::translate(
        "ParamPreviewDialog",
        "%n value(s) lie outside the range this program knows for the register. A drive with other firmware may "
        "allow them; tick the box to send them anyway.",
        "", outside));
    connect(ui_->PreviewForce, &QCheckBox::toggled, this, &ParamPreviewDialog::allowOk);
    connect(ui_->PreviewButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->PreviewButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // toggled() fires only on a change, so the button's first state is set by hand.
    allowOk();
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares it.
ParamPreviewDialog::~ParamPreviewDialog() = default;

// With no value out of range OK is enabled at once, also for an empty list; otherwise it follows
// the box, and unticking disables it again.
void ParamPreviewDialog::allowOk() {
    ui_->PreviewButtons->button(QDialogButtonBox::Ok)->setEnabled(!outOfRange_ || ui_->PreviewForce->isChecked());
}

}  // namespace dravolt
