#pragma once
// File dialogs for window tests: each call takes the next prepared answer
// (an empty one is a cancel) and records the title it was asked with.

#include "configurator/params/ParamFileDialog.h"

#include <QStringList>

class ScriptedFileDialog final : public dravolt::ParamFileDialog {
public:
    QString saveFile(QWidget*, const QString& title) override { return answer("save: " + title); }
    QString openFile(QWidget*, const QString& title) override { return answer("open: " + title); }

    QStringList answers;  // taken from the front
    QStringList asked;    // "save: TITLE" / "open: TITLE", in order

private:
    QString answer(const QString& question) {
        asked << question;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
};
