#include "configurator/params/ParamFileDialog.h"

#include <QDir>
#include <QFileDialog>

namespace dravolt {

namespace {
QString run(QWidget* parent, const QString& title, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, title, QtParamFileDialog::startFolder(),
                       QString::fromLatin1(mode == QFileDialog::AcceptSave ? QtParamFileDialog::kFilter
                                                                           : QtParamFileDialog::kOpenFilter));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Read-only model: no new folders, no renaming or deleting from the dialog.
    dialog.setOption(QFileDialog::ReadOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
}  // namespace

QString QtParamFileDialog::startFolder() {
    const QString drive = QStringLiteral("C:\\");
    if (QDir(drive).exists())
        return drive;
    return QDir::homePath();
}

QString QtParamFileDialog::saveFile(QWidget* parent, const QString& title) {
    return run(parent, title, QFileDialog::AcceptSave);
}

QString QtParamFileDialog::openFile(QWidget* parent, const QString& title) {
    return run(parent, title, QFileDialog::AcceptOpen);
}

ParamFileDialog& realParamFileDialog() {
    static QtParamFileDialog dialog;
    return dialog;
}

}  // namespace dravolt
