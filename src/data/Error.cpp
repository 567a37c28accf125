/*
 * Turns SQLite and Qt SQL failures into DatabaseError messages in Russian. A caller that has only
 * a text enters through fromSql, which strips Qt's wording, works out a result code from what is
 * left and hands both to fromSqlite. There the code selects the phrase and the engine's text is
 * added after it. Nothing is thrown here: the finished exception is returned for the caller to
 * throw.
 */
#include "data/Error.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

QString busyText()
{
    return u"База данных занята другой копией программы. Повторите действие позже"_s;
}

// The meaning of an SQLite result code (primary code), as a user reads it.
QString meaningOf(int code)
{
    // Extended result codes keep the primary code in their low byte: SQLITE_IOERR_READ is 266, and
    // 266 & 0xFF gives 10, SQLITE_IOERR. Busy and locked have no case because fromSqlite answers
    // them before calling here.
    switch (code & 0xFF) {
    case SQLITE_ERROR:
        return u"ошибка в SQL-запросе"_s;
    case SQLITE_INTERNAL:
        return u"внутренняя ошибка SQLite"_s;
    case SQLITE_PERM:
        return u"нет доступа к файлу базы данных"_s;
    case SQLITE_ABORT:
    case SQLITE_INTERRUPT:
        return u"операция прервана"_s;
    case SQLITE_NOMEM:
        return u"недостаточно памяти"_s;
    case SQLITE_READONLY:
        return u"база данных доступна только для чтения"_s;
    case SQLITE_IOERR:
        return u"ошибка чтения или записи файла базы данных"_s;
    case SQLITE_CORRUPT:
        return u"файл базы данных повреждён"_s;
    case SQLITE_FULL:
        return u"диск переполнен"_s;
    case SQLITE_CANTOPEN:
        return u"не удалось открыть файл базы данных"_s;
    case SQLITE_SCHEMA:
        return u"структура базы данных изменилась, повторите действие"_s;
    case SQLITE_TOOBIG:
        return u"значение слишком велико"_s;
    case SQLITE_CONSTRAINT:
        return u"нарушено ограничение целостности данных"_s;
    case SQLITE_MISMATCH:
        return u"несоответствие типа данных"_s;
    case SQLITE_MISUSE:
        return u"неверное обращение к базе данных"_s;
    case SQLITE_RANGE:
        return u"неверный номер параметра запроса"_s;
    case SQLITE_NOTADB:
        return u"файл не является базой данных"_s;
    default:
        return u"ошибка базы данных"_s;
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
    // The first fragment found wins, so the order of the table decides for a text that holds two
    // of them.
    for (const Known& k : known)
        if (text.contains(QLatin1String(k.fragment), Qt::CaseInsensitive))
            return k.code;
    // Unrecognised text, empty text included, is reported as an error in the SQL query.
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
        // At most one suffix is cut, and only at the very end with matching case; the same words
        // inside SQLite's message stay. The space left before the suffix goes with the final trim.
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
    const QString support = detail.isEmpty() ? QString() : u" — "_s + detail;
    const int primary = code & 0xFF;
    // A busy database gets one fixed sentence that asks for a retry, so `action` does not appear
    // in it.
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return DatabaseError(busyText() + support);
    QString meaning = meaningOf(code);
    // Without an action the phrase opens the message and needs a capital; after "action: " it
    // stays in lower case. Indexing [0] relies on meaningOf returning a non-empty text for every
    // code.
    if (action.isEmpty())
        meaning[0] = meaning[0].toUpper();
    else
        meaning = action + u": "_s + meaning;
    return DatabaseError(meaning + support);
}

DatabaseError DatabaseError::fromSql(const QString& engineText)
{
    // The code is told from the stripped text. "UNIQUE constraint failed: T.ID Unable to fetch
    // row" loses its tail, matches "constraint failed" and becomes "Нарушено ограничение
    // целостности данных — UNIQUE constraint failed: T.ID".
    const QString detail = withoutQtSuffix(engineText);
    return fromSqlite(codeOf(detail), detail);
}

} // namespace kestrel
