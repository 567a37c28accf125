/*
 * Edits a number or a money amount of a field, as plain digits while the box has the focus and in
 * the display format otherwise. Typing marks the text as pending and tries to store it at once;
 * text that does not parse then waits for a strict commit, on leaving the box or when the link
 * asks for the data. m_value is the value last shown or stored, and while m_pending is set
 * showText() leaves the typed text alone. Money travels as Currency and other numbers as double,
 * chosen by the field's type at each use.
 */
#include "controls/DBNumberEdit.h"

#include "controls/CalculatorDialog.h"
#include "controls/GlyphIcon.h"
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
#include <QStyle>
#include <QStyleOptionFrame>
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

    // With two decimals "-12,34" is acceptable, "12,345" is invalid and its last key refused,
    // while "-", "," or an empty box are intermediate: they may be typed on the way to a number.
    State validate(QString& input, int&) const override
    {
        static const QRegularExpression shape(u"^[+-]?\\d*([.,]\\d*)?$"_s);
        if (!shape.match(input).hasMatch())
            return Invalid;
        const qsizetype point = input.indexOf(QRegularExpression(u"[.,]"_s));
        // In "12,345" the point is at 2 and the size is 6, so 6 - 2 - 1 = 3 digits follow it.
        if (point >= 0 && input.size() - point - 1 > m_decimals)
            return Invalid;
        // A leading point passes the count above when no decimals are allowed, as nothing follows
        // it, but it could never become a number.
        if (point == 0 && m_decimals == 0)
            return Invalid;
        return input.contains(QRegularExpression(u"\\d"_s)) ? Acceptable : Intermediate;
    }

private:
    int m_decimals;
};

QIcon calculatorGlyph()
{
    return glyphIcon(u"calculator"_s);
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
    // textEdited is sent for the user's edits only, not for setText(), so showing a value does not
    // store it.
    connect(this, &QLineEdit::textEdited, this, &DBNumberEdit::userEdited);
    showValue();
}

void DBNumberEdit::setDecimals(int decimals)
{
    m_decimals = decimals;
    // The cast holds only while the validator is the one installed by the constructor; any other
    // validator set on this box would break it.
    static_cast<NumberValidator*>(const_cast<QValidator*>(validator()))->setDecimals(decimals);
    showText();
}

void DBNumberEdit::setDisplayFormat(const QString& format)
{
    m_displayFormat = format;
    showText();
}

namespace {

struct DisplayFormat
{
    bool grouped;
    int minDecimals;
    int maxDecimals;
};

// Only the comma and what follows the point matter: "#,##0.00" gives grouping with 2 to 2
// decimals, "0.0##" gives no grouping with 1 to 3.
DisplayFormat displayFormatOf(const QString& format)
{
    const qsizetype point = format.indexOf(u'.');
    const QString fraction = point < 0 ? QString() : format.mid(point + 1);
    const int minDecimals = int(fraction.count(u'0'));
    return {format.contains(u','), minDecimals, minDecimals + int(fraction.count(u'#'))};
}

// Drops the optional decimals ("#") that are zero, and the point when none is left.
QString stripOptionalZeros(QString text, const DisplayFormat& f, const QString& decimalPoint)
{
    if (f.maxDecimals > f.minDecimals) {
        int strip = 0;
        // The text arrives with maxDecimals digits after the point. Under "0.0##" the number 1.5
        // comes as "1.500" and loses at most two zeros, giving "1.5"; under "0.##" the number 3
        // comes as "3.00" and loses the point too.
        while (strip < f.maxDecimals - f.minDecimals && text.at(text.size() - 1 - strip) == u'0')
            ++strip;
        text.chop(strip);
        if (f.minDecimals == 0 && text.endsWith(decimalPoint))
            text.chop(decimalPoint.size());
    }
    return text;
}

// An empty box counts as 0.
bool sameValue(const QVariant& a, const QVariant& b)
{
    const auto zero = [](const QVariant& v) {
        return v.isNull() || (v.metaType() == QMetaType::fromType<Currency>() ? v.value<Currency>().isZero()
                                                                              : v.toDouble() == 0.0);
    };
    // Null and zero count as the same, so going from an empty box to 0 is no change. Two amounts
    // are compared exactly; a mixed pair is compared as floating point.
    if (zero(a) || zero(b))
        return zero(a) && zero(b);
    if (a.metaType() == QMetaType::fromType<Currency>() && b.metaType() == QMetaType::fromType<Currency>())
        return a.value<Currency>() == b.value<Currency>();
    return a.toDouble() == b.toDouble();
}

} // namespace

