/*
 * Converts between the loosely typed values of a data set's active record and the type a field
 * declares. A Field keeps only metadata: reads fetch from the owning DataSet and writes are handed
 * back to it, so what a getter returns changes with the active record. The typed getters go
 * through value(), which throws on a bad stored value, while the display path reads the raw value
 * and shows a marker instead. coerce turns an incoming value into the field's type, and textOf
 * turns a value into text.
 */
#include "data/Field.h"

#include "data/BadValue.h"
#include "data/DataSet.h"
#include "data/Error.h"
#include "data/Format.h"

#include <QLocale>
#include <QStringList>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace kestrel::data {

namespace {

int defaultWidth(const FieldDef& d)
{
    switch (d.type) {
    case FieldType::String:
        // The size is held between 1 and 40: a size of 0 gives width 1, and 200 gives 40.
        return qBound(1, d.size, 40);
    case FieldType::Date:
        return 10;
    case FieldType::Boolean:
        return 5;
    case FieldType::Memo:
        return 20;
    default:
        return 10;
    }
}

QDate parseDate(const QString& text)
{
    const QString t = text.trimmed();
    // Each format must match the whole text, and the first that gives a valid date wins.
    for (const char* fmt : {"yyyy-MM-dd", "dd.MM.yyyy", "d.M.yyyy", "dd.MM.yy", "d.M.yy"}) {
        QDate d = QDate::fromString(t, QString::fromLatin1(fmt));
        if (d.isValid()) {
            // Qt reads a two-digit year as 19yy, so years before 1950 move up a century:
            // "01.02.49" becomes 2049, while "01.02.50" stays 1950.
            if (QString::fromLatin1(fmt).endsWith(u"yy"_s) && !QString::fromLatin1(fmt).endsWith(u"yyyy"_s) &&
                d.year() < 1950)
                d = d.addYears(100);
            return d;
        }
    }
    // A last try for a date followed by a time: "2024-03-05T10:00:00" is cut to its first ten
    // characters. If this fails too, the returned date is invalid, and callers have to test for
    // that.
    QDate d = QDate::fromString(t.left(10), u"yyyy-MM-dd"_s);
    return d;
}

} // namespace

Field::Field(DataSet* owner, int index, FieldDef def, FieldKind kind)
    : m_owner(owner), m_index(index), m_def(std::move(def)), m_kind(kind)
{
    m_displayWidth = defaultWidth(m_def);
    // The type tests below read m_def, which the initialiser list has already filled. Both results
    // are only defaults that setAlignment and setReadOnly can replace.
    if (isNumeric())
        m_alignment = Qt::AlignRight;
    if (m_def.type == FieldType::AutoInc)
        m_readOnly = true;
}

bool Field::isNumeric() const
{
    switch (m_def.type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::Money:
    case FieldType::Float:
        return true;
    default:
        return false;
    }
}

bool Field::canModify() const
{
    // Calculated and lookup fields are never modifiable, whatever their read-only flag says.
    return !m_readOnly && m_kind == FieldKind::Data && !m_owner->storageReadOnly();
}

QVariant Field::value() const
{
    const QVariant& v = m_owner->activeValue(m_index);
    // Every typed getter fetches through here, so none of them can take a bad value for a real
    // one. isNull, isBad and displayText bypass this check in order not to throw.
    if (isBadValue(v))
        throw badValueError(v);
    return v;
}

DatabaseError Field::badValueError(const QVariant& v) const
{
    QStringList where;
    // The table and the row are left out when unknown, but the field name is always added, so the
    // joined text is never empty and its first letter can be raised: "Таблица T, запись 5, поле N:
    // ..." or just "Поле N: ...".
    if (!m_originTable.isEmpty())
        where << u"Таблица %1"_s.arg(m_originTable);
    const QString row = m_owner->activeRowIdentity(*this);
    if (!row.isEmpty())
        where << u"запись %1"_s.arg(row);
    where << u"поле %1"_s.arg(m_def.name);
    QString text = where.join(u", "_s);
    text[0] = text[0].toUpper();
    return DatabaseError(text + u": "_s + v.value<BadValue>().reason);
}

