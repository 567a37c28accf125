/*
 * Runs SQL written in SQLite's dialect on a PostgreSQL server and hands the answers back in
 * SQLite's terms. A connection string is first checked and normalised; each statement's text is
 * then cut into tokens and rewritten by toPgSql, and PgStatement sends it with its bound values
 * and reads the text results as SQLite storage classes. The statements of one connection share a
 * PgSession, which reconnects, names prepared statements, maps result columns to their tables and
 * keeps the last inserted rowid. A reconnect raises the session's generation, and a statement
 * prepared under an older one must be prepared again. A statement is bound, then stepped or
 * executed, and needs a reset before it can run again.
 */
#include "data/PgSql.h"

#include "data/BadValue.h"
#include "data/ColumnDecoding.h"
#include "data/Currency.h"
#include "data/Error.h"
#include "data/FoldedKeys.h"
#include "data/Format.h"
#include "data/Statement.h"

#include <QDate>
#include <QSet>
#include <libpq-fe.h>
#include <limits>
#include <memory>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace kestrel::data {

namespace {

// Type ids of the server's built-in types (pg_type.oid), fixed since its first versions.
enum : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    NumericOid = 1700,
};

bool looksLikeUrl(const QString& s)
{
    return s.startsWith(u"postgresql://"_s, Qt::CaseInsensitive) ||
           s.startsWith(u"postgres://"_s, Qt::CaseInsensitive);
}

// Options in the order libpq lists them, not the order typed. An option that is absent and one
// given empty look the same: value() returns an empty string for both.
struct ParsedOptions
{
    QList<std::pair<QString, QString>> values; // keyword, value; only those given
    QString value(const char* key) const
    {
        for (const auto& [k, v] : values)
            if (k == QLatin1String(key))
                return v;
        return {};
    }
};

// libpq parses both the URL and the "keyword=value" form, so the callers need not tell them apart.
// It fills in no defaults here: what comes back is what the string itself says. Throws
// DatabaseError when the string cannot be parsed.
ParsedOptions parseOptions(const QString& name)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(name.trimmed().toUtf8().constData(), &error);
    if (!options) {
        // libpq leaves the message null when it ran out of memory. The text is copied into a
        // QString before the buffer is freed on the next line.
        const QString why = error ? QString::fromUtf8(error).trimmed() : u"нехватка памяти"_s;
        PQfreemem(error);
        throw DatabaseError(u"Неверная строка подключения к серверу базы данных: %1"_s.arg(why));
    }
    ParsedOptions out;
    // The option array ends with an entry whose keyword is null. Empty values are dropped, so
    // "host= dbname=x" counts as having no host.
    for (const PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val && *o->val)
            out.values.append({QString::fromUtf8(o->keyword), QString::fromUtf8(o->val)});
    PQconninfoFree(options);
    return out;
}

// Puts a value in libpq's single quotes, with a backslash before each quote and backslash: o'b
// becomes 'o\'b'. Without it a blank or a quote inside a value would end the value early.
QString quoteOption(const QString& v)
{
    QString out = u"'"_s;
    for (const QChar c : v) {
        if (c == u'\\' || c == u'\'')
            out += u'\\';
        out += c;
    }
    return out + u"'"_s;
}

} // namespace

// Tells a server from a database file by the start of the string alone; nothing is parsed or
// connected. "Host = db1" passes, because the word before the first '=' is trimmed and folded to
// lower case; a string that starts with some other keyword does not.
bool isConnectionString(const QString& name)
{
    const QString s = name.trimmed();
    if (looksLikeUrl(s))
        return true;
    // "keyword=value" pairs: a folder path never starts with a libpq keyword and '='.
    static const QStringList keys{u"service"_s, u"host"_s, u"hostaddr"_s, u"dbname"_s,
                                  u"port"_s,    u"user"_s, u"sslmode"_s};
    const int eq = int(s.indexOf(u'='));
    return eq > 0 && keys.contains(s.left(eq).trimmed().toLower());
}

// Rebuilds the string as quoted keyword='value' pairs, so a URL comes out in the same form as
// pairs. For example "host=db1" gives "host='db1' application_name='kestrel'
// connect_timeout='10'". Throws on a string libpq cannot parse, on a password and on a ';' in a
// value.
QString connectionOptions(const QString& name)
{
    const ParsedOptions parsed = parseOptions(name);
    QStringList parts;
    bool hasApplication = false, hasTimeout = false;
    for (const auto& [k, v] : parsed.values) {
        // The test runs on parsed options, so a password written inside a URL is caught as well as
        // a "password=" pair.
        if (k == u"password"_s)
            throw DatabaseError(
                u"Пароль в строке подключения не допускается: строка сохраняется в настройках программы. "
                "Запишите пароль в файл ~/.pgpass (или в файл служб PostgreSQL) и уберите его из строки"_s);
        // Qt's driver reads ';' as a separator of its own options.
        if (v.contains(u';'))
            throw DatabaseError(u"Строка подключения: значение параметра %1 не может содержать «;»"_s.arg(k));
        hasApplication = hasApplication || k == u"application_name"_s;
        hasTimeout = hasTimeout || k == u"connect_timeout"_s;
        parts << k + u"="_s + quoteOption(v);
    }
    // The defaults are added only when the string does not set them itself, so a user's own
    // timeout or application name wins. The timeout is in seconds.
    if (!hasApplication)
        parts << u"application_name='kestrel'"_s;
    if (!hasTimeout)
        parts << u"connect_timeout='10'"_s;
    return parts.join(u' ');
}

// Makes a short name for display: "host=db1 port=5433 dbname=plat" gives "plat на db1:5433". A
// string that cannot be parsed still gets a title instead of an error.
QString connectionTitle(const QString& name)
{
    ParsedOptions parsed;
    try {
        parsed = parseOptions(name);
    } catch (const Error&) {
        return name.section(u'?', 0, 0);
    }
    const QString service = parsed.value("service");
    QString db = parsed.value("dbname");
    QString host = parsed.value("host");
    if (host.isEmpty())
        host = parsed.value("hostaddr");
    const QString port = parsed.value("port");
    // The service name is shown only when no database is named; it then replaces the host and port
    // too, even if they were given.
    if (db.isEmpty() && !service.isEmpty())
        return u"служба %1"_s.arg(service);
    QString where = host.isEmpty() ? u"локальный сервер"_s : host;
    if (!port.isEmpty())
        where += u":"_s + port;
    return db.isEmpty() ? where : u"%1 на %2"_s.arg(db, where);
}

