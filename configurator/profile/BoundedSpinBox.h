#pragma once
// A number field that tells why it refuses a value. The field's limits keep
// out values that would make a calculation meaningless (zero or negative
// rates); a plain spin box drops such keystrokes silently, this one lets the
// user see what was typed and reports it with refused(), so the window can
// say why the field will go back to its last good value.

#include <QDoubleSpinBox>

class BoundedSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit BoundedSpinBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& text, int& pos) const override;

signals:
    // The user typed a number outside the limits (the field keeps its last
    // good value when editing ends).
    void refused(const QString& typed);
    // The user's text is a value within the limits again.
    void acceptedByUser();

private:
    void onTextEdited(const QString& text);
};
