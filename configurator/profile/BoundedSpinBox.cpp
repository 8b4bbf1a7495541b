#include "configurator/profile/BoundedSpinBox.h"

#include <QLineEdit>
#include <QLocale>

namespace {
QString stripAffixes(const QString& text, const QString& prefix, const QString& suffix) {
    QString t = text;
    if (!prefix.isEmpty() && t.startsWith(prefix))
        t.remove(0, prefix.size());
    if (!suffix.isEmpty() && t.endsWith(suffix))
        t.chop(suffix.size());
    return t.trimmed();
}
}  // namespace

BoundedSpinBox::BoundedSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {
    // The value changes when editing ends, so a refused entry goes back to the
    // value the field had before, not to a half-typed one.
    setKeyboardTracking(false);
    connect(lineEdit(), &QLineEdit::textEdited, this, &BoundedSpinBox::onTextEdited);
}

QValidator::State BoundedSpinBox::validate(QString& text, int& pos) const {
    QValidator::State state = QDoubleSpinBox::validate(text, pos);
    if (state != QValidator::Invalid)
        return state;
    // Let a minus sign or an out-of-range number stand in the field while the
    // user types, so that the refusal can be shown instead of swallowing the key.
    const QString bare = stripAffixes(text, prefix(), suffix());
    bool isNumber = false;
    locale().toDouble(bare, &isNumber);
    if (bare == QStringLiteral("-") || isNumber)
        return QValidator::Intermediate;
    return state;
}

void BoundedSpinBox::onTextEdited(const QString& text) {
    const QString bare = stripAffixes(text, prefix(), suffix());
    bool isNumber = false;
    const double v = locale().toDouble(bare, &isNumber);
    if (bare == QStringLiteral("-") || (isNumber && (v < minimum() || v > maximum())))
        emit refused(bare);
    else if (isNumber)
        emit acceptedByUser();
}