// ---- SQL rewriting ----

namespace {

// Lookup tables from a lower-case name to the schema's own spelling. One column name can belong to
// several tables, perhaps in different letter case, so its entry is a list of (table, declared
// name) pairs in schema order.
struct Names
{
    QHash<QString, QString> tables;                             // folded -> declared
    QHash<QString, QList<std::pair<QString, QString>>> columns; // folded -> (table, declared)
};

// Built once, on the first call, and shared by all later rewrites; the schema is taken as fixed
// while the program runs.
const Names& schemaNames()
{
    static const Names names = [] {
        Names n;
        for (const auto& t : schemaTables()) {
            n.tables.insert(t.name.toLower(), t.name);
            // Indexes are relations on a server too ("DROP INDEX indEnterprise").
            for (const auto& i : t.indexes)
                n.tables.insert(i.name.toLower(), i.name);
            for (const auto& f : t.fields)
                n.columns[f.name.toLower()].append({t.name, f.name});
            // The folded key columns are not among the table's fields, so they are added here;
            // otherwise the rewriter would not recognise their names.
            for (const auto& k : foldedKeys(t))
                n.columns[k.column.toLower()].append({t.name, k.column});
        }
        return n;
    }();
    return names;
}

// Letters are those of Unicode, so a Cyrillic word is read as one identifier too.
bool identStart(QChar c)
{
    return c.isLetter() || c == u'_';
}
bool identPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// What text holds depends on the kind: a Quoted name comes without its quotes and with doubled
// quotes undone, a Param holds only the digits after '?', and a String keeps its quotes so that it
// can be copied out unchanged.
struct Token
{
    enum Kind { Space, Word, Quoted, String, Param, Semicolon, Other } kind;
    QString text;
};

// Splits the statement without judging it. A string, quoted name or block comment that is never
// closed runs to the end of the text. Each branch moves i forward by at least one character, so
// the loop ends on any input.
QList<Token> tokenize(const QString& s)
{
    QList<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            out.append({Token::Space, s.mid(start, i - start)});
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            // A comment turns into one blank, which keeps the words on either side apart. The line
            // break itself is left for the next Space token.
            while (i < n && s[i] != u'\n')
                ++i;
            out.append({Token::Space, u" "_s});
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype end = s.indexOf(u"*/"_s, i + 2);
            i = end < 0 ? n : end + 2;
            out.append({Token::Space, u" "_s});
        } else if (c == u'\'') {
            ++i;
            while (i < n) {
                // A doubled quote is part of the string, so 'it''s' is one token. The other branch
                // steps over one character and stops when it was the closing quote.
                if (s[i] == u'\'' && i + 1 < n && s[i + 1] == u'\'')
                    i += 2;
                else if (s[i++] == u'\'')
                    break;
            }
            out.append({Token::String, s.mid(start, i - start)});
        } else if (c == u'"' || c == u'`' || c == u'[') {
            // SQLite takes "name", `name` and [name]; all three become the same Quoted token,
            // which is later written with double quotes.
            const QChar close = c == u'[' ? u']' : c;
            QString name;
            ++i;
            while (i < n) {
                // A doubled closing quote stands for one quote character in the name. Brackets
                // have no such escape: the first ']' ends the name.
                if (s[i] == close && close != u']' && i + 1 < n && s[i + 1] == close) {
                    name += close;
                    i += 2;
                } else if (s[i] == close) {
                    ++i;
                    break;
                } else {
                    name += s[i++];
                }
            }
            out.append({Token::Quoted, name});
        } else if (identStart(c)) {
            while (i < n && identPart(s[i]))
                ++i;
            out.append({Token::Word, s.mid(start, i - start)});
        } else if (c == u'?') {
            ++i;
            while (i < n && s[i].isDigit())
                ++i;
            // "?3" gives the text "3" and a plain "?" gives an empty text, which toPgSql numbers
            // itself.
            out.append({Token::Param, s.mid(start + 1, i - start - 1)});
        } else if (c == u';') {
            ++i;
            out.append({Token::Semicolon, u";"_s});
        } else if (c.isDigit()) {
            // Letters after the digits stay in the token, so the "e5" of 1e5 is not taken for a
            // column name. 1e-5 splits into three tokens, but they are written out side by side
            // and read the same.
            while (i < n && (s[i].isLetterOrNumber() || s[i] == u'.'))
                ++i;
            out.append({Token::Other, s.mid(start, i - start)});
        } else {
            ++i;
            out.append({Token::Other, QString(c)});
        }
    }
    return out;
}

// Doubles any quote inside the name, so a"b becomes "a""b". The server folds unquoted names to
// lower case; quoting keeps the declared case.
QString quoted(const QString& name)
{
    return u"\""_s + QString(name).replace(u'"', u"\"\""_s) + u"\""_s;
}

} // namespace

