#pragma once
// The parameter window: a tree of parameter groups, the eight-column table of
// the selected group, the transfers and drive commands, and the parameter
// files. It edits through ParamTransfer and never touches the port itself.

#include "core/params/ParamCompare.h"
#include "configurator/params/ParamFileDialog.h"
#include "configurator/params/ParamProgressDialog.h"
#include "core/params/ParamTransfer.h"
#include "configurator/shell/Localizable.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <memory>
#include <utility>

namespace Ui {
class ParaPanel;
}
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace dravolt {

class PaComPanel;
class ParamCellDelegate;

// Table columns (0-based here; the user counts from 1).
enum ParaColumn : int {
    kColRegister = 0,
    kColName,
    kColValue,
    kColDefault,
    kColUnit,
    kColMin,
    kColMax,
    kColAccess,
    kParaColumns
};

class ParaPanel final : public QWidget, public Localizable {
    Q_OBJECT
public:
    // Loads the window as a child window of `parent` and, beside it, the
    // comparison window (InitParaPanel). Installs the refill hook and the
    // progress pop-up on `transfer`.
    ParaPanel(ParamTransfer& transfer, QWidget* parent = nullptr);
    ~ParaPanel() override;

    // Rebuilds the table for group 0, 1 or 2 from ParamTable.
    void FillParaTable(int group);
    // Dims or undims "Upload", "Download", "Save to driver" and "Restore to default".
    void setDriveCommandsEnabled(bool enabled);
    // Replaces the file dialogs (tests hand in paths).
    void setFileDialog(ParamFileDialog* dialog);
    // The path chosen for reading, as the path control shows it.
    QString loadPath() const { return loadPath_; }

    PaComPanel* paComPanel() const;
    QTableWidget* table() const;
    ParamTransfer& transfer() { return transfer_; }
    ParamProgressDialog& progress() { return progress_; }

    int ParaGroup = 0;
    bool ParaTableFilling = false;

public slots:
    void ReadAllReg();
    void WriteAllReg();
    void SaveToDriver();      // EEPROM_CB of "Save to driver"
    void RestoreToDefault();  // EEPROM_CB of "Restore to default"
    // Writes a committed cell: register `reg`, the number or label position
    // `value`. Runs from writeTimer_ after the commit (cellCommitted).
    void PASettingCB(int reg, qint64 value);
    void ParaTreeCB();
    void closePapanel();
    void ShowPaComPanel();
    void SaveToDisk();
    void SetDiskFileDir();
    void LoadFromDisk();
    void retranslate() override;

private:
    void cellCommitted(int row);
    // The committed cells in their order, one write each.
    void writeCommitted();
    void EEPROM_CB(DriveCommand command);
    void refill();
    // The value cells from ParamTable, each in bold when it differs from its
    // default, which its tooltip names.
    void showValues();
    void markDefault(QTableWidgetItem* valueCell, int reg, const ParamWords& words);

    std::unique_ptr<Ui::ParaPanel> ui_;
    ParamTransfer& transfer_;
    ParamProgressDialog progress_;
    ParamCellDelegate* delegate_ = nullptr;
    // Committed cells wait here for their write: register and value.
    std::deque<std::pair<int, qint64>> committed_;
    QTimer writeTimer_;
    bool writing_ = false;
    QPointer<PaComPanel> paCom_;
    ParamFileDialog* fileDialog_ = nullptr;
    QString loadPath_;
};

}  // namespace dravolt
