#pragma once
// A numeric edit of one field with a calculator button (also Alt+Down). While it has the focus it
// shows the plain number being typed; otherwise the number in its display format. valueChanged()
// is emitted whenever the shown value changes: typed, computed, or read from another record (an
// empty box counts as 0, so a change from 0 to empty is no change). Bound to a money field it holds
// the exact amount: typed text is read by Currency::parse with at most decimals() decimals, and
// the edit text shows every one of those decimals ("1046610,70").

#include "controls/DBFieldLink.h"
#include "data/Currency.h"

#include <QLineEdit>
#include <QVariant>

namespace kestrel {

class DBNumberEdit : public DataAware<QLineEdit>
{
    Q_OBJECT
public:
    explicit DBNumberEdit(QWidget* parent = nullptr);

    // Most decimals the user may type.
    void setDecimals(int decimals);
    int decimals() const { return m_decimals; }
    // A number format of the "#,##0.00" kind: "," groups thousands, the "0"s after the point are
    // the decimals always shown, "#"s more that are shown when not zero. Empty: the plain number.
    void setDisplayFormat(const QString& format);
    const QString& displayFormat() const { return m_displayFormat; }

    bool isEmpty() const { return m_value.isNull(); }
    // The shown value; an empty box is 0. For a money field value() is the amount as a double,
    // for the edges that take nothing else.
    double value() const;
    Currency amount() const;

    QAction* calculatorAction() const { return m_calculator; }
    // Opens the calculator on the box's value; a confirmed result is written into the field.
    void runCalculator();

    // The number in a display format (see setDisplayFormat).
    static QString formatNumber(double value, const QString& format);
    static QString formatNumber(Currency value, const QString& format);
    // Wide enough for the widest value the box accepts in its display format: for a money field
    // the far end of the currency range with group separators.
    int widestWidth() const;

signals:
    void valueChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showValue();
    void userEdited();
    void commit(bool strict);
    bool holdsMoney() const;
    void setShownValue(const QVariant& value);
    void showText();
    QString editText() const;
    QString displayText() const;
    // The typed text as a value (null for an empty box); throws ConvertError when it is none.
    QVariant parse(const QString& text) const;

    QAction* m_calculator;
    QVariant m_value; // null, a Currency (money field) or a double
    bool m_pending = false;
    int m_decimals = 2;
    QString m_displayFormat;
};

} // namespace kestrel