// A query of one table with no order of its own: SQLite reads its rows in ID order (a table scan, or
// a key's index such as the payer's numbering reads through), a server in no set order, so the
// "last" row of such a query would not be the newest there. Aggregates, joins, groups, unions,
// DISTINCT and a limit keep what they ask.
bool readsOneTableUnordered(const QList<Token>& tokens, const QHash<QString, QString>& tables)
{
    static const QStringList refusing{u"ORDER"_s,  u"GROUP"_s,  u"HAVING"_s,    u"LIMIT"_s,  u"OFFSET"_s,
                                      u"UNION"_s,  u"EXCEPT"_s, u"INTERSECT"_s, u"JOIN"_s,   u"DISTINCT"_s,
                                      u"WINDOW"_s, u"FOR"_s,    u"OVER"_s,      u"VALUES"_s, u"WITH"_s};
    static const QStringList aggregates{u"COUNT"_s,     u"SUM"_s,      u"MIN"_s,          u"MAX"_s,
                                        u"AVG"_s,       u"TOTAL"_s,    u"GROUP_CONCAT"_s, u"STRING_AGG"_s,
                                        u"ARRAY_AGG"_s, u"BOOL_AND"_s, u"BOOL_OR"_s,      u"EVERY"_s};
    // depth counts open brackets. Only words at depth 0 belong to the statement itself, so an
    // ORDER BY or an aggregate inside a subquery of the WHERE does not count.
    int depth = 0, tableCount = 0;
    bool first = true, inFrom = false, expectTable = false;
    QString lastWord;
    for (const Token& t : tokens) {
        if (t.kind == Token::Space)
            continue;
        if (t.kind == Token::Other) {
            if (t.text == u"("_s) {
                // A bracket right after FROM opens a subquery, and one after an aggregate's name
                // makes the query return a summary; neither has table rows to put in order.
                if (depth == 0 && (expectTable || aggregates.contains(lastWord)))
                    return false;
                ++depth;
            } else if (t.text == u")"_s) {
                --depth;
            } else if (t.text == u","_s && depth == 0 && inFrom) {
                // A comma in the FROM list is a join written the old way. A comma in the select
                // list comes before inFrom is set and is let through.
                return false;
            }
            lastWord.clear();
            continue;
        }
        if (depth > 0)
            continue;
        const QString upper = t.kind == Token::Word ? t.text.toUpper() : QString();
        if (first) {
            if (upper != u"SELECT"_s)
                return false;
            first = false;
            continue;
        }
        if (refusing.contains(upper))
            return false;
        if (upper == u"FROM"_s) {
            inFrom = expectTable = true;
        } else if (expectTable) {
            // The source must be a table name the schema knows, since the order is later asked for
            // by its rowid. An alias after it passes, because expectTable is already off.
            if ((t.kind != Token::Word && t.kind != Token::Quoted) || !tables.contains(t.text.toLower()))
                return false;
            ++tableCount;
            expectTable = false;
        } else if (upper == u"WHERE"_s) {
            inFrom = false;
        }
        lastWord = upper;
    }
    // A SELECT with no FROM ends with a count of 0 and gets no order.
    return tableCount == 1;
}