QString DBNumberEdit::formatNumber(double value, const QString& format)
{
    QLocale locale;
    if (!format.contains(u','))
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Without a format the number gets up to 15 significant digits and no grouping, with only the
    // decimal point taken from the locale.
    if (format.isEmpty())
        return QLocale::c().toString(value, 'g', 15).replace(u'.', locale.decimalPoint());
    const DisplayFormat f = displayFormatOf(format);
    return stripOptionalZeros(locale.toString(value, 'f', f.maxDecimals), f, locale.decimalPoint());
}

QString DBNumberEdit::formatNumber(Currency value, const QString& format)
{
    const QLocale locale;
    if (format.isEmpty())
        return value.toString(value.significantDecimals(), locale, false);
    // The amount is formatted by Currency itself and never becomes a double on the way.
    const DisplayFormat f = displayFormatOf(format);
    return stripOptionalZeros(value.toString(f.maxDecimals, locale, f.grouped), f, locale.decimalPoint());
}

int DBNumberEdit::widestWidth() const
{
    // The width is measured on a long negative number put through the display format, not on the
    // present value, so it does not change from record to record.
    const QString widest = holdsMoney() || m_displayFormat.contains(u',')
                               ? formatNumber(Currency::min(), m_displayFormat)
                               : formatNumber(-999999999999999.0, m_displayFormat);
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QMargins margins = textMargins();
    // The text, the frame and the text margins, the calculator button with its spacing, the
    // cursor, and a digit's room to spare so that the text never touches the frame.
    const int text = fontMetrics().horizontalAdvance(widest + u'0') + margins.left() + margins.right() + 4;
    const int button = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) + 10;
    return style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text + button, fontMetrics().height()), this)
        .width();
}

bool DBNumberEdit::holdsMoney() const
{
    const data::Field* f = m_link.field();
    return f && f->type() == data::FieldType::Money;
}

// An amount becomes floating point here; amount() returns it as it is stored.
double DBNumberEdit::value() const
{
    if (m_value.isNull())
        return 0.0;
    if (m_value.metaType() == QMetaType::fromType<Currency>())
        return m_value.value<Currency>().toDouble();
    return m_value.toDouble();
}

Currency DBNumberEdit::amount() const
{
    if (m_value.isNull())
        return {};
    if (m_value.metaType() == QMetaType::fromType<Currency>())
        return m_value.value<Currency>();
    return Currency::fromDouble(m_value.toDouble());
}

QString DBNumberEdit::editText() const
{
    if (m_value.isNull())
        return {};
    if (m_value.metaType() == QMetaType::fromType<Currency>()) {
        // Every decimal the box takes, so that "1046610,70" is not shown as "1046610,7".
        const Currency c = m_value.value<Currency>();
        // With two decimals 1046610.7 needs one digit but gets max(2, 1) = 2. An amount with more
        // decimals than the box takes shows them up to MaxDecimals, so none that Currency can show
        // is hidden.
        return c.toString(std::max(m_decimals, std::min(c.significantDecimals(), Currency::MaxDecimals)),
                          QLocale(), false);
    }
    QString text = QString::number(m_value.toDouble(), 'f', m_decimals);
    // Zeros are cut only behind a point: 12.50 becomes 12.5 and 12.00 becomes 12, but 100 without
    // decimals keeps its zeros.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text.replace(u'.', QLocale().decimalPoint());
}

QString DBNumberEdit::displayText() const
{
    if (m_value.metaType() == QMetaType::fromType<Currency>())
        return formatNumber(m_value.value<Currency>(), m_displayFormat);
    return formatNumber(m_value.toDouble(), m_displayFormat);
}

