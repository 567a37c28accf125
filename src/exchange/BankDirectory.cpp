/*
 * Turns the bytes of a bank directory, plain XML or a zip archive holding it, into a list of
 * banks, and brings the BANK table in line with that list. parseBankDirectory works in memory and
 * throws at the first damaged entry, so its caller gets a whole directory or none.
 * loadBankDirectory takes the parsed list, matches it to rows by BIK, inserts and updates, and
 * reports closed or missing banks without deleting their rows. The town is found while parsing but
 * joined to the name only while loading, where the column's width is known.
 */
#include "exchange/BankDirectory.h"

#include "data/Field.h"
#include "data/Schema.h"
#include "data/SqlWriter.h"
#include "data/Statement.h"

#include <QHash>
#include <QScopeGuard>
#include <QXmlStreamReader>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace kestrel::exchange {

namespace {

// Reads a little-endian number from its highest byte down: the bytes 50 4b 05 06 give 0x06054b50.
// Bounds are not checked here, so the caller first makes sure that at + bytes stays within the
// array.
quint32 le(const QByteArray& b, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

QString tooLargeText(const QString& name)
{
    return u"Архив справочника БИК отклонен: файл %1 в нем больше %2 МБ, а справочник БИК — около 15 МБ"_s
        .arg(name, QString::number(MaxDirectoryBytes / (1024 * 1024)));
}

// Inflates piece by piece, so that memory follows what the archive really holds, never the size its
// directory declares; an entry that grows past any real directory is refused on the way.
QByteArray inflateRaw(const QByteArray& data, quint32 size, const QString& name)
{
    const QString broken = u"Архив справочника БИК поврежден: файл %1 внутри не распаковывается"_s.arg(name);
    z_stream z{};
    // Negative window bits select raw deflate: a zip entry carries no zlib header, and inflate
    // would reject the data if it expected one.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        throw Error(u"Не удалось распаковать архив справочника БИК"_s);
    // Runs on the throws below as well, so zlib's state is freed on each way out.
    const auto end = qScopeGuard([&] { inflateEnd(&z); });
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    QByteArray out;
    QByteArray piece(1 << 20, Qt::Uninitialized);
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(piece.data());
        z.avail_out = uInt(piece.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            throw Error(broken); // a damaged stream, or one cut short (no progress left)
        const qsizetype got = piece.size() - qsizetype(z.avail_out);
        // Tested before the append, so the result never holds more than the limit, by at most one
        // piece of 1 MB beyond it in the buffer.
        if (out.size() + got > MaxDirectoryBytes)
            throw Error(tooLargeText(name));
        out.append(piece.constData(), got);
    }
    // The declared size serves only as a last check of the finished result; it does not steer the
    // allocation.
    if (z.total_out != size)
        throw Error(broken);
    return out;
}

// The first XML file of a zip archive, read through its central directory.
QByteArray xmlFromZip(const QByteArray& zip)
{
    const QString broken = u"Архив справочника БИК поврежден"_s;
    // The end record takes 22 bytes without its comment, and a comment may follow it, so the
    // signature is searched backwards from the last place it can stand. Data shorter than 22 bytes
    // starts below zero and fails at once.
    qsizetype end = zip.size() - 22;
    while (end >= 0 && le(zip, end, 4) != 0x06054b50)
        --end;
    if (end < 0)
        throw Error(broken + u": нет оглавления"_s);
    const quint32 entries = le(zip, end + 10, 2);
    qsizetype at = le(zip, end + 16, 4);
    for (quint32 i = 0; i < entries; ++i) {
        // The fixed part of a record is 46 bytes; this test comes before the reads below, which
        // rely on it.
        if (at + 46 > zip.size() || le(zip, at, 4) != 0x02014b50)
            throw Error(broken + u": неверное оглавление"_s);
        const quint32 method = le(zip, at + 10, 2);
        // Sizes are taken from the central directory because a zip written as a stream may leave
        // them zero in the local header.
        const quint32 packed = le(zip, at + 20, 4);
        const quint32 size = le(zip, at + 24, 4);
        const quint32 nameLen = le(zip, at + 28, 2);
        const quint32 extraLen = le(zip, at + 30, 2);
        const quint32 commentLen = le(zip, at + 32, 2);
        const qsizetype local = le(zip, at + 42, 4);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLen));
        // Moves to the next record before the name is tested, so that the continue below does not
        // read the same record again.
        at += 46 + nameLen + extraLen + commentLen;
        if (!name.endsWith(u".xml"_s, Qt::CaseInsensitive))
            continue;
        if (local + 30 > zip.size() || le(zip, local, 4) != 0x04034b50)
            throw Error(broken + u": неверный заголовок файла "_s + name);
        // The name and extra lengths are read again from the local header: its extra field may
        // differ in length from the central one, and the data starts right after it.
        const qsizetype data = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
        if (data + packed > zip.size())
            throw Error(broken + u": файл "_s + name + u" оборван"_s);
        const QByteArray body = zip.mid(data, packed);
        if (method == 0) {
            if (body.size() > MaxDirectoryBytes)
                throw Error(tooLargeText(name));
            return body;
        }
        if (method == 8)
            return inflateRaw(body, size, name);
        throw Error(broken + u": неизвестный способ сжатия файла "_s + name);
    }
    throw Error(u"В архиве нет файла справочника БИК (XML)"_s);
}