PgSql toPgSql(const QString& sql)
{
    QList<Token> tokens = tokenize(sql);
    // Nothing but white space may follow a ';'.
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != Token::Semicolon)
            continue;
        // Comments are Space tokens by now, so "SELECT 1; -- done" and "SELECT 1;;" both pass,
        // while "SELECT 1; SELECT 2" throws.
        for (qsizetype j = i + 1; j < tokens.size(); ++j)
            if (tokens[j].kind != Token::Space && tokens[j].kind != Token::Semicolon)
                throw DatabaseError(u"Запрос содержит несколько операторов SQL; выполните их по одному"_s);
        // Cuts off the ';' and everything after it, so that a clause added at the end of the text
        // still belongs to the statement.
        tokens.resize(i);
        break;
    }
    const Names& names = schemaNames();
    // Decided on the tokens as written, before any rewriting, and applied only after the whole
    // text is out.
    const bool orderById = readsOneTableUnordered(tokens, names.tables);
    // A column name two tables share in different letter case ("ID", "Id") is taken as the table the
    // statement names has it.
    QSet<QString> mentioned;
    for (const Token& t : tokens)
        if (t.kind == Token::Word || t.kind == Token::Quoted)
            if (const auto it = names.tables.constFind(t.text.toLower()); it != names.tables.constEnd())
                mentioned.insert(*it);
    auto tableOf = [&](const QString& word) -> QString { return names.tables.value(word.toLower()); };
    // Finds a column's declared name. The exact spelling wins, then the spelling of a table the
    // statement names; if ofMentioned is false, the first table in the schema with such a column
    // settles it. Empty means no match.
    auto columnOf = [&](const QString& word, bool ofMentioned) -> QString {
        const auto it = names.columns.constFind(word.toLower());
        if (it == names.columns.constEnd())
            return {};
        for (const auto& [table, column] : *it)
            if (column == word && (!ofMentioned || mentioned.contains(table)))
                return column;
        for (const auto& [table, column] : *it)
            if (mentioned.contains(table))
                return column;
        return ofMentioned ? QString() : it->first().second;
    };
    // A name of the schema in its declared case: a table after FROM, JOIN, INTO, UPDATE or TABLE, and
    // where no table the statement names has such a column; else a column ("Bank" of Enterprise
    // beside the table BANK).
    auto resolve = [&](const QString& word, const QString& keywordBefore) -> QString {
        static const QStringList tableKeywords{u"FROM"_s, u"JOIN"_s, u"INTO"_s, u"UPDATE"_s, u"TABLE"_s};
        const QString table = tableOf(word);
        // After a table keyword the table wins in any letter case. Elsewhere it wins only when
        // spelled exactly like the table and not exactly like a column of a named table. With
        // Enterprise named, "Bank" differs from the table BANK and goes on to the column, while
        // "BANK" in BANK.Name stays the table.
        if (!table.isEmpty() && (table == word || tableKeywords.contains(keywordBefore)) &&
            (tableKeywords.contains(keywordBefore) || columnOf(word, true) != word))
            return table;
        if (const QString c = columnOf(word, true); !c.isEmpty())
            return c;
        if (!table.isEmpty())
            return table;
        // Last resort: a column of some table the statement does not name. If this is empty too,
        // the word is left as it was written.
        return columnOf(word, false);
    };
    // Returns a pointer into tokens, or null at the end. The pointers stay good because the list
    // is not changed from here on.
    auto nextSignificant = [&](qsizetype from) -> const Token* {
        for (qsizetype j = from; j < tokens.size(); ++j)
            if (tokens[j].kind != Token::Space)
                return &tokens[j];
        return nullptr;
    };

    PgSql out;
    QString text;
    int parameter = 0;
    bool first = true, isInsert = false, hasReturning = false;
    QString previous; // the last significant word, upper case
    // SQLite sorts an empty value (NULL) before every other, the server after: each sort key of an
    // ORDER BY says where they go, unless it does itself or cannot be empty (rowid, a key).
    int depth = 0, orderDepth = -1;
    // State of the sort key being read: keyWords says it has begun, keyPlaced that it has its own
    // NULLS clause, keyNeverNull that it is a bare column which cannot be empty.
    bool keyDescending = false, keyPlaced = false, keyNeverNull = false, keyWords = false;
    // Writes the placement that matches SQLite, where an empty value is the smallest: first when
    // ascending, last when descending. "ORDER BY x DESC, y" gets NULLS LAST after DESC and NULLS
    // FIRST after y. It must run before the comma or closing word is written, as it appends to the
    // text at once.
    auto endKey = [&] {
        if (orderDepth >= 0 && keyWords && !keyPlaced && !keyNeverNull)
            text += keyDescending ? u" NULLS LAST "_s : u" NULLS FIRST "_s;
        keyDescending = keyPlaced = keyNeverNull = keyWords = false;
    };
    auto endOrder = [&] {
        endKey();
        orderDepth = -1;
    };
    // Looks the name up in all tables of the schema, because the key's own table is not worked out
    // here.
    auto neverNull = [&](const QString& name) {
        if (name.compare(u"rowid"_s, Qt::CaseInsensitive) == 0)
            return true;
        for (const auto& t : schemaTables())
            if (const FieldDef* f = t.field(name); f && f->type == FieldType::AutoInc)
                return true;
        return false;
    };
    // For each token the ORDER BY state is brought up to date first and the token written second.
    // This order puts the NULLS clause before the comma, bracket or LIMIT that ends the key.
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (orderDepth >= 0 && t.kind == Token::Other) {
            if (t.text == u"("_s) {
                ++depth;
            } else if (t.text == u")"_s) {
                // This bracket closes the one the ORDER BY stands in, as in "(SELECT … ORDER BY
                // x)". A bracket opened within a key has raised depth above orderDepth and does
                // not end the clause.
                if (depth == orderDepth)
                    endOrder();
                --depth;
            } else if (t.text == u","_s && depth == orderDepth) {
                endKey();
            } else if (depth == orderDepth) {
                // The dot of "p.rowid" lands here too, so a qualified key gets a NULLS clause; on
                // a column with no empty values it changes nothing.
                keyNeverNull = false; // an expression, not a bare column
            }
        } else if (t.kind == Token::Other) {
            // Brackets are counted outside an ORDER BY as well, because orderDepth is taken from
            // depth when the clause starts.
            depth += t.text == u"("_s ? 1 : t.text == u")"_s ? -1 : 0;
        }
        if (orderDepth >= 0 && depth == orderDepth && (t.kind == Token::Word || t.kind == Token::Quoted)) {
            const QString upper = t.kind == Token::Word ? t.text.toUpper() : QString();
            static const QStringList ends{u"LIMIT"_s,  u"OFFSET"_s,    u"FOR"_s,   u"UNION"_s,
                                          u"EXCEPT"_s, u"INTERSECT"_s, u"FETCH"_s, u"WINDOW"_s};
            if (ends.contains(upper)) {
                endOrder();
            } else if (upper == u"DESC"_s) {
                keyDescending = true;
            } else if (upper == u"ASC"_s) {
                keyDescending = false;
            } else if (upper == u"NULLS"_s) {
                keyPlaced = true;
            } else if (upper != u"BY"_s && upper != u"COLLATE"_s) {
                // Only the first word of a key can make it never empty. A second word, as in a
                // longer expression, clears the flag and the key gets its placement.
                keyNeverNull = !keyWords && neverNull(t.text);
                keyWords = true;
            }
        } else if (orderDepth >= 0 && depth == orderDepth && t.kind != Token::Space && t.text != u","_s) {
            // Reached by a parameter, a string or an operator, and by the ')' that ends a
            // bracketed key: for "(a)" the words inside are skipped, and this marks that a key is
            // there.
            keyWords = true;
            keyNeverNull = false;
        }
        switch (t.kind) {
        case Token::Space:
        case Token::String:
        case Token::Other:
            text += t.text;
            break;
        case Token::Semicolon:
            break;
        case Token::Param: {
            // Plain and numbered parameters mix as in SQLite, where a plain one takes the number
            // after the highest so far: "?, ?5, ?" becomes $1, $5, $6.
            const int n = t.text.isEmpty() ? ++parameter : t.text.toInt();
            parameter = std::max(parameter, n);
            text += u"$"_s + QString::number(n);
            break;
        }
        case Token::Quoted: {
            QString name = resolve(t.text, previous);
            // rowid needs its lower-case form here because a quoted name is matched letter for
            // letter; any other unknown name keeps its spelling.
            if (name.isEmpty())
                name = t.text.compare(u"rowid"_s, Qt::CaseInsensitive) == 0 ? u"rowid"_s : t.text;
            text += quoted(name);
            break;
        }
        case Token::Word: {
            const QString upper = t.text.toUpper();
            const Token* next = nextSignificant(i + 1);
            // "BANK (Name)" after INTO is a table and its columns, not a call.
            const bool call = next && next->kind == Token::Other && next->text == u"("_s &&
                              previous != u"INTO"_s && previous != u"TABLE"_s && previous != u"JOIN"_s &&
                              previous != u"FROM"_s;
            if (first) {
                isInsert = upper == u"INSERT"_s;
                first = false;
            }
            hasReturning = hasReturning || upper == u"RETURNING"_s;
            const auto significantAfter = [&](qsizetype from) {
                qsizetype j = from;
                while (j < tokens.size() && tokens[j].kind == Token::Space)
                    ++j;
                return j;
            };
            // "LIMIT -1" arrives as separate tokens, perhaps with blanks between. one always lies
            // beyond minus, so the single range test on it covers both indexes.
            const qsizetype minus = significantAfter(i + 1), one = significantAfter(minus + 1);
            if (upper == u"LIMIT"_s && one < tokens.size() && tokens[minus].text == u"-"_s &&
                tokens[one].text == u"1"_s) {
                // SQLite's "no limit".
                text += u"LIMIT ALL"_s;
                // Moves on to the "1", so the loop continues after it and the minus and the number
                // are not written again.
                i = one;
            } else if (text.trimmed().endsWith(u"::"_s)) {
                text += t.text; // a type name after a cast, never a column
            } else if (upper == u"IS"_s) {
                // SQLite's "a IS b" compares with empty values equal; the server says it so.
                static const QStringList tests{u"NULL"_s, u"TRUE"_s, u"FALSE"_s, u"UNKNOWN"_s, u"DISTINCT"_s};
                const auto wordAfter = [&](const Token* w) {
                    return w && w->kind == Token::Word ? w->text.toUpper() : QString();
                };
                // "a IS ?" becomes "a IS NOT DISTINCT FROM $1" and "a IS NOT ?" becomes "a IS
                // DISTINCT FROM $1". Before NULL, TRUE, FALSE, UNKNOWN or DISTINCT both databases
                // read IS alike, and it stays.
                const QString after = wordAfter(next);
                if (after == u"NOT"_s) {
                    // The word found is the NOT already seen through next, so only blanks are
                    // passed over; its index is needed to look beyond it and to skip it.
                    qsizetype j = i + 1;
                    while (j < tokens.size() && tokens[j].kind != Token::Word)
                        ++j;
                    const Token* value = nextSignificant(j + 1);
                    if (tests.contains(wordAfter(value))) {
                        text += t.text;
                    } else {
                        text += u"IS DISTINCT FROM"_s;
                        i = j; // the NOT is said
                    }
                } else {
                    text += tests.contains(after) ? t.text : u"IS NOT DISTINCT FROM"_s;
                }
            } else if (upper == u"LIKE"_s) {
                // SQLite's LIKE ignores the case of Latin letters by default, the server's does
                // not; ILIKE keeps such searches finding the same rows.
                text += u"ILIKE"_s;
            } else if (upper == u"IFNULL"_s && call) {
                text += u"COALESCE"_s;
            } else if (upper == u"ROWID"_s || upper == u"_ROWID_"_s) {
                text += u"rowid"_s;
            } else if (previous == u"AS"_s) {
                // An alias keeps its letter case, as SQLite reports it.
                text += quoted(t.text);
            } else if (upper == u"ORDER"_s && next && next->kind == Token::Word &&
                       next->text.compare(u"BY"_s, Qt::CaseInsensitive) == 0) {
                text += t.text;
                // Remembers the bracket level of this clause, so commas inside a function call in
                // a key are not taken for the end of the key.
                orderDepth = depth;
                keyDescending = keyPlaced = keyNeverNull = keyWords = false;
            } else if (call) {
                // A function name is written as it stands. If it were resolved, a function that
                // shares its name with a column would be quoted in the column's letter case.
                text += t.text;
            } else if (const QString name = resolve(t.text, previous); !name.isEmpty()) {
                text += quoted(name);
            } else {
                text += t.text;
            }
            // The continue skips the clearing below the switch, so a word sees the word before it.
            // Any other token except a blank clears previous, and a keyword thus acts only on the
            // word directly after it.
            previous = upper;
            continue;
        }
        }
        if (t.kind != Token::Space)
            previous.clear();
    }
    // Closes the last key of an ORDER BY that runs to the end of the statement; without an open
    // clause it adds nothing.
    endOrder();
    // Can simply go at the end, since readsOneTableUnordered has refused statements with a LIMIT,
    // a FOR or an order of their own at the top level.
    if (orderById)
        text += u" ORDER BY rowid"_s;
    // The server has no counterpart to SQLite's last insert rowid, so the INSERT is made to return
    // it. returnsRowid tells PgStatement::run to take it and hide the row. A statement with its
    // own RETURNING is left alone, and its rows reach the caller.
    if (isInsert && !hasReturning) {
        text += u" RETURNING rowid"_s;
        out.returnsRowid = true;
    }
    out.text = text.toUtf8();
    // The highest number used, not the count of marks: a lone "?3" needs three values.
    out.parameters = parameter;
    return out;
}

