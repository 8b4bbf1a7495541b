// The comparison window.

#include "configurator/params/PaComPanel.h"

#include "configurator/params/ParamCellDelegate.h"
#include "core/link/DriveLink.h"
#include "core/params/ParamFileCheck.h"
#include "configurator/params/ParamTableItems.h"
#include "ui_PaComPanel.h"

#include <QCoreApplication>
#include <QHeaderView>

namespace dravolt {

PaComPanel::PaComPanel(ParamTransfer& transfer, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::PaComPanel>()), transfer_(transfer), table_(transfer.table()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("PaComPanel"));
    if (parent)
        setWindowFlag(Qt::Window, true);
    fileDialog_ = &realParamFileDialog();
    ui_->PaComTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    connect(ui_->F1Select, &QPushButton::clicked, this, &PaComPanel::F1Selection);
    connect(ui_->F2Select, &QPushButton::clicked, this, &PaComPanel::F2Selection);
    connect(ui_->CompPA, &QPushButton::clicked, this, &PaComPanel::CompPA);
    connect(ui_->NextDiff, &QPushButton::clicked, this, &PaComPanel::nextDifference);
    connect(ui_->PrevDiff, &QPushButton::clicked, this, &PaComPanel::previousDifference);
    connect(ui_->ExitPaCom, &QPushButton::clicked, this, &PaComPanel::ExitPaComPanel);

    BuildPaComTable();
}

PaComPanel::~PaComPanel() = default;

QTableWidget* PaComPanel::table() const { return ui_->PaComTable; }

// The dialog is not owned and must live as long as it is set. Null brings back the real one, so
// chooseFile can use the pointer without a test.
void PaComPanel::setFileDialog(ParamFileDialog* dialog) { fileDialog_ = dialog ? dialog : &realParamFileDialog(); }

void PaComPanel::retranslate() { ui_->retranslateUi(this); }

int PaComPanel::PaComSource() const { return ui_->SourceDrive->isChecked() ? 1 : 0; }

void PaComPanel::setPaComSource(int source) { (source == 1 ? ui_->SourceDrive : ui_->SourceFile2)->setChecked(true); }

// Both value columns start with the words of the table and hold them until the first comparison
// fills them from the files or the image.
void PaComPanel::BuildPaComTable() {
    QTableWidget* view = ui_->PaComTable;
    view->setUpdatesEnabled(false);
    const std::vector<int> regs = ParamRows(0, static_cast<int>(kParamCount));
    const ParamWords words = ParamTableWords(table_);
    view->setRowCount(0);
    view->setRowCount(static_cast<int>(regs.size()));
    for (int row = 0; row < static_cast<int>(regs.size()); ++row) {
        const int reg = regs[static_cast<std::size_t>(row)];
        // Definitions are looked up by register number, not by row. The number is also kept in the
        // first column, from which FillPaComValues reads it back.
        const ParamDef& def = table_[static_cast<std::size_t>(reg)];
        const ParamCell cell = ParamValueCell(reg, words, LabelTable::Comparison);
        view->setItem(row, kComRegister, numberItem(reg));
        view->setItem(row, kComName, textItem(def.name));
        view->setItem(row, kComFile1, valueItem(reg, words, LabelTable::Comparison, false));
        view->setItem(row, kComSecond, valueItem(reg, words, LabelTable::Comparison, false));
        view->setItem(row, kComDefault, numberItem(def.defaultValue));
        view->setItem(row, kComUnit, textItem(def.unit));
        view->setItem(row, kComMin, numberItem(cell.minValue));
        view->setItem(row, kComMax, numberItem(cell.maxValue));
        // Painting comes last because paintRow skips cells that have no item yet.
        paintRow(row, kSameColour);
    }
    view->setUpdatesEnabled(true);
}

void PaComPanel::FillPaComValues(Source source, int column) {
    ParamWords words{};
    switch (source) {
    case Source::File1: words = comparison_.File1Value; break;
    case Source::File2: words = comparison_.File2Value; break;
    case Source::Image: std::copy_n(transfer_.link().image().RegValue().begin(), kParamCount, words.begin()); break;
    }
    QTableWidget* view = ui_->PaComTable;
    view->setUpdatesEnabled(false);
    for (int row = 0; row < view->rowCount(); ++row) {
        const int reg = view->item(row, kComRegister)->data(Qt::DisplayRole).toInt();
        setValueItem(view->item(row, column), reg, words, LabelTable::Comparison);
    }
    view->setUpdatesEnabled(true);
}