bool digits(const QString& s, qsizetype count)
{
    if (s.size() != count)
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool hasControl(const QString& s)
{
    for (QChar c : s)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

// What is wrong with an entry before it may reach the table, or nothing: the directory's own
// formats (a BIC of 9 digits, an account of 20), so that no value that no bank can have is stored.
QString entryFault(const DirectoryBank& b)
{
    // Shortens a faulty value to 40 characters for the message. The BIK is tested first, so the
    // later messages can quote it whole.
    const auto shown = [](const QString& s) { return s.size() > 40 ? s.left(40) + u'…' : s; };
    if (!digits(b.bik, 9))
        return u"БИК «%1» — не 9 цифр"_s.arg(shown(b.bik));
    if (!b.corrAccount.isEmpty() && !digits(b.corrAccount, 20))
        return u"БИК %1: корсчет «%2» — не 20 цифр"_s.arg(b.bik, shown(b.corrAccount));
    if (!b.successor.isEmpty() && !digits(b.successor, 9))
        return u"БИК %1: БИК правопреемника «%2» — не 9 цифр"_s.arg(b.bik, shown(b.successor));
    // A closed bank may lack a name, since it is not added to the table; an open one needs it for
    // its row.
    if (b.closedBecause.isEmpty() && b.name.isEmpty())
        return u"БИК %1: нет названия участника (NameP)"_s.arg(b.bik);
    if (hasControl(b.name) || hasControl(b.town))
        return u"БИК %1: в названии или населенном пункте управляющий знак"_s.arg(b.bik);
    return {};
}

// One account of the entry being read, kept until the entry ends, when the choice among them is
// made. The successor is set only by a CLRS restriction, which also makes the account inactive.
struct Account
{
    QString number, type, successor;
    bool active = true;
};

} // namespace

// Collects an entry over several start elements and settles it at its end element, since the
// account wanted depends on the participant's type. `today` decides which closing dates have come.
BankDirectory parseBankDirectory(const QByteArray& bytes, const QDate& today)
{
    const QByteArray xml = bytes.startsWith("PK") ? xmlFromZip(bytes) : bytes;
    QXmlStreamReader r(xml);
    BankDirectory dir;
    bool rootSeen = false;
    DirectoryBank bank;
    QString ptType;
    QList<Account> accounts;
    bool inEntry = false;
    qint64 entryLine = 0;
    // A date equal to today already counts as out; an empty or unreadable one does not.
    const auto isOut = [&](const QString& dateOut) {
        const QDate d = QDate::fromString(dateOut, Qt::ISODate);
        return d.isValid() && d <= today;
    };
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const auto name = r.name();
            const auto a = r.attributes();
            if (!rootSeen) {
                if (name != u"ED807")
                    throw Error(u"Это не справочник БИК: корневой элемент «%1», а не ED807"_s.arg(name));
                rootSeen = true;
                dir.changesOnly = a.value(QLatin1String("InfoTypeCode")) == u"SIRR";
            } else if (name == u"BICDirectoryEntry") {
                // Everything gathered for the previous entry is reset here, or its accounts and
                // type would pass to this bank.
                bank = DirectoryBank{};
                entryLine = r.lineNumber();
                bank.bik = a.value(QLatin1String("BIC")).toString();
                if (a.value(QLatin1String("ChangeType")) == u"DLTD")
                    bank.closedBecause = u"исключен из справочника"_s;
                ptType.clear();
                accounts.clear();
                inEntry = true;
            } else if (inEntry && name == u"ParticipantInfo") {
                bank.name = a.value(QLatin1String("NameP")).toString().trimmed();
                const QString tnp = a.value(QLatin1String("Tnp")).toString().trimmed();
                const QString nnp = a.value(QLatin1String("Nnp")).toString().trimmed();
                bank.town = townOf(tnp, nnp);
                ptType = a.value(QLatin1String("PtType")).toString();
                // The first reason found stays: each later test runs only while closedBecause is
                // empty, so a DLTD entry is not relabelled by its status, date or licence.
                if (bank.closedBecause.isEmpty() && a.value(QLatin1String("ParticipantStatus")) == u"PSDL")
                    bank.closedBecause = u"участник исключен (PSDL)"_s;
                if (bank.closedBecause.isEmpty() && isOut(a.value(QLatin1String("DateOut")).toString()))
                    bank.closedBecause = u"исключен из справочника с %1"_s.arg(
                        QDate::fromString(a.value(QLatin1String("DateOut")).toString(), Qt::ISODate)
                            .toString(u"dd.MM.yyyy"_s));
            } else if (inEntry && name == u"RstrList") {
                if (bank.closedBecause.isEmpty() && a.value(QLatin1String("Rstr")) == u"LWRS")
                    bank.closedBecause = u"отозвана лицензия (LWRS)"_s;
            } else if (inEntry && name == u"Accounts") {
                Account acc;
                acc.number = a.value(QLatin1String("Account")).toString();
                acc.type = a.value(QLatin1String("RegulationAccountType")).toString();
                acc.active = a.value(QLatin1String("AccountStatus")) != u"ACDL" &&
                             !isOut(a.value(QLatin1String("DateOut")).toString());
                accounts.append(acc);
            } else if (inEntry && name == u"AccRstrList" && !accounts.isEmpty()) {
                // The restriction is nested in its account's element, so it applies to the account
                // appended last.
                if (a.value(QLatin1String("AccRstr")) == u"CLRS") {
                    accounts.last().active = false;
                    accounts.last().successor = a.value(QLatin1String("SuccessorBIC")).toString();
                }
            }
        } else if (r.isEndElement() && r.name() == u"BICDirectoryEntry") {
            // PtType 52 looks for a UTRA account, any other type, an empty one included, for CRSA.
            // The first active match gives the correspondent account.
            const QString wanted = ptType == u"52" ? u"UTRA"_s : u"CRSA"_s;
            for (const Account& acc : accounts)
                if (acc.type == wanted && acc.active) {
                    bank.corrAccount = acc.number;
                    break;
                }
            for (const Account& acc : accounts)
                if (acc.type == wanted && !acc.active && !acc.successor.isEmpty())
                    bank.successor = acc.successor;
            // A bank counts as closed here only when no active account was found and a successor
            // is named. With a closed account but no successor it stays open, with an empty
            // account.
            if (bank.corrAccount.isEmpty() && !bank.successor.isEmpty() && bank.closedBecause.isEmpty())
                bank.closedBecause = u"корсчет закрыт (CLRS)"_s;
            // One bad entry rejects the whole directory, before the caller has anything to load.
            // The line reported is where the entry began.
            if (const QString fault = entryFault(bank); !fault.isEmpty())
                throw Error(u"Справочник БИК поврежден: строка %1: %2"_s.arg(entryLine).arg(fault));
            dir.banks.append(bank);
            inEntry = false;
        }
    }
    // The loop also ends when the reader meets an error, so this test is what tells a broken file
    // from a finished one.
    if (r.hasError())
        throw Error(u"Справочник БИК поврежден: строка %1: %2"_s.arg(r.lineNumber()).arg(r.errorString()));
    if (!rootSeen)
        throw Error(u"Это не справочник БИК: файл пуст"_s);
    return dir;
}