// ---- errors ----

QString pgErrorText(const QByteArray& state, const QString& detail, const QString& purpose)
{
    const QString support = detail.isEmpty() ? QString() : u" — "_s + detail;
    // The first two characters of an SQLSTATE are its class; the classes are used where a single
    // code has no message of its own.
    const QByteArray cls = state.left(2);
    // An empty state means the server gave no answer at all, so it is reported as a lost
    // connection. The purpose is left out of this message.
    if (state.isEmpty() || cls == "08" || state == "57P01" || state == "57P02" || state == "57P03")
        return u"Нет соединения с сервером базы данных: связь потеряна или сервер недоступен. Проверьте "
               "сеть и повторите действие"_s +
               support;
    // Single codes are tested before their class: 23505 must come before "23" and 42501 before
    // "42", or the general text would hide the specific one.
    QString meaning;
    if (state == "23505")
        meaning = u"нарушено ограничение целостности данных: такое значение уже есть"_s;
    else if (cls == "23")
        meaning = u"нарушено ограничение целостности данных"_s;
    else if (state == "42501")
        meaning = u"нет прав на это действие с базой данных (права выдаёт администратор сервера)"_s;
    else if (state == "40001" || state == "40P01")
        meaning = u"действие прервано из-за одновременной работы другого пользователя, повторите его"_s;
    else if (state == "55P03")
        meaning = u"строка занята другим пользователем, повторите действие позже"_s;
    else if (state == "57014")
        meaning = u"операция прервана"_s;
    else if (state == "25P02")
        meaning = u"запись прервана предыдущей ошибкой"_s;
    else if (state == "25006")
        meaning = u"база данных доступна только для чтения"_s;
    else if (cls == "53")
        meaning = u"на сервере базы данных не хватает места на диске или памяти"_s;
    else if (cls == "22")
        meaning = u"неверное значение данных"_s;
    else if (cls == "42")
        meaning = u"ошибка в SQL-запросе"_s;
    else
        meaning = u"ошибка базы данных"_s;
    // Alone the message starts with a capital; after a purpose it follows a colon and keeps its
    // small letter.
    if (purpose.isEmpty())
        meaning[0] = meaning[0].toUpper();
    else
        meaning = purpose + u": "_s + meaning;
    return meaning + support;
}

// ---- the session ----

namespace {

// Owns the sessions, one for each connection handle. An entry lives until forget() is called for
// that handle.
QHash<PGconn*, PgSession*>& sessions()
{
    static QHash<PGconn*, PgSession*> s;
    return s;
}

} // namespace

namespace {

// The server's notices ("… does not exist, skipping") are no message for the user.
void quietNotice(void*, const char*) {}

} // namespace

// Returns the connection's session, creating it on first use, so all statements on one handle
// share its state. The caller must not delete the pointer.
PgSession* PgSession::of(PGconn* conn)
{
    PgSession*& s = sessions()[conn];
    if (!s) {
        s = new PgSession(conn);
        PQsetNoticeProcessor(conn, quietNotice, nullptr);
    }
    return s;
}

// Statements keep a plain pointer to their session and use it in their destructor, so they must be
// gone before this call. For an unknown connection take() gives null and nothing happens.
void PgSession::forget(PGconn* conn)
{
    delete sessions().take(conn);
}

// The counter is not reset on reconnecting, so a name is not used twice within a session.
QByteArray PgSession::nextStatementName()
{
    return "kestrel_" + QByteArray::number(++m_statements);
}

