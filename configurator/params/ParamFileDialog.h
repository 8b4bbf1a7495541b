#pragma once
// The file dialogs of the parameter and comparison windows: pattern
// "*.vdcfg", type "datafile" (reading also offers "*.csv" and "*.json"), starting in "C:\" where that folder exists
// (the user's home folder otherwise), no folder remembered, no folder
// creation. Behind a small interface so that tests hand in a path instead of
// running a modal dialog.

#include <QString>

class QWidget;

namespace dravolt {

class ParamFileDialog {
public:
    virtual ~ParamFileDialog() = default;
    // The chosen path, or an empty string when the user cancelled.
    virtual QString saveFile(QWidget* parent, const QString& title) = 0;
    virtual QString openFile(QWidget* parent, const QString& title) = 0;
};

class QtParamFileDialog final : public ParamFileDialog {
public:
    QString saveFile(QWidget* parent, const QString& title) override;
    QString openFile(QWidget* parent, const QString& title) override;

    // "C:\" where it exists, else the home folder.
    static QString startFolder();
    static constexpr const char* kFilter = "datafile (*.vdcfg)";
    // Files to read: the tool's CSV and JSON sets load as well.
    static constexpr const char* kOpenFilter = "datafile (*.vdcfg);;CSV (*.csv);;JSON (*.json)";
};

// The real dialogs, shared by the windows until a test hands in its own.
ParamFileDialog& realParamFileDialog();

}  // namespace dravolt