void PaComPanel::paintRow(int row, unsigned rgb) {
    // QColor ignores the alpha byte of a QRgb, so 0xFFFF00 gives an opaque yellow: red 255, green
    // 255, blue 0.
    const QBrush brush{QColor(QRgb(rgb))};
    for (int column = 0; column < kComColumns; ++column)
        if (QTableWidgetItem* item = ui_->PaComTable->item(row, column))
            item->setBackground(brush);
}

void PaComPanel::selectRow(int row) {
    QTableWidget* view = ui_->PaComTable;
    view->clearSelection();
    // Rows count from 0 here. The range ends at column kComColumns - 1, which is 7, the maximum.
    view->setRangeSelected(QTableWidgetSelectionRange(row, 0, row, kComColumns - 1), true);
    view->scrollToItem(view->item(row, kComRegister));
}

void PaComPanel::showCounts() {
    ui_->DiffCountDisplay->setText(QString::number(comparison_.DiffCount()));
    // The index is shown as stored. It is the subscript into DiffRow, so the first difference is
    // number 0.
    ui_->DiffIndexDisplay->setText(QString::number(comparison_.DiffIndex));
}

void PaComPanel::ComparePara() {
    for (int row : comparison_.DiffRow)
        paintRow(row - 1, kSameColour);
    comparison_.DiffRow.clear();

    FillPaComValues(Source::File1, kComFile1);
    ParamWords other{};
    if (PaComSource() == 1) {
        // The drive's values as they are now, not as they were at the last read.
        const bool read = transfer_.link().master().ComIsOpen() == 1 && transfer_.ReadAllPara() == TransferResult::Done;
        note(read ? QString() : QString::fromStdString(DriveNotReadText(transfer_.lastReadTime())));
        ui_->PaComTable->horizontalHeaderItem(kComSecond)
            ->setText(QCoreApplication::translate("PaComPanel", "Drver value"));
        FillPaComValues(Source::Image, kComSecond);
        std::copy_n(transfer_.link().image().RegValue().begin(), kParamCount, other.begin());
    } else {
        note(QString());
        ui_->PaComTable->horizontalHeaderItem(kComSecond)
            ->setText(QCoreApplication::translate("PaComPanel", "Parameters file 2"));
        FillPaComValues(Source::File2, kComSecond);
        other = comparison_.File2Value;
    }
    comparison_.compare(other);
    for (int row : comparison_.DiffRow)
        paintRow(row - 1, kDiffColour);

    showCounts();
    if (comparison_.DiffCount() > 0)
        selectRow(comparison_.DiffRow.front() - 1);
    else
        ui_->PaComTable->clearSelection();
}

void PaComPanel::DiffIndex_CB(bool next) {
    // When step reports no move, the counts and the selection stay as they are.
    if (!comparison_.step(next))
        return;
    showCounts();
    selectRow(comparison_.DiffRow[static_cast<std::size_t>(comparison_.DiffIndex)] - 1);
}

bool PaComPanel::chooseFile(const QString& title, ParamWords& words, QLineEdit* pathControl) {
    const QString path = fileDialog_->openFile(this, title);
    if (path.isEmpty())
        return false;
    // Values out of range are compared like any others; a file that is no
    // parameter set leaves the slot as it was.
    const ParamFileCheck file = ReadCheckedParamFile(path.toStdString());
    note(QString::fromStdString(file.problemText()));
    if (!file.wellFormed())
        return false;
    words = ParamWords{};
    file.applyTo(words.data());
    pathControl->setText(path);
    return true;
}

void PaComPanel::note(const QString& text) {
    ui_->PaComNote->setText(text);
    ui_->PaComNote->setVisible(!text.isEmpty());
    if (!text.isEmpty())
        transfer_.link().master().console().line(text.toStdString());
}

void PaComPanel::F1Selection() {
    chooseFile(QCoreApplication::translate("PaComPanel", "File 1"), comparison_.File1Value, ui_->File1Path);
}

void PaComPanel::F2Selection() {
    chooseFile(QCoreApplication::translate("PaComPanel", "File 2"), comparison_.File2Value, ui_->File2Path);
}

void PaComPanel::ExitPaComPanel() { hide(); }

}  // namespace dravolt
