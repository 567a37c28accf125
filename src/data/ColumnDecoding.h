#pragma once
// The one set of rules by which a stored value becomes a field's value, for the statements of
// either engine: null stays null, a money column's INTEGER ten-thousandths become a Currency, and
// a value that does not fit the field's type is a BadValue saying why, never another value.
// `Column` reads one column of the current row: kind() (SQLite's storage classes, which the server's
// statement maps its types to), integer(), real(), bytes(), text(), and legacyMoney(), a value read
// from a column still declared the old way (none where there is no such thing).

#include "data/BadValue.h"
#include "data/Currency.h"
#include "data/Schema.h"
#include "data/Statement.h"

#include <QDate>
#include <QVariant>
#include <limits>
#include <optional>
#include <sqlite3.h>

namespace kestrel::data::detail {

template <typename Column> QVariant decodeColumn(const Column& c, FieldType type)
{
    using namespace Qt::StringLiterals;
    const int kind = c.kind();
    if (kind == SQLITE_NULL)
        return {};
    auto stored = [&]() -> QVariant {
        switch (kind) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(c.integer()));
        case SQLITE_FLOAT:
            return QVariant(c.real());
        case SQLITE_BLOB:
            return QVariant(c.bytes());
        default:
            return QVariant(c.text());
        }
    };
    // "значение 4294967297 вне допустимого диапазона"; binary bytes say what was expected instead.
    auto bad = [&](const QString& why, const QString& expected) {
        const QVariant v = stored();
        QString reason;
        if (kind == SQLITE_BLOB)
            reason = u"двоичные данные (байтов: %1) вместо %2"_s.arg(v.toByteArray().size()).arg(expected);
        else if (kind == SQLITE_TEXT)
            reason = u"значение «%1» %2"_s.arg(v.toString().left(40), why);
        else
            reason = u"значение %1 %2"_s.arg(v.toString(), why);
        return QVariant::fromValue(BadValue{v, reason});
    };
    switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer: {
        if (kind != SQLITE_INTEGER)
            return bad(u"не является целым числом"_s, u"целого числа"_s);
        const qint64 n = c.integer();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            return bad(u"вне допустимого диапазона"_s, u"целого числа"_s);
        return QVariant(int(n));
    }
    case FieldType::Money:
        if (std::optional<QVariant> legacy = c.legacyMoney()) {
            if (legacy->isValid())
                return *legacy;
            return bad(kind == SQLITE_INTEGER || kind == SQLITE_FLOAT ? u"вне допустимого диапазона сумм"_s
                                                                      : u"не является числом"_s,
                       u"суммы"_s);
        }
        // An INTEGER count of ten-thousandths (Currency::raw); a REAL is an amount another tool
        // wrote in the old form, not read as some nearby sum.
        if (kind == SQLITE_FLOAT)
            return bad(u"не является целым числом десятитысячных долей рубля"_s, u"суммы"_s);
        if (kind != SQLITE_INTEGER)
            return bad(u"не является числом"_s, u"суммы"_s);
        return Currency::fromRaw(c.integer()).toVariant();
    case FieldType::Float:
        if (kind != SQLITE_INTEGER && kind != SQLITE_FLOAT)
            return bad(u"не является числом"_s, u"числа"_s);
        return QVariant(c.real());
    case FieldType::Boolean: {
        const qint64 n = kind == SQLITE_INTEGER ? c.integer() : -1;
        if (n != 0 && n != 1)
            return bad(u"не является логическим значением"_s, u"логического значения"_s);
        return QVariant(n != 0);
    }
    case FieldType::Date: {
        const QDate d = kind == SQLITE_TEXT ? parseIsoDate(c.text()) : QDate();
        if (!d.isValid())
            return bad(u"не является датой"_s, u"даты"_s);
        return QVariant(d);
    }
    case FieldType::String:
    case FieldType::Memo:
        if (kind == SQLITE_BLOB)
            return bad(u"вместо текста"_s, u"текста"_s);
        return QVariant(c.text());
    case FieldType::Unknown:
        break;
    }
    return stored();
}

} // namespace kestrel::data::detail