// Always throws. The message texts are copied into QStrings first, so a caller may hold the result
// in a guard that frees it as the exception passes.
void PgSession::fail(const PGresult* result, const QString& purpose) const
{
    // With no result, or with the connection gone, the state is left empty, which pgErrorText
    // reports as a lost connection whatever the result itself says.
    if (!result || PQstatus(m_conn) == CONNECTION_BAD)
        throw DatabaseError(pgErrorText({}, QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(), purpose));
    const QByteArray state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    QString detail = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
    if (detail.isEmpty())
        detail = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    throw DatabaseError(pgErrorText(state, detail, purpose));
}

// A failed transaction still counts as open, because the server keeps it until it is rolled back.
bool PgSession::inTransaction() const
{
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

void PgSession::exec(const char* sql, const QString& purpose)
{
    ensureConnected(purpose);
    PGresult* r = PQexec(m_conn, sql);
    // libpq returns a null result when it could not send the command or ran out of memory; that is
    // treated as a fatal error.
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const std::unique_ptr<PGresult, void (*)(PGresult*)> guard(r, PQclear);
        fail(r, purpose);
    }
    PQclear(r);
}

// Ignores the outcome on purpose: it serves for settings and clean-up, where a failure must not
// hide the caller's own work or throw from a destructor.
void PgSession::quietExec(const char* sql)
{
    PQclear(PQexec(m_conn, sql));
}

QString PgSession::security() const
{
    if (PQsslInUse(m_conn)) {
        const QString protocol = QString::fromUtf8(PQsslAttribute(m_conn, "protocol"));
        const QString cipher = QString::fromUtf8(PQsslAttribute(m_conn, "cipher"));
        return u"шифрование TLS (%1, %2)"_s.arg(protocol, cipher);
    }
    if (PQgssEncInUse(m_conn))
        return u"шифрование GSSAPI"_s;
    const QString host = QString::fromUtf8(PQhost(m_conn));
    // For a Unix socket libpq reports the socket's directory as the host, and that is an absolute
    // path.
    if (host.startsWith(u'/'))
        return u"без шифрования (локальный сокет)"_s;
    return u"без шифрования"_s;
}

// Reads only the status libpq already knows and sends no probe. A connection that dropped
// unnoticed therefore fails one command first, and the next call reconnects here. Throws when the
// reconnect fails.
void PgSession::ensureConnected(const QString& purpose)
{
    if (PQstatus(m_conn) == CONNECTION_OK)
        return;
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        fail(nullptr, purpose);
    // Prepared statements end with the old server session. The new number makes each PgStatement
    // drop its stale name before it is used again.
    ++m_generation;
    m_originsLoaded = false;
    m_missed.clear();
    // What Qt's driver set when it connected, and the session's reading only.
    PQsetClientEncoding(m_conn, "UTF8");
    // ISO style makes the server write dates as year-month-day. Session settings are lost with the
    // old connection, so this one and the read-only mode are set again.
    quietExec("SET DATESTYLE TO 'ISO'");
    if (m_readOnly)
        quietExec("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
}

// Reads the columns of all ordinary and partitioned tables of the current schema at once, so
// naming a result column needs no query of its own. If the query fails, the map stays empty and
// columns simply have no origin.
void PgSession::loadOrigins()
{
    m_originsLoaded = true;
    m_origins.clear();
    PGresult* r =
        PQexec(m_conn, "SELECT c.oid, a.attnum, c.relname, a.attname FROM pg_class c JOIN pg_attribute a "
                       "ON a.attrelid = c.oid WHERE c.relnamespace = (SELECT oid FROM pg_namespace "
                       "WHERE nspname = current_schema()) AND c.relkind IN ('r', 'p') AND a.attnum > 0 "
                       "AND NOT a.attisdropped");
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        for (int row = 0; row < PQntuples(r); ++row) {
            const quint64 oid = QByteArray(PQgetvalue(r, row, 0)).toULongLong();
            const int column = QByteArray(PQgetvalue(r, row, 1)).toInt();
            // Table id and column number share one key, the number in the low 16 bits: table
            // 16402, column 3 gives 16402 * 65536 + 3 = 1074921475. origin() must build its key
            // the same way.
            m_origins.insert(oid << 16 | quint64(column), Origin{QString::fromUtf8(PQgetvalue(r, row, 2)),
                                                                 QString::fromUtf8(PQgetvalue(r, row, 3))});
        }
    }
    PQclear(r);
}

// Returns null for an expression, which the server reports with table 0, and for tables outside
// the loaded map. The pointer leads into m_origins, so it must not be kept across a reload.
const PgSession::Origin* PgSession::origin(unsigned tableOid, int column)
{
    if (tableOid == 0 || column <= 0)
        return nullptr;
    const quint64 key = quint64(tableOid) << 16 | quint64(column);
    // An unknown table costs at most one extra reload: its id goes into m_missed, and the next
    // failed lookup for it returns at once. Without that, each column of a system table would
    // query the catalogue again.
    if (!m_originsLoaded || !m_origins.contains(key)) {
        // A table made after the first look (init on this connection) is looked up once more.
        if (m_originsLoaded && m_missed.contains(tableOid))
            return nullptr;
        if (m_originsLoaded)
            m_missed.insert(tableOid);
        loadOrigins();
    }
    const auto it = m_origins.constFind(key);
    return it == m_origins.constEnd() ? nullptr : &*it;
}

// ---- statements ----

PgStatement::PgStatement(PgSession* session, const QString& sql, QString purpose)
    : m_session(session), m_sql(toPgSql(sql)), m_purpose(std::move(purpose))
{
    // A text of nothing but comments or ';' is also empty after the rewriting and is refused here.
    if (m_sql.text.trimmed().isEmpty())
        throw DatabaseError(u"Пустой текст SQL-запроса"_s);
    m_values.resize(size_t(m_sql.parameters));
    // Parameters start as NULL, and one that never gets a value is sent as NULL.
    m_nulls.assign(size_t(m_sql.parameters), true);
    m_formats.assign(size_t(m_sql.parameters), 0);
}

// The name is freed only while the connection that knows it is alive. In a failed transaction the
// server refuses everything but a rollback, so there the name is left until the connection closes.
PgStatement::~PgStatement()
{
    reset();
    PQclear(m_description);
    if (m_prepared && m_generation == m_session->generation() &&
        PQstatus(m_session->conn()) == CONNECTION_OK &&
        PQtransactionStatus(m_session->conn()) != PQTRANS_INERROR)
        m_session->quietExec(("DEALLOCATE " + m_name).constData());
}

