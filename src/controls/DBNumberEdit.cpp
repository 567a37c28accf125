#include "controls/DBNumberEdit.h"

#include "controls/CalculatorDialog.h"
#include "controls/Prompter.h"
#include "data/BadValue.h"
#include "data/DataSet.h"
#include "data/Error.h"
#include "data/Field.h"

#include <QAction>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QValidator>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

// Digits with an optional sign and at most `decimals` digits after a point or comma.
class NumberValidator : public QValidator
{
public:
    NumberValidator(int decimals, QObject* parent) : QValidator(parent), m_decimals(decimals) {}
    void setDecimals(int d) { m_decimals = d; }

    State validate(QString& input, int&) const override
    {
        static const QRegularExpression shape(u"^[+-]?\\d*([.,]\\d*)?$"_s);
        if (!shape.match(input).hasMatch())
            return Invalid;
        const qsizetype point = input.indexOf(QRegularExpression(u"[.,]"_s));
        if (point >= 0 && input.size() - point - 1 > m_decimals)
            return Invalid;
        if (point == 0 && m_decimals == 0)
            return Invalid;
        return input.contains(QRegularExpression(u"\\d"_s)) ? Acceptable : Intermediate;
    }

private:
    int m_decimals;
};

QIcon calculatorGlyph()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(QColor(235, 235, 225));
    p.drawRect(2, 0, 11, 15);
    p.fillRect(4, 2, 8, 3, QColor(150, 190, 150));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            p.fillRect(4 + col * 3, 7 + row * 3, 2, 2, QColor(60, 60, 60));
    return QIcon(pm);
}

} // namespace

DBNumberEdit::DBNumberEdit(QWidget* parent) : DataAware(parent)
{
    setAlignment(Qt::AlignRight);
    setValidator(new NumberValidator(m_decimals, this));
    m_calculator = addAction(calculatorGlyph(), QLineEdit::TrailingPosition);
    connect(m_calculator, &QAction::triggered, this, [this] { runCalculator(); });
    m_link.onShowValue = [this] { showValue(); };
    m_link.onUpdateData = [this] { commit(true); };
    m_link.onFocus = [this] { setFocus(); };
    connect(this, &QLineEdit::textEdited, this, &DBNumberEdit::userEdited);
    showValue();
}

void DBNumberEdit::setDecimals(int decimals)
{
    m_decimals = decimals;
    static_cast<NumberValidator*>(const_cast<QValidator*>(validator()))->setDecimals(decimals);
    showText();
}

void DBNumberEdit::setDisplayFormat(const QString& format)
{
    m_displayFormat = format;
    showText();
}

QString DBNumberEdit::formatNumber(double value, const QString& format)
{
    QLocale locale;
    if (!format.contains(u','))
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const qsizetype point = format.indexOf(u'.');
    const QString fraction = point < 0 ? QString() : format.mid(point + 1);
    const int minDecimals = int(fraction.count(u'0'));
    const int maxDecimals = minDecimals + int(fraction.count(u'#'));
    if (format.isEmpty())
        return QLocale::c().toString(value, 'g', 15).replace(u'.', locale.decimalPoint());
    QString text = locale.toString(value, 'f', maxDecimals);
    const QString decimalPoint = locale.decimalPoint();
    if (maxDecimals > minDecimals) {
        int strip = 0;
        while (strip < maxDecimals - minDecimals && text.at(text.size() - 1 - strip) == u'0')
            ++strip;
        text.chop(strip);
        if (minDecimals == 0 && text.endsWith(decimalPoint))
            text.chop(decimalPoint.size());
    }
    return text;
}

QString DBNumberEdit::editText() const
{
    if (!m_value)
        return {};
    QString text = QString::number(*m_value, 'f', m_decimals);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text.replace(u'.', QLocale().decimalPoint());
}

std::optional<double> DBNumberEdit::parse(const QString& text, bool* ok) const
{
    *ok = true;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const double d = QLocale::c().toDouble(QString(t).replace(u',', u'.'), ok);
    return d;
}

void DBNumberEdit::showText()
{
    if (m_pending)
        return;
    setText(hasFocus() || !m_value ? editText() : formatNumber(*m_value, m_displayFormat));
}

void DBNumberEdit::setShownValue(std::optional<double> value)
{
    const bool changed = value.value_or(0.0) != m_value.value_or(0.0);
    m_value = value;
    if (changed)
        emit valueChanged();
}

void DBNumberEdit::showValue()
{
    const data::Field* f = m_link.field();
    m_pending = false;
    setReadOnly(!f || !f->canModify());
    m_calculator->setEnabled(f && f->canModify());
    std::optional<double> v;
    if (f && !f->isNull() && !f->isBad())
        v = f->asFloat();
    const bool changed = v.value_or(0.0) != m_value.value_or(0.0);
    m_value = v;
    showText();
    if (f && f->isBad())
        setText(data::errorMarker());
    if (changed)
        emit valueChanged();
}

void DBNumberEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        runCalculator();
        return;
    }
    if (!isReadOnly() && isChangingKey(event) && !guarded([this] { m_link.beginChange(); }, this))
        return;
    QLineEdit::keyPressEvent(event);
}

void DBNumberEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!m_pending)
        setText(editText());
}

void DBNumberEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    guarded([this] { commit(true); }, this);
    showText();
}

void DBNumberEdit::userEdited()
{
    if (!guarded([this] { m_link.beginChange(); }, this)) {
        showValue();
        return;
    }
    m_pending = true;
    guarded([this] { commit(false); }, this);
}

void DBNumberEdit::commit(bool strict)
{
    if (!m_pending || !m_link.active())
        return;
    bool ok = false;
    const std::optional<double> v = parse(text(), &ok);
    if (!ok) {
        if (strict)
            throw ConvertError::notFloat(text());
        return;
    }
    m_link.write(v ? QVariant(*v) : QVariant());
    m_pending = false;
    setShownValue(v);
}

void DBNumberEdit::runCalculator()
{
    if (isReadOnly())
        return;
    guarded(
        [this] {
            const std::optional<double> result = CalculatorDialog::run(window(), m_value);
            if (!result)
                return;
            m_link.beginChange();
            m_link.write(*result);
            m_pending = false;
            setShownValue(*result);
            showText();
        },
        this);
}

} // namespace kestrel
