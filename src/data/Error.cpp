#include "data/Error.h"

#include <sqlite3.h>

namespace kestrel {

namespace {

QString busyText()
{
    return QStringLiteral("База данных занята другой копией программы. Повторите действие позже");
}

// The meaning of an SQLite result code (primary code), as a user reads it.
QString meaningOf(int code)
{
    switch (code & 0xFF) {
    case SQLITE_ERROR:
        return QStringLiteral("ошибка в SQL-запросе");
    case SQLITE_INTERNAL:
        return QStringLiteral("внутренняя ошибка SQLite");
    case SQLITE_PERM:
        return QStringLiteral("нет доступа к файлу базы данных");
    case SQLITE_ABORT:
    case SQLITE_INTERRUPT:
        return QStringLiteral("операция прервана");
    case SQLITE_NOMEM:
        return QStringLiteral("недостаточно памяти");
    case SQLITE_READONLY:
        return QStringLiteral("база данных доступна только для чтения");
    case SQLITE_IOERR:
        return QStringLiteral("ошибка чтения или записи файла базы данных");
    case SQLITE_CORRUPT:
        return QStringLiteral("файл базы данных повреждён");
    case SQLITE_FULL:
        return QStringLiteral("диск переполнен");
    case SQLITE_CANTOPEN:
        return QStringLiteral("не удалось открыть файл базы данных");
    case SQLITE_SCHEMA:
        return QStringLiteral("структура базы данных изменилась, повторите действие");
    case SQLITE_TOOBIG:
        return QStringLiteral("значение слишком велико");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("нарушено ограничение целостности данных");
    case SQLITE_MISMATCH:
        return QStringLiteral("несоответствие типа данных");
    case SQLITE_MISUSE:
        return QStringLiteral("неверное обращение к базе данных");
    case SQLITE_RANGE:
        return QStringLiteral("неверный номер параметра запроса");
    case SQLITE_NOTADB:
        return QStringLiteral("файл не является базой данных");
    default:
        return QStringLiteral("ошибка базы данных");
    }
}

// Tells SQLite's result code from its message, for texts that come without the code.
int codeOf(const QString& text)
{
    struct Known
    {
        const char* fragment;
        int code;
    };
    static const Known known[] = {
        {"database is locked", SQLITE_BUSY},
        {"database is busy", SQLITE_BUSY},
        {"database table is locked", SQLITE_LOCKED},
        {"constraint failed", SQLITE_CONSTRAINT},
        {"readonly database", SQLITE_READONLY},
        {"disk I/O error", SQLITE_IOERR},
        {"database or disk is full", SQLITE_FULL},
        {"malformed", SQLITE_CORRUPT},
        {"not a database", SQLITE_NOTADB},
        {"unable to open database", SQLITE_CANTOPEN},
        {"out of memory", SQLITE_NOMEM},
        {"too big", SQLITE_TOOBIG},
        {"datatype mismatch", SQLITE_MISMATCH},
        {"interrupted", SQLITE_INTERRUPT},
    };
    for (const Known& k : known)
        if (text.contains(QLatin1String(k.fragment), Qt::CaseInsensitive))
            return k.code;
    return SQLITE_ERROR;
}

// Qt's SQL layer appends its own English to SQLite's text; the text users read keeps SQLite's part.
QString withoutQtSuffix(QString text)
{
    static const char* const suffixes[] = {
        "Unable to execute statement",    "Unable to fetch row",
        "Unable to begin transaction",    "Unable to commit transaction",
        "Unable to rollback transaction", "Unable to execute multiple statements at a time",
        "Unable to bind parameters",      "Parameter count mismatch",
        "Error opening database",         "Error closing database",
    };
    for (const char* s : suffixes) {
        const QLatin1String suffix(s);
        if (text.endsWith(suffix)) {
            text.chop(suffix.size());
            break;
        }
    }
    return text.trimmed();
}

} // namespace

DatabaseError DatabaseError::fromSqlite(int code, const QString& detail, const QString& action)
{
    const QString support = detail.isEmpty() ? QString() : QStringLiteral(" — ") + detail;
    const int primary = code & 0xFF;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return DatabaseError(busyText() + support);
    QString meaning = meaningOf(code);
    if (action.isEmpty())
        meaning[0] = meaning[0].toUpper();
    else
        meaning = action + QStringLiteral(": ") + meaning;
    return DatabaseError(meaning + support);
}

DatabaseError DatabaseError::fromSql(const QString& engineText)
{
    const QString detail = withoutQtSuffix(engineText);
    return fromSqlite(codeOf(detail), detail);
}

} // namespace kestrel