// Empty text gives null, and text that is no number throws. Point and comma are both read as the
// decimal point, as the validator lets both in: "12,5" and "12.5" give 12.5.
QVariant DBNumberEdit::parse(const QString& text) const
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    if (holdsMoney())
        return Currency::parse(t, m_decimals).toVariant();
    bool ok = false;
    const double d = QLocale::c().toDouble(QString(t).replace(u',', u'.'), &ok);
    if (!ok)
        throw ConvertError::notFloat(t);
    return QVariant(d);
}

void DBNumberEdit::showText()
{
    if (m_pending)
        return;
    setText(hasFocus() || m_value.isNull() ? editText() : displayText());
}

void DBNumberEdit::setShownValue(const QVariant& value)
{
    // Compared before m_value is replaced. The new value is kept even when no signal is sent,
    // since null and zero differ in what the box shows.
    const bool changed = !sameValue(value, m_value);
    m_value = value;
    if (changed)
        emit valueChanged();
}

void DBNumberEdit::showValue()
{
    const data::Field* f = m_link.field();
    // The field's value wins over unfinished typing; with the flag still set showText() would
    // return without showing it.
    m_pending = false;
    setReadOnly(!f || !f->canModify());
    m_calculator->setEnabled(f && f->canModify());
    QVariant v;
    if (f && !f->isNull() && !f->isBad())
        v = holdsMoney() ? f->asCurrency().toVariant() : QVariant(f->asFloat());
    const bool changed = !sameValue(v, m_value);
    m_value = v;
    showText();
    // Must follow showText(), which would overwrite the marker. For a bad value m_value stays
    // null, so value() gives 0.
    if (f && f->isBad())
        setText(data::errorMarker());
    // Sent last, so that a receiver finds the value and the text already in agreement.
    if (changed)
        emit valueChanged();
}

void DBNumberEdit::keyPressEvent(QKeyEvent* event)
{
    // Alt+Down opens the calculator, the same as the button in the box.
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
    // Switches from the display format to plain digits; text still pending is left as it was
    // typed.
    if (!m_pending)
        setText(editText());
}

void DBNumberEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A number refused on leaving is reported once and the box goes back to the stored value: the
    // field never holds another amount than the one shown, and saving does not report it again.
    if (!guarded([this] { commit(true); }, this))
        showValue();
    // The focus is gone by now, so showText() picks the display format.
    showText();
}

void DBNumberEdit::userEdited()
{
    // The text has already changed when this is called, so a refused edit has to be undone by
    // showing the field's value again.
    if (!guarded([this] { m_link.beginChange(); }, this)) {
        showValue();
        return;
    }
    // Set only after beginChange(), because a showValue() called on entering edit state would
    // clear it.
    m_pending = true;
    guarded([this] { commit(false); }, this);
}

void DBNumberEdit::commit(bool strict)
{
    // Passing through the box without typing writes nothing, so it does not change the record.
    if (!m_pending || !m_link.active())
        return;
    QVariant v;
    try {
        v = parse(text());
    } catch (const Error&) {
        if (strict)
            throw;
        // While typing, an unfinished number or one out of range is left for leaving the box, which
        // reports it: a box in the middle of typing would take the keyboard away, and leaving would
        // report it a second time.
        return;
    }
    // If the write throws, m_pending stays set and the text still counts as not stored. The text
    // itself is not rewritten after success, so the cursor stays where the user is typing.
    m_link.write(v);
    m_pending = false;
    setShownValue(v);
}

void DBNumberEdit::runCalculator()
{
    if (isReadOnly())
        return;
    guarded(
        [this] {
            // The calculator computes in floating point: its result becomes an amount here.
            const std::optional<double> result =
                CalculatorDialog::run(window(), isEmpty() ? std::nullopt : std::optional<double>(value()));
            // Leaving the calculator without a result changes nothing; edit state is asked for
            // only once there is a number to write.
            if (!result)
                return;
            const QVariant v = holdsMoney() ? Currency::fromDouble(*result).toVariant() : QVariant(*result);
            m_link.beginChange();
            m_link.write(v);
            // The result replaces any typed text, and showText() needs the flag cleared to display
            // it.
            m_pending = false;
            setShownValue(v);
            showText();
        },
        this);
}

} // namespace kestrel
