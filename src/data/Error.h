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
        return ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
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
    // An error text of SQLite; a database busy with another copy of the program says so plainly.
    static DatabaseError fromSql(const QString& engineText)
    {
        if (engineText.contains(QStringLiteral("database is locked")) ||
            engineText.contains(QStringLiteral("database is busy")))
            return DatabaseError(
                QStringLiteral("База данных занята другой копией программы. Повторите действие "
                               "позже (%1)")
                    .arg(engineText));
        return DatabaseError(engineText);
    }
};

} // namespace kestrel
