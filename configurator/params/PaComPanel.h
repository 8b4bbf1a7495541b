#pragma once
// The comparison window: File 1 against File 2 or against the drive's values
// (read from the drive at each comparison when the link is open, else the
// register image, which the window then says), rows that differ marked
// yellow and visited one by one. It never writes to the drive or a file.

#include "core/params/ParamCompare.h"
#include "core/params/ParamTransfer.h"
#include "configurator/params/ParamFileDialog.h"

#include <QWidget>
#include <memory>

namespace Ui {
class PaComPanel;
}
class QLineEdit;
class QTableWidget;

namespace dravolt {

enum PaComColumn : int {
    kComRegister = 0,
    kComName,
    kComFile1,
    kComSecond,  // File 2 or the register image
    kComDefault,
    kComUnit,
    kComMin,
    kComMax,
    kComColumns
};

constexpr unsigned kDiffColour = 0xFFFF00;  // rows that differ
constexpr unsigned kSameColour = 0xFFFFFF;

class PaComPanel final : public QWidget {
    Q_OBJECT
public:
    enum class Source { File1, File2, Image };

    // InitPaComPanel: the window, with its rows built from the start-up
    // values of the transfer's table, which reads the drive for it.
    explicit PaComPanel(ParamTransfer& transfer, QWidget* parent = nullptr);
    ~PaComPanel() override;

    void BuildPaComTable();
    void FillPaComValues(Source source, int column);
    void ComparePara();
    // 1: compare with the register image; anything else: with File 2.
    int PaComSource() const;
    void setPaComSource(int source);
    void setFileDialog(ParamFileDialog* dialog);

    ParamComparison& comparison() { return comparison_; }
    QTableWidget* table() const;

public slots:
    void F1Selection();
    void F2Selection();
    void CompPA() { ComparePara(); }
    void nextDifference() { DiffIndex_CB(true); }
    void previousDifference() { DiffIndex_CB(false); }
    void ExitPaComPanel();
    void retranslate();

private:
    void DiffIndex_CB(bool next);
    void paintRow(int row, unsigned rgb);
    void selectRow(int row);
    void showCounts();
    bool chooseFile(const QString& title, ParamWords& words, QLineEdit* pathControl);

    std::unique_ptr<Ui::PaComPanel> ui_;
    void note(const QString& text);

    ParamTransfer& transfer_;
    const ParamTable& table_;
    ParamComparison comparison_;
    ParamFileDialog* fileDialog_ = nullptr;
};

}  // namespace dravolt
