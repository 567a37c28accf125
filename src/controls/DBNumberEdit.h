#pragma once
// A numeric edit of one field with a calculator button (also Alt+Down). While it has the focus it
// shows the plain number being typed; otherwise the number in its display format. valueChanged()
// is emitted whenever the shown value changes: typed, computed, or read from another record (an
// empty box counts as 0, so a change from 0 to empty is no change).

#include "controls/DBFieldLink.h"

#include <QLineEdit>
#include <optional>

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

    bool isEmpty() const { return !m_value.has_value(); }
    double value() const { return m_value.value_or(0.0); }

    QAction* calculatorAction() const { return m_calculator; }
    // Opens the calculator on the box's value; a confirmed result is written into the field.
    void runCalculator();

    // The number in a display format (see setDisplayFormat).
    static QString formatNumber(double value, const QString& format);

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
    void setShownValue(std::optional<double> value);
    void showText();
    QString editText() const;
    std::optional<double> parse(const QString& text, bool* ok) const;

    QAction* m_calculator;
    std::optional<double> m_value;
    bool m_pending = false;
    int m_decimals = 2;
    QString m_displayFormat;
};

} // namespace kestrel
