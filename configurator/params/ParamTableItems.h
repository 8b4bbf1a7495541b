#pragma once
// Cells shared by the parameter and the comparison table.

#include "core/params/ParamCompare.h"

#include <QTableWidgetItem>

namespace dravolt {

// A cell that only shows: a number (kept as a number, so it sorts and
// compares as one) or a text.
QTableWidgetItem* numberItem(qint64 number);
QTableWidgetItem* textItem(const char* utf8);

// The value cell of register `reg` for the set `words`; editable only when
// `editable` and the register is read-write. A read-only register's cell is
// drawn as an indicator.
QTableWidgetItem* valueItem(int reg, const ParamWords& words, LabelTable labels, bool editable);
// Refreshes an existing value cell for the set `words`.
void setValueItem(QTableWidgetItem* item, int reg, const ParamWords& words, LabelTable labels);

}  // namespace dravolt
