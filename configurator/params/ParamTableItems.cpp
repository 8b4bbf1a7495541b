#include "configurator/params/ParamTableItems.h"

#include "configurator/params/ParamCellDelegate.h"

#include <QApplication>
#include <QPalette>

namespace dravolt {

namespace {
constexpr Qt::ItemFlags kShowOnly = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QTableWidgetItem* numberItem(qint64 number) {
    auto* item = new QTableWidgetItem;
    item->setData(Qt::DisplayRole, number);
    item->setFlags(kShowOnly);
    return item;
}

QTableWidgetItem* textItem(const char* utf8) {
    auto* item = new QTableWidgetItem(QString::fromUtf8(utf8));
    item->setFlags(kShowOnly);
    return item;
}

void setValueItem(QTableWidgetItem* item, int reg, const ParamWords& words, LabelTable labels) {
    ParamCell cell = ParamValueCell(reg, words, labels);
    item->setData(kRegisterRole, reg);
    item->setData(Qt::DisplayRole, QString::fromStdString(cell.text));
    item->setData(kValueRole, static_cast<qint64>(cell.number));
}

QTableWidgetItem* valueItem(int reg, const ParamWords& words, LabelTable labels, bool editable) {
    auto* item = new QTableWidgetItem;
    setValueItem(item, reg, words, labels);
    const ParamCell cell = ParamValueCell(reg, words, labels);
    item->setFlags(editable && !cell.readOnly ? kShowOnly | Qt::ItemIsEditable : kShowOnly);
    if (cell.kind != CellKind::Labels)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (cell.readOnly) {
        // An indicator: the value shows, greyed, and takes no input.
        item->setForeground(QApplication::palette().color(QPalette::Disabled, QPalette::Text));
        if (editable)
            item->setBackground(QApplication::palette().window());
    }
    return item;
}

}  // namespace dravolt
