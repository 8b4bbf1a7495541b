// The parameter window.

#include "configurator/params/ParaPanel.h"

#include "configurator/params/PaComPanel.h"
#include "configurator/params/ParamCellDelegate.h"
#include "configurator/params/ParamPreviewDialog.h"
#include "configurator/params/ParamTableItems.h"
#include "ui_ParaPanel.h"

#include <QCoreApplication>
#include <QHeaderView>

namespace dravolt {

ParaPanel::ParaPanel(ParamTransfer& transfer, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::ParaPanel>()), transfer_(transfer), progress_(this) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("ParaPanel"));
    if (parent)
        setWindowFlag(Qt::Window, true);
    fileDialog_ = &realParamFileDialog();

    delegate_ = new ParamCellDelegate(LabelTable::Parameter, this);
    ui_->ParaTable->setItemDelegateForColumn(kColValue, delegate_);
    ui_->ParaTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui_->splitter->setStretchFactor(1, 1);

    connect(delegate_, &ParamCellDelegate::valueCommitted, this, &ParaPanel::cellCommitted);
    // Repeating, stopped when the writes are done: a request on the line
    // holds back the ticks of repeating timers only.
    writeTimer_.setInterval(0);
    connect(&writeTimer_, &QTimer::timeout, this, &ParaPanel::writeCommitted);
    connect(ui_->ParaTree, &QTreeWidget::currentItemChanged, this, &ParaPanel::ParaTreeCB);
    connect(ui_->ParaUpload, &QPushButton::clicked, this, &ParaPanel::ReadAllReg);
    connect(ui_->ParaDownload, &QPushButton::clicked, this, &ParaPanel::WriteAllReg);
    connect(ui_->ParaSaveToDriver, &QPushButton::clicked, this, &ParaPanel::SaveToDriver);
    connect(ui_->ParaRestoreDefault, &QPushButton::clicked, this, &ParaPanel::RestoreToDefault);
    connect(ui_->ParaSaveToDisk, &QPushButton::clicked, this, &ParaPanel::SaveToDisk);
    connect(ui_->ParaChooseFile, &QPushButton::clicked, this, &ParaPanel::SetDiskFileDir);
    connect(ui_->ParaReadFromDisk, &QPushButton::clicked, this, &ParaPanel::LoadFromDisk);
    connect(ui_->ParaCompare, &QPushButton::clicked, this, &ParaPanel::ShowPaComPanel);
    connect(ui_->ParaClose, &QPushButton::clicked, this, &ParaPanel::closePapanel);

    transfer_.progress = &progress_;
    transfer_.refillTable = [this] { refill(); };
    transfer_.valuesChanged = [this] { showValues(); };
    transfer_.confirmLoad = [this](const ParamFileCheck& file, const std::vector<ParamChange>& changes,
                                   bool driveRead) {
        // Into the image alone, values in range need no question: nothing reaches a drive.
        if (!driveRead && file.outOfRange.empty())
            return true;
        ParamPreviewDialog preview(file, changes, driveRead, this);
        return preview.exec() == QDialog::Accepted;
    };

    paCom_ = new PaComPanel(transfer_, parent);
    paCom_->setFileDialog(fileDialog_);

    // Tree item 0 (all registers) selected; the table fills when the window opens.
    ParaTableFilling = true;
    ui_->ParaTree->setCurrentItem(ui_->ParaTree->topLevelItem(0));
    ParaTableFilling = false;
    ParaGroup = 0;
}

ParaPanel::~ParaPanel() {
    // The comparison window belongs to the main window when there is one.
    if (paCom_ && !paCom_->parent())
        delete paCom_.data();
    transfer_.refillTable = nullptr;
    transfer_.valuesChanged = nullptr;
    transfer_.confirmLoad = nullptr;
    if (transfer_.progress == &progress_)
        transfer_.progress = nullptr;
}

QTableWidget* ParaPanel::table() const { return ui_->ParaTable; }

PaComPanel* ParaPanel::paComPanel() const { return paCom_; }

