#pragma once
// The program's calculator: a pocket calculator that is fully usable from the keyboard (digits,
// point or comma, + - * /, = to compute, Enter to compute and confirm, Backspace, C to clear, Esc to
// cancel). It has a current value and tells whether the user confirmed it.

#include <QDialog>
#include <optional>

class QLabel;

namespace kestrel {

class CalculatorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CalculatorDialog(QWidget* parent = nullptr);

    double value() const;
    void setValue(double value);
    QString displayText() const;

    // Shows the calculator as a modal window (through the Prompter), starting from `initial`;
    // the value when the user confirms, nullopt otherwise.
    static std::optional<double> run(QWidget* parent, std::optional<double> initial = std::nullopt);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildButtons();
    bool handleKey(const QString& key);
    void digit(QChar d);
    void point();
    void operation(QChar op);
    void equals();
    void clear();
    void backspace();
    void confirm();
    void display(const QString& entry);
    void showResult(double value);

    QLabel* m_display = nullptr;
    QString m_entry = QStringLiteral("0"); // the shown number, with '.' as decimal point
    double m_accumulator = 0;
    QChar m_pending;      // operation waiting for its second operand
    bool m_fresh = true;  // the next digit starts a new number
    bool m_error = false; // division by zero shown until cleared
};

} // namespace kestrel
