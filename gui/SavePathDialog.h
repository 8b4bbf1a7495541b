#pragma once
// Asking the user where to save a file (console log, plot CSV, records CSV). Windows hold
// an AskSavePath so that tests hand in a path instead of a modal dialog.

#include <QString>

#include <functional>

class QWidget;

namespace dravolt {

// The chosen path, or an empty string when the user cancelled.
using AskSavePath = std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;

// The platform's save dialog, asking before it replaces a file.
QString askSavePathWithDialog(QWidget* parent, const QString& title, const QString& filter);

}  // namespace dravolt