// The comparison window is given the same dialog, so both windows ask through one object. Null
// brings back the real dialog in both.
void ParaPanel::setFileDialog(ParamFileDialog* dialog) {
    fileDialog_ = dialog ? dialog : &realParamFileDialog();
    paCom_->setFileDialog(fileDialog_);
}

void ParaPanel::setDriveCommandsEnabled(bool enabled) {
    for (QPushButton* button : {ui_->ParaUpload, ui_->ParaDownload, ui_->ParaSaveToDriver, ui_->ParaRestoreDefault})
        button->setEnabled(enabled);
}

void ParaPanel::retranslate() { ui_->retranslateUi(this); }

// Groups 0 to 2 have a table. With another tree item selected, the rows already shown stay.
void ParaPanel::refill() {
    if (ParaGroup >= 0 && ParaGroup <= 2)
        FillParaTable(ParaGroup);
}

void ParaPanel::FillParaTable(int group) {
    int first = 0;
    int end = 0;
    // An unknown group returns before the rows are removed, so the table keeps its contents.
    if (!ParamGroupRange(group, first, end))
        return;
    // While the flag is set, showValues, cellCommitted and ParaTreeCB return at once, so none of
    // them acts on half-built rows.
    ParaTableFilling = true;
    QTableWidget* table = ui_->ParaTable;
    table->setUpdatesEnabled(false);

    const std::vector<int> regs = ParamRows(first, end);
    // One copy of the words serves all rows, so values and limits shown together come from the
    // same state.
    const ParamWords words = ParamTableWords(transfer_.table());
    table->setRowCount(0);
    table->setRowCount(static_cast<int>(regs.size()));
    for (int row = 0; row < static_cast<int>(regs.size()); ++row) {
        const int reg = regs[static_cast<std::size_t>(row)];
        const ParamDef& def = transfer_.table()[static_cast<std::size_t>(reg)];
        const ParamCell cell = ParamValueCell(reg, words, LabelTable::Parameter);
        table->setItem(row, kColRegister, numberItem(reg));
        table->setItem(row, kColName, textItem(def.name));
        table->setItem(row, kColValue, valueItem(reg, words, LabelTable::Parameter, true));
        // Must follow setItem for the value, because it changes the font of the item now in the
        // cell.
        markDefault(table->item(row, kColValue), reg, words);
        table->setItem(row, kColDefault, numberItem(def.defaultValue));
        table->setItem(row, kColUnit, textItem(def.unit));
        table->setItem(row, kColMin, numberItem(cell.minValue));
        table->setItem(row, kColMax, numberItem(cell.maxValue));
        table->setItem(row, kColAccess, textItem(ParamAccessText(def.access)));
    }

    table->setUpdatesEnabled(true);
    ParaTableFilling = false;
}

// Bold marks a value that differs from its default. The font is copied from the cell so that only
// the weight changes, and setBold(false) takes the mark off again once the value is back at the
// default.
void ParaPanel::markDefault(QTableWidgetItem* valueCell, int reg, const ParamWords& words) {
    QFont font = valueCell->font();
    font.setBold(ParamDiffersFromDefault(reg, words));
    valueCell->setFont(font);
    // The default goes through the same formatting as the cell, with the default words in place of
    // the current ones, so the tooltip reads like the value it stands beside.
    const ParamCell standard = ParamValueCell(reg, ParamDefaultWords(), LabelTable::Parameter);
    valueCell->setToolTip(tr("默认值：%1").arg(QString::fromStdString(standard.text)));
}

// Changes the existing items and leaves the rows in place, so the selection and the scroll
// position survive; FillParaTable would drop the rows.
void ParaPanel::showValues() {
    if (ParaTableFilling)
        return;
    const ParamWords words = ParamTableWords(transfer_.table());
    QTableWidget* table = ui_->ParaTable;
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* regItem = table->item(row, kColRegister);
        QTableWidgetItem* valueCell = table->item(row, kColValue);
        if (!regItem || !valueCell)
            continue;
        const int reg = regItem->data(Qt::DisplayRole).toInt();
        setValueItem(valueCell, reg, words, LabelTable::Parameter);
        markDefault(valueCell, reg, words);
    }
}

