#pragma once
// Finding things in the parameter window from a test: a register's row in a
// table (rows follow the chosen group, not the register number) and a named
// control, which must exist.

#include "configurator/params/ParaPanel.h"

#include <QTableWidget>
#include <QtGlobal>

inline int rowOfRegister(QTableWidget* table, int reg) {
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, dravolt::kColRegister)->data(Qt::DisplayRole).toInt() == reg)
            return row;
    return -1;
}

template <typename T> T* control(QWidget* window, const char* name) {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}