// Joins type and name: "г" and "Москва" give "г. Москва". A type without a name gives nothing.
QString townOf(const QString& type, const QString& name)
{
    const QString t = type.trimmed(), n = name.trimmed();
    if (n.isEmpty())
        return {};
    if (t.isEmpty())
        return n;
    // Some entries give the type with its dot already ("г."): one dot, not two.
    return (t.endsWith(u'.') ? t : t + u'.') + u' ' + n;
}

namespace {

// The first `width` characters of `text`, cut at a blank when a word would be cut in two.
QString wordsWithin(const QString& text, qsizetype width)
{
    if (text.size() <= width)
        return text;
    // text[width] is the first character left out; if it is a blank, the cut already falls between
    // words. "Банк Развитие" at width 8 would split the second word, so it becomes "Банк". A
    // single long word has no earlier blank and is cut hard.
    if (!text[width].isSpace()) {
        const qsizetype blank = text.lastIndexOf(u' ', width - 1);
        if (blank > 0)
            return text.left(blank).trimmed();
    }
    return text.left(width).trimmed();
}

} // namespace

QString bankRowName(const DirectoryBank& bank, int width)
{
    if (bank.town.isEmpty())
        return wordsWithin(bank.name, width);
    // The town is kept whole and the name gives way: at width 20, "г. Москва" takes 9 and the
    // blank 1, leaving 10 for the name. A town that leaves no room is dropped.
    const qsizetype room = width - bank.town.size() - 1;
    if (room <= 0)
        return wordsWithin(bank.name, width);
    return wordsWithin(bank.name, room) + u' ' + bank.town;
}

