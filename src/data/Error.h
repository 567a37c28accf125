#pragma once
// Errors of the program are exceptions carrying a message text; the application's general error
// display shows the text. The subclasses let callers and tests tell the runtime's kinds apart.

#include <QByteArray>
#include <QString>
#include <exception>

namespace kestrel {

class Error : public std::exception
{
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// An index outside a table's bounds.
class RangeError : public Error
{
public:
    RangeError() : Error(QStringLiteral("Выход за пределы допустимого диапазона")) {}
    // The same fault told where it happened (a line of a file that overfills a table).
    explicit RangeError(QString message) : Error(std::move(message)) {}
};

// A floating value that does not fit a fixed-point or integer target, or money arithmetic that
// leaves the currency range.
class InvalidOperationError : public Error
{
public:
    InvalidOperationError() : Error(QStringLiteral("Недопустимая операция с плавающей точкой")) {}
    explicit InvalidOperationError(QString message) : Error(std::move(message)) {}
    // An amount outside the currency range; `text` names it when it was typed.
    static InvalidOperationError amountOutOfRange(const QString& text = {})
    {
        const QString limit = QStringLiteral("по модулю она должна быть меньше 922 337 203 685 477,5808");
        return InvalidOperationError(
            text.isEmpty()
                ? QStringLiteral("Сумма выходит за пределы допустимого: %1").arg(limit)
                : QStringLiteral("Сумма '%1' выходит за пределы допустимого: %2").arg(text, limit));
    }
};

// Integer arithmetic that leaves the 32-bit range.
class IntegerOverflowError : public Error
{
public:
    IntegerOverflowError() : Error(QStringLiteral("Целочисленное переполнение")) {}
};

// A text that cannot be read as the type asked for.
class ConvertError : public Error
{
public:
    using Error::Error;
    static ConvertError notInteger(const QString& text)
    {
        return ConvertError(QStringLiteral("'%1' — неверное целое число").arg(text));
    }
    static ConvertError notFloat(const QString& text)
    {
        return ConvertError(QStringLiteral("'%1' — недопустимое число").arg(text));
    }
    // Amount texts refused rather than read as another amount.
    static ConvertError tooManyDecimals(const QString& text, int most)
    {
        static const char16_t* const words[] = {u"", u"одного знака", u"двух знаков", u"трех знаков",
                                                u"четырех знаков"};
        if (most <= 0)
            return ConvertError(QStringLiteral("'%1' — сумма должна быть целой").arg(text));
        return ConvertError(QStringLiteral("'%1' — в сумме больше %2 после запятой")
                                .arg(text, QString::fromUtf16(words[qBound(1, most, 4)])));
    }
    static ConvertError groupedDigits(const QString& text)
    {
        return ConvertError(QStringLiteral("'%1' — в сумме не должно быть разделителей разрядов: пишите "
                                           "цифры подряд, например 1234567,89")
                                .arg(text));
    }
    // "1,234": a thousands group or three decimals; `whole` is the first reading ("1234").
    static ConvertError ambiguousAmount(const QString& text, const QString& whole)
    {
        return ConvertError(QStringLiteral("'%1' — неясно, это %2 или %1 с тремя знаками после запятой: "
                                           "разделители разрядов в сумме не допускаются, а три знака "
                                           "после запятой дополните нулем (%3)")
                                .arg(text, whole, text + QLatin1Char('0')));
    }
    static ConvertError notDate(const QString& text)
    {
        return ConvertError(QStringLiteral("'%1' — неверная дата").arg(text));
    }
};

// Failures of the storage engine (missing folder or table, SQL errors, state errors).
class DatabaseError : public Error
{
public:
    using Error::Error;
    // A failure of SQLite (its result code and message) while doing `action` ("Запись строки таблицы
    // PLAT"; may be empty): the meaning of the code in Russian, SQLite's own text after a dash for
    // support. A database busy with another copy of the program says so plainly.
    static DatabaseError fromSqlite(int code, const QString& detail, const QString& action = {});
    // The same from an error text alone (Qt's suffixes such as "Unable to fetch row" are dropped and
    // the code is told from SQLite's text).
    static DatabaseError fromSql(const QString& engineText);
};

// A row that another user (another copy of the program) changed after it was read here: the write
// is refused rather than laid over theirs.
class ConflictError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

} // namespace kestrel