void ParaPanel::ParaTreeCB() {
    if (ParaTableFilling)
        return;
    QTreeWidgetItem* item = ui_->ParaTree->currentItem();
    if (!item)
        return;
    // Gives -1 for an item below the top level. Such an item selects no group: the table stays,
    // and a later refill does nothing either.
    ParaGroup = ui_->ParaTree->indexOfTopLevelItem(item);
    if (ParaGroup >= 0 && ParaGroup <= 2)
        FillParaTable(ParaGroup);
}

void ParaPanel::cellCommitted(int row) {
    if (ParaTableFilling)
        return;
    QTableWidgetItem* regItem = ui_->ParaTable->item(row, kColRegister);
    QTableWidgetItem* valueCell = ui_->ParaTable->item(row, kColValue);
    if (!regItem || !valueCell)
        return;
    // The write waits for the bus with events running, and another callback
    // (a refill) may then remove the editor the view is still committing.
    // So it runs after the commit has finished and the editor has closed,
    // with the register and value as the user committed them, from a timer's
    // tick rather than a queued call, which would run inside a request that
    // is on the line.
    committed_.emplace_back(regItem->data(Qt::DisplayRole).toInt(), valueCell->data(kValueRole).toLongLong());
    // A cell committed while an earlier write waits for the bus is written
    // by writeCommitted's loop, after it.
    if (!writing_)
        writeTimer_.start();
}

void ParaPanel::writeCommitted() {
    writeTimer_.stop();
    writing_ = true;
    while (!committed_.empty()) {
        const auto [reg, value] = committed_.front();
        committed_.pop_front();
        PASettingCB(reg, value);
    }
    writing_ = false;
}

// Ends without touching the table unless the write was Done.
void ParaPanel::PASettingCB(int reg, qint64 value) {
    if (transfer_.writeParameter(reg, value) != TransferResult::Done)
        return;
    // A refill while the write waited for the bus showed the old value:
    // show what the drive now holds.
    QTableWidget* table = ui_->ParaTable;
    // Taken after the write, so it includes the new value. The row is then searched by register
    // number, because another group may have been filled since the commit; if the register is no
    // longer shown, nothing changes.
    const ParamWords words = ParamTableWords(transfer_.table());
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* regItem = table->item(row, kColRegister);
        QTableWidgetItem* valueCell = table->item(row, kColValue);
        if (regItem && valueCell && regItem->data(Qt::DisplayRole).toInt() == reg)
            setValueItem(valueCell, reg, words, LabelTable::Parameter);
    }
}

// Starts the transfer only; the table is updated through the hooks set in the constructor.
void ParaPanel::ReadAllReg() { transfer_.ReadAllReg(); }

void ParaPanel::WriteAllReg() { transfer_.WriteAllReg(); }

void ParaPanel::SaveToDriver() { EEPROM_CB(DriveCommand::SaveToDriver); }

void ParaPanel::RestoreToDefault() { EEPROM_CB(DriveCommand::RestoreToDefault); }

void ParaPanel::EEPROM_CB(DriveCommand command) { transfer_.EEPROM_CB(command); }

void ParaPanel::closePapanel() { hide(); }

void ParaPanel::ShowPaComPanel() {
    paCom_->show();
    // The window may already be open behind another one, where show() alone would not bring it
    // forward.
    paCom_->raise();
}

void ParaPanel::SaveToDisk() {
    const QString path = fileDialog_->saveFile(this,
                                               QCoreApplication::translate("ParaPanel", "Save parameters to disk"));
    if (path.isEmpty())
        return;
    transfer_.saveToDisk(path.toStdString());
}

void ParaPanel::SetDiskFileDir() {
    const QString path = fileDialog_->openFile(this,
                                               QCoreApplication::translate("ParaPanel", "Read parameters from disk"));
    if (path.isEmpty())
        return;
    loadPath_ = path;
    ui_->ParaLoadPath->setText(path);
}

// Does nothing until a file has been chosen with SetDiskFileDir.
void ParaPanel::LoadFromDisk() {
    if (loadPath_.isEmpty())
        return;
    transfer_.loadFromDisk(loadPath_.toStdString());
}

}  // namespace dravolt