// values[0] goes to $1, values[1] to $2 and so on. Too many values throw; missing ones are sent as
// NULL. Any open result is dropped first, so the next step() runs the statement afresh.
void PgStatement::bind(const QList<QVariant>& values)
{
    reset();
    if (values.size() > m_sql.parameters)
        throw DatabaseError(pgErrorText("42P02", u"лишние значения параметров запроса"_s, m_purpose));
    // Clears the marks of the previous binding, so that an old value is not sent again when this
    // list is shorter or holds a null.
    m_nulls.assign(size_t(m_sql.parameters), true);
    m_formats.assign(size_t(m_sql.parameters), 0);
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        const size_t at = size_t(i);
        if (isNullValue(v))
            continue;
        m_nulls[at] = false;
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            m_values[at] = QByteArray::number(v.toLongLong());
            break;
        case QMetaType::Bool:
            // Written as 1 or 0 because the server reads these digits for an integer column as
            // well as for a boolean one.
            m_values[at] = v.toBool() ? "1" : "0";
            break;
        case QMetaType::Double:
            // 17 significant digits are enough to read back exactly the same double.
            m_values[at] = QByteArray::number(v.toDouble(), 'g', 17);
            break;
        case QMetaType::QDate:
            m_values[at] = v.toDate().toString(Qt::ISODate).toUtf8();
            break;
        case QMetaType::QByteArray:
            m_values[at] = v.toByteArray();
            // Format 1 sends the bytes as they are, by length, so zero bytes survive. The other
            // values go as text, and the server works out their types from the statement.
            m_formats[at] = 1;
            break;
        default:
            // A type registered by the program has no agreed text form, so the caller has to
            // convert it first; the message names the type.
            if (v.metaType().id() >= QMetaType::User)
                throw DatabaseError(u"%1значение типа %2 передано в SQL без преобразования"_s.arg(
                    m_purpose.isEmpty() ? QString() : m_purpose + u": "_s,
                    QString::fromLatin1(v.metaType().name())));
            m_values[at] = v.toString().toUtf8();
        }
    }
}

void PgStatement::run()
{
    // Must come first: a reconnect changes the generation, which the next test compares.
    m_session->ensureConnected(m_purpose);
    if (m_prepared && m_generation != m_session->generation()) {
        m_prepared = false; // gone with the old connection
        PQclear(m_description);
        m_description = nullptr;
    }
    PGconn* conn = m_session->conn();
    // The pointers lead into m_values, which stays unchanged until the call below returns. A null
    // pointer is how libpq is told of an SQL NULL.
    std::vector<const char*> values(size_t(m_sql.parameters));
    std::vector<int> lengths(size_t(m_sql.parameters));
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = m_nulls[i] ? nullptr : m_values[i].constData();
        lengths[i] = int(m_values[i].size());
    }
    // A statement run once goes as one round trip; one run again is prepared on the server.
    if (!m_prepared && m_runs > 0) {
        m_name = m_session->nextStatementName();
        PGresult* p = PQprepare(conn, m_name.constData(), m_sql.text.constData(), m_sql.parameters, nullptr);
        if (PQresultStatus(p) != PGRES_COMMAND_OK) {
            const std::unique_ptr<PGresult, void (*)(PGresult*)> guard(p, PQclear);
            m_session->fail(p, m_purpose);
        }
        PQclear(p);
        m_prepared = true;
        m_generation = m_session->generation();
    }
    // The final 0 asks for results as text, which the column readers below rely on.
    m_result = m_prepared ? PQexecPrepared(conn, m_name.constData(), m_sql.parameters, values.data(),
                                           lengths.data(), m_formats.data(), 0)
                          : PQexecParams(conn, m_sql.text.constData(), m_sql.parameters, nullptr,
                                         values.data(), lengths.data(), m_formats.data(), 0);
    ++m_runs;
    const ExecStatusType status = m_result ? PQresultStatus(m_result) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        PGresult* failed = m_result;
        // The member is cleared before the throw, and the guard frees the result. The statement
        // thus holds no failed result and can be run again.
        m_result = nullptr;
        const std::unique_ptr<PGresult, void (*)(PGresult*)> guard(failed, PQclear);
        m_session->fail(failed, m_purpose);
    }
    m_changed = QByteArray(PQcmdTuples(m_result)).toInt();
    m_row = -1;
    if (m_sql.returnsRowid) {
        const int rows = PQntuples(m_result);
        // An INSERT of several rows leaves the rowid of the last one returned. If no row was
        // inserted, the earlier value stays.
        if (rows > 0)
            m_session->lastInsertRowid = QByteArray(PQgetvalue(m_result, rows - 1, 0)).toLongLong();
        // Sets the position on the last row: with 2 rows m_row is 1, the next step() makes it 2
        // and reports no rows, as SQLite does for an INSERT.
        m_row = rows - 1; // the rowid added to the statement is not one of its rows
    }
}

// The first call after a bind or reset runs the statement; later ones only move through rows
// already held by the client. After false, further calls stay false until a reset.
bool PgStatement::step()
{
    if (!m_result)
        run();
    return ++m_row < PQntuples(m_result);
}

// Runs the statement to its end, returns the number of rows changed and resets, so it can be bound
// and executed again. The count is saved first.
int PgStatement::exec()
{
    while (step()) {
    }
    const int changed = m_changed;
    reset();
    return changed;
}

// Frees the rows but keeps the bound values, so stepping again repeats the statement with them.
void PgStatement::reset()
{
    PQclear(m_result);
    m_result = nullptr;
    m_row = -1;
}