// Reads the whole table first, then walks the directory once, comparing in memory and writing only
// what differs. Table and columns must be in the schema, as the lookups are dereferenced
// unchecked.
BankLoadReport loadBankDirectory(data::DbHandle db, const BankDirectory& directory,
                                 const std::function<void(int, int)>& progress)
{
    const data::TableDef& def = *data::findTable(u"BANK"_s);
    const data::Field nameF(nullptr, 0, *def.field(u"Name"_s)), bikF(nullptr, 1, *def.field(u"BIK"_s)),
        korF(nullptr, 2, *def.field(u"KorAcc"_s));
    struct Row
    {
        qint64 rowid;
        QString name, kor;
    };
    QHash<QString, Row> rows;
    QList<std::pair<QString, QString>> order; // BIK, name in the table's order
    {
        data::Statement st(db, u"SELECT rowid, \"BIK\", \"Name\", \"KorAcc\" FROM \"BANK\" ORDER BY rowid"_s,
                           u"Чтение таблицы BANK"_s);
        while (st.step()) {
            const QString bik = st.column(1, data::FieldType::String).toString().trimmed();
            const QString name = st.column(2, data::FieldType::String).toString();
            // When several rows share a BIK, the one with the lowest rowid is kept for matching,
            // and the others are left untouched. Trimming lets a BIK stored with blanks match.
            if (!bik.isEmpty() && !rows.contains(bik))
                rows.insert(bik,
                            Row{st.columnInt(0), name, st.column(3, data::FieldType::String).toString()});
            order.append({bik, name});
        }
        st.reset();
    }
    BankLoadReport report;
    data::SqlWriter writer(db, u"BANK"_s);
    writer.deferKeys();
    QHash<QString, bool> listed;
    const int total = int(directory.banks.size());
    int done = 0;
    for (const DirectoryBank& b : directory.banks) {
        // With 1200 banks, progress is told at 500 and 1000, then once more at the end with 1200
        // of 1200.
        if (progress && ++done % 500 == 0)
            progress(done, total);
        // Noted before the closed banks are skipped, so that they are not reported a second time
        // as missing.
        listed.insert(b.bik, true);
        const QString name = bankRowName(b, nameF.size());
        const auto it = rows.find(b.bik);
        if (!b.closedBecause.isEmpty()) {
            const QString shown = it != rows.end() ? it->name : name;
            report.closed << u"БИК %1 «%2»: %3%4"_s.arg(
                b.bik, shown, b.closedBecause,
                b.successor.isEmpty() ? QString() : u", правопреемник БИК "_s + b.successor);
            if (it == rows.end())
                continue; // a closed bank is not added
            ++report.unchanged;
            continue; // its row stays as it is: orders may still name it
        }
        if (it == rows.end()) {
            writer.insert({{&nameF, name}, {&bikF, b.bik}, {&korF, b.corrAccount}});
            // Remembers the new bank, so that a BIK repeated in the directory is not inserted
            // twice.
            rows.insert(b.bik, Row{0, name, b.corrAccount});
            ++report.added;
        } else if (it->name != name || it->kor != b.corrAccount) {
            // Only the columns that differ are written; the BIK stays as stored.
            QList<data::FieldValue> changes;
            if (it->name != name)
                changes.append({&nameF, name});
            if (it->kor != b.corrAccount)
                changes.append({&korF, b.corrAccount});
            if (it->rowid)
                writer.update(it->rowid, changes);
            ++report.changed;
        } else {
            ++report.unchanged;
        }
    }
    writer.finishBatch();
    // A directory of changes leaves out banks that did not change, so absence means something only
    // in a full one. The list follows the table's order, and each row sharing a missing BIK gets
    // its own line.
    if (!directory.changesOnly)
        for (const auto& [bik, name] : order)
            if (!bik.isEmpty() && !listed.contains(bik))
                report.closed << u"БИК %1 «%2»: нет в справочнике"_s.arg(bik, name);
    if (progress)
        progress(total, total);
    return report;
}

} // namespace kestrel::exchange
