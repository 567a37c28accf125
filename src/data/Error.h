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
    RangeError() : Error(QStringLiteral("Range check error")) {}
};

// A floating value that does not fit a fixed-point or integer target.
class InvalidOperationError : public Error
{
public:
    InvalidOperationError() : Error(QStringLiteral("Invalid floating point operation")) {}
};

// Integer arithmetic that leaves the 32-bit range.
class IntegerOverflowError : public Error
{
public:
    IntegerOverflowError() : Error(QStringLiteral("Integer overflow")) {}
};

// A text that cannot be read as the type asked for.
class ConvertError : public Error
{
public:
    using Error::Error;
    static ConvertError notInteger(const QString& text)
    {
        return ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
    static ConvertError notFloat(const QString& text)
    {
        return ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }
    static ConvertError notDate(const QString& text)
    {
        return ConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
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

} // namespace kestrel