// Lets a caller ask for the columns before the first step. The statement is prepared on the server
// and described without being run; when a result or a description is already there, nothing is
// sent.
void PgStatement::describe()
{
    if (m_description || m_result)
        return;
    m_session->ensureConnected(m_purpose);
    if (m_prepared && m_generation != m_session->generation())
        m_prepared = false;
    PGconn* conn = m_session->conn();
    if (!m_prepared) {
        m_name = m_session->nextStatementName();
        PGresult* p = PQprepare(conn, m_name.constData(), m_sql.text.constData(), m_sql.parameters, nullptr);
        if (PQresultStatus(p) != PGRES_COMMAND_OK) {
            const std::unique_ptr<PGresult, void (*)(PGresult*)> guard(p, PQclear);
            m_session->fail(p, m_purpose);
        }
        PQclear(p);
        // The preparation is not wasted: run() finds the flag set and executes this name even the
        // first time.
        m_prepared = true;
        m_generation = m_session->generation();
    }
    m_description = PQdescribePrepared(conn, m_name.constData());
    if (PQresultStatus(m_description) != PGRES_COMMAND_OK) {
        PGresult* failed = m_description;
        m_description = nullptr;
        const std::unique_ptr<PGresult, void (*)(PGresult*)> guard(failed, PQclear);
        m_session->fail(failed, m_purpose);
    }
}

namespace {

// The running result is preferred; the description stands in until the statement has run. libpq's
// column functions accept either.
const PGresult* shape(PGresult* result, PGresult* description)
{
    return result ? result : description;
}

} // namespace

int PgStatement::columnCount() const
{
    // Asking for columns is const to the caller but may prepare the statement, so it can contact
    // the server and throw. The same holds for the other column-information methods.
    const_cast<PgStatement*>(this)->describe();
    return PQnfields(shape(m_result, m_description));
}

QString PgStatement::columnName(int i) const
{
    const_cast<PgStatement*>(this)->describe();
    return QString::fromUtf8(PQfname(shape(m_result, m_description), i));
}

const PgSession::Origin* PgStatement::originOf(int i) const
{
    const_cast<PgStatement*>(this)->describe();
    const PGresult* r = shape(m_result, m_description);
    return m_session->origin(PQftable(r, i), PQftablecol(r, i));
}

QString PgStatement::columnTable(int i) const
{
    const PgSession::Origin* o = originOf(i);
    return o ? o->table : QString();
}

QString PgStatement::columnOrigin(int i) const
{
    const PgSession::Origin* o = originOf(i);
    return o ? o->column : QString();
}

// Gives the type SQLite would report as declared, found by way of the column's origin in the
// program's schema. Expressions and tables the schema does not know give an empty text.
QString PgStatement::columnDeclaredType(int i) const
{
    const PgSession::Origin* o = originOf(i);
    if (!o)
        return {};
    const TableDef* t = findTable(o->table);
    if (!t)
        return {};
    // rowid is a real column on the server but not a field of the schema, so it is answered before
    // the field lookup.
    if (o->column == u"rowid"_s)
        return u"INTEGER"_s;
    if (const FieldDef* f = t->field(o->column))
        return declaredType(*f);
    return isFoldedKeyColumn(t, o->column) ? u"TEXT"_s : QString();
}

// Also true when there is no current row, so the readers below return their empty value before the
// first step or after a reset.
bool PgStatement::isNull(int i) const
{
    return !m_result || m_row < 0 || PQgetisnull(m_result, m_row, i);
}

// Sorts the server's types into SQLite's storage classes, so the decoding code can work the same
// for both databases. Types not listed, dates among them, read as text.
int PgStatement::columnStorage(int i) const
{
    if (isNull(i))
        return SQLITE_NULL;
    switch (PQftype(m_result, i)) {
    case BoolOid:
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
        return SQLITE_INTEGER;
    case Float4Oid:
    case Float8Oid:
        return SQLITE_FLOAT;
    case NumericOid: {
        // sum() of integers is a numeric on the server, an integer in SQLite.
        const char* v = PQgetvalue(m_result, m_row, i);
        // Judged by the value's text, not its type: "1500" is an integer, "1500.00" and "NaN" are
        // floating.
        return strpbrk(v, ".eEN") ? SQLITE_FLOAT : SQLITE_INTEGER;
    }
    case ByteaOid:
        return SQLITE_BLOB;
    default:
        return SQLITE_TEXT;
    }
}

qint64 PgStatement::columnInt(int i) const
{
    if (isNull(i))
        return 0;
    const char* v = PQgetvalue(m_result, m_row, i);
    if (PQftype(m_result, i) == BoolOid)
        return *v == 't' ? 1 : 0;
    // A value with a fraction is cut toward zero: "12.9" gives 12. Text that is no number gives 0.
    if (columnStorage(i) == SQLITE_FLOAT)
        return qint64(QByteArray(v).toDouble());
    return QByteArray(v).toLongLong();
}

double PgStatement::columnDouble(int i) const
{
    if (isNull(i))
        return 0;
    if (PQftype(m_result, i) == BoolOid)
        return double(columnInt(i));
    return QByteArray(PQgetvalue(m_result, m_row, i)).toDouble();
}

// For most types the view leads straight into the result and ends with reset(). A bytea is decoded
// into m_bytes, which the next bytea read overwrites, so copy the bytes if they must last.
QByteArrayView PgStatement::columnBytes(int i) const
{
    if (isNull(i))
        return {};
    const char* v = PQgetvalue(m_result, m_row, i);
    if (PQftype(m_result, i) != ByteaOid)
        return QByteArrayView(v, PQgetlength(m_result, m_row, i));
    size_t length = 0;
    // Binary data arrives in the server's text escape, as results are asked for as text. The
    // decoded buffer belongs to libpq and is freed after the copy.
    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &length);
    m_bytes = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(length));
    PQfreemem(bytes);
    return m_bytes;
}

QVariant PgStatement::column(int i, FieldType type) const
{
    // A column of the server's current row, for decodeColumn; a boolean reads as SQLite's 0/1.
    struct Column
    {
        const PgStatement& s;
        int i;
        int kind() const { return s.columnStorage(i); }
        qint64 integer() const { return s.columnInt(i); }
        double real() const { return s.columnDouble(i); }
        QByteArray bytes() const { return s.columnBytes(i).toByteArray(); }
        QString text() const
        {
            // The server writes a boolean as "t" or "f"; the digits keep its text the same as
            // SQLite's.
            if (PQftype(s.m_result, i) == BoolOid)
                return QString::number(s.columnInt(i));
            return QString::fromUtf8(PQgetvalue(s.m_result, s.m_row, i), PQgetlength(s.m_result, s.m_row, i));
        }
        std::optional<QVariant> legacyMoney() const { return std::nullopt; }
    };
    // The adapter refers to this statement's current row and lives only for this call.
    return detail::decodeColumn(Column{*this, i}, type);
}

} // namespace kestrel::data