void Field::setValue(const QVariant& v)
{
    m_owner->setFieldValue(*this, v);
}

bool Field::isNull() const
{
    return isNullValue(m_owner->activeValue(m_index));
}

bool Field::isBad() const
{
    return isBadValue(m_owner->activeValue(m_index));
}

QVariant Field::coerce(const QVariant& v) const
{
    // Null passes for every type. It has to be settled here because the conversions below would
    // turn it into a zero, an empty text or an error.
    if (isNullValue(v))
        return {};
    if (isBadValue(v))
        throw ConvertError(v.value<BadValue>().reason);
    switch (m_def.type) {
    case FieldType::AutoInc:
    case FieldType::Integer: {
        if (v.metaType().id() == QMetaType::QString) {
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return {};
            bool ok = false;
            const qlonglong n = t.toLongLong(&ok);
            // Text is parsed in 64 bits and then held to the int range, so "3000000000" is refused
            // as not an integer, whereas the same amount given as a number raises
            // IntegerOverflowError.
            if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
                throw ConvertError::notInteger(t);
            return QVariant(int(n));
        }
        if (v.metaType().id() == QMetaType::Double) {
            const double d = v.toDouble();
            // The range is tested before rounding, because converting NaN or a huge double to an
            // integer has no defined result. llround takes halves away from zero: 2.5 gives 3 and
            // -2.5 gives -3.
            if (!std::isfinite(d) || d < std::numeric_limits<int>::min() ||
                d > std::numeric_limits<int>::max())
                throw IntegerOverflowError();
            return QVariant(int(std::llround(d)));
        }
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (!ok)
            throw ConvertError::notInteger(v.toString());
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            throw IntegerOverflowError();
        return QVariant(int(n));
    }
    case FieldType::Money: {
        if (v.metaType().id() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return {};
        return coerceToCurrency(v).toVariant();
    }
    case FieldType::Float: {
        if (v.metaType() == QMetaType::fromType<Currency>())
            return QVariant(v.value<Currency>().toDouble());
        if (v.metaType().id() == QMetaType::QString) {
            QString t = v.toString().trimmed();
            if (t.isEmpty())
                return {};
            bool ok = false;
            // The user's locale is tried first, then C notation with commas turned into points, so
            // "1.5" is still read where the locale writes "1,5".
            double d = QLocale().toDouble(t, &ok);
            if (!ok)
                d = QLocale::c().toDouble(QString(t).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
            if (!ok)
                throw ConvertError::notFloat(t);
            return QVariant(d);
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            throw ConvertError::notFloat(v.toString());
        return QVariant(d);
    }
    case FieldType::Date: {
        if (v.metaType().id() == QMetaType::QDate)
            return v.toDate().isValid() ? v : QVariant();
        if (v.metaType().id() == QMetaType::QDateTime)
            return QVariant(v.toDateTime().date());
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return {};
        const QDate d = parseDate(t);
        if (!d.isValid())
            throw ConvertError::notDate(t);
        return QVariant(d);
    }
    case FieldType::Boolean: {
        if (v.metaType().id() == QMetaType::QString) {
            const QString t = v.toString().trimmed().toLower();
            if (t.isEmpty())
                return {};
            // Case is ignored, so the "True" and "False" written by textOf read back correctly.
            // Other unlisted text becomes false without an error.
            return QVariant(t == u"true"_s || t == u"1"_s || t == u"да"_s);
        }
        return QVariant(v.toBool());
    }
    case FieldType::String: {
        QString t = v.toString();
        // A size of zero or less means no limit. The length counts UTF-16 units, as QString does.
        if (m_def.size > 0 && t.size() > m_def.size)
            t.truncate(m_def.size);
        return QVariant(t);
    }
    case FieldType::Memo:
        return QVariant(v.toString());
    case FieldType::Unknown:
        return v;
    }
    return v;
}

QString Field::textOf(const QVariant& v) const
{
    if (isNullValue(v))
        return {};
    // The marker must be returned before the switch, since the money branch would throw on a bad
    // value.
    if (isBadValue(v))
        return errorMarker();
    switch (m_def.type) {
    case FieldType::Date:
        return v.toDate().toString(u"dd.MM.yyyy"_s);
    case FieldType::Money: {
        // Kopecks always, all four decimals when there are more: the text reads back as the same
        // amount (Currency::parse refuses three decimals as a possible thousands group).
        const Currency c = coerceToCurrency(v);
        return c.toString(c.significantDecimals() > 2 ? Currency::MaxDecimals : 2, QLocale(), false);
    }
    case FieldType::Float:
        // Fifteen significant digits hide binary rounding noise: the sum 0.1 + 0.2 shows as 0.3.
        return QLocale().toString(v.toDouble(), 'g', 15);
    case FieldType::Boolean:
        return v.toBool() ? u"True"_s : u"False"_s;
    default:
        return v.toString();
    }
}

void Field::setAsString(const QString& text)
{
    // Empty text is stored as null, so clearing an edit control clears the field.
    setValue(text.isEmpty() ? QVariant() : QVariant(text));
}

int Field::asInteger() const
{
    const QVariant v = value();
    if (isNullValue(v))
        return 0;
    return coerceToInt(v);
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (isNullValue(v))
        return 0.0;
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toDouble();
    if (v.metaType().id() == QMetaType::QString) {
        bool ok = false;
        // Stored text is read in C notation, with a decimal point, whatever the user's locale.
        const double d = QLocale::c().toDouble(v.toString(), &ok);
        if (!ok)
            throw ConvertError::notFloat(v.toString());
        return d;
    }
    return v.toDouble();
}

Currency Field::asCurrency() const
{
    const QVariant v = value();
    if (isNullValue(v))
        return {};
    return coerceToCurrency(v);
}

void Field::setCurrency(Currency amount)
{
    setValue(amount.toVariant());
}

QDate Field::asDate() const
{
    const QVariant v = value();
    if (isNullValue(v))
        return {};
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    // Unreadable text yields an invalid QDate, the same as null, and not an error as in coerce.
    return parseDate(v.toString());
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    return !isNullValue(v) && v.toBool();
}

QString Field::displayTextOf(const QVariant& v) const
{
    // Null and bad values are left to textOf, because coerceToCurrency throws on both.
    if (!isNullValue(v) && !isBadValue(v) && m_def.type == FieldType::Money)
        return formatCurrency(coerceToCurrency(v));
    return textOf(v);
}

QVariant Field::rawValue() const
{
    return m_owner->activeValue(m_index);
}

QString Field::displayText() const
{
    return displayTextOf(m_owner->activeValue(m_index));
}

void Field::focusControl()
{
    m_owner->notifyFocus(this);
}

Currency Field::coerceToCurrency(const QVariant& v)
{
    // Callers must rule out null first: an empty variant matches no case and ends in the
    // ConvertError.
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return Currency::parse(v.toString());
    case QMetaType::Double:
    case QMetaType::Float:
        // The edges that compute in floating point (the calculator, a plugin) hand a double.
        return Currency::fromDouble(v.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return Currency::fromUnits(v.toLongLong());
    default:
        // Currency is a custom metatype whose id is assigned at run time, so it cannot be a case
        // label and is compared here.
        if (v.metaType() == QMetaType::fromType<Currency>())
            return v.value<Currency>();
        throw ConvertError::notFloat(v.toString());
    }
}

int Field::coerceToInt(const QVariant& v) const
{
    // Unlike coerce, this has no null to return: blank text throws ConvertError, and a parsed
    // number outside 32 bits raises IntegerOverflowError.
    if (v.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const qlonglong n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw ConvertError::notInteger(v.toString());
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            throw IntegerOverflowError();
        return int(n);
    }
    if (v.metaType().id() == QMetaType::Double) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
            throw IntegerOverflowError();
        return int(std::llround(d));
    }
    const qlonglong n = v.toLongLong();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        throw IntegerOverflowError();
    return int(n);
}

} // namespace kestrel::data
