#include "gui/SavePathDialog.h"

#include <QFileDialog>

namespace dravolt {

QString askSavePathWithDialog(QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, QString(), filter);
}

}  // namespace dravolt
