#include "configurator/params/ParamCellDelegate.h"

#include <QComboBox>
#include <QSpinBox>

namespace dravolt {

namespace {
// The cell of `reg` as it would show `value` (the decoded number or label position).
ParamCell cellFor(int reg, LabelTable labels) {
    ParamWords words{};
    return ParamValueCell(reg, words, labels);
}
}  // namespace

QString ParamCellDelegate::cellText(int reg, qint64 value, LabelTable labels) {
    ParamCell cell = cellFor(reg, labels);
    if (cell.kind == CellKind::Labels) {
        if (value >= 0 && value < static_cast<qint64>(cell.labels.size()))
            return QString::fromStdString(cell.labels[static_cast<std::size_t>(value)]);
        return cell.labels.empty() ? QString() : QString::number(value);
    }
    return QString::number(value);
}

QWidget* ParamCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    const int reg = index.data(kRegisterRole).toInt();
    ParamCell cell = cellFor(reg, labels_);
    if (cell.kind == CellKind::Labels) {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("ParamLabelEditor"));
        for (const std::string& label : cell.labels)
            box->addItem(QString::fromStdString(label));
        return box;
    }
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QStringLiteral("ParamNumberEditor"));
    // The editor accepts nothing outside the entry limits: an entry beyond
    // them is refused, never clipped.
    spin->setRange(cell.minValue, cell.maxValue);
    spin->setFrame(false);
    return spin;
}

void ParamCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const qint64 value = index.data(kValueRole).toLongLong();
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        box->setCurrentIndex(value < box->count() ? static_cast<int>(value) : -1);
        return;
    }
    if (auto* spin = qobject_cast<QSpinBox*>(editor))
        spin->setValue(static_cast<int>(value));
}

void ParamCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    qint64 value = 0;
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        if (box->currentIndex() < 0)
            return;
        value = box->currentIndex();
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        spin->interpretText();
        value = spin->value();
    } else {
        return;
    }
    const int reg = index.data(kRegisterRole).toInt();
    model->setData(index, cellText(reg, value, labels_), Qt::DisplayRole);
    model->setData(index, value, kValueRole);
    emit valueCommitted(index.row());
}

}  // namespace dravolt
