#pragma once
// Value cells of the parameter table: the editor a row's kind needs (a spin
// box within the entry limits, or a list of labels) and how the committed
// value is stored in the cell.

#include "core/params/ParamCompare.h"

#include <QStyledItemDelegate>

namespace dravolt {

// Item data roles of a value cell.
enum ParamCellRole : int {
    kRegisterRole = Qt::UserRole + 1,  // register address of the row (int)
    kValueRole,                        // the number or the label's position (qint64)
};

class ParamCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    ParamCellDelegate(LabelTable labels, QObject* parent) : QStyledItemDelegate(parent), labels_(labels) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // The text a cell of register `reg` shows for `value`.
    static QString cellText(int reg, qint64 value, LabelTable labels);

signals:
    // The user committed a value in `row` (also when it equals the old one:
    // a failed write is retried by committing the same value again).
    void valueCommitted(int row) const;

private:
    LabelTable labels_;
};

}  // namespace dravolt
