/*
 * Turns stored payment orders into the sections of a bank exchange file and such a file back into
 * rows of PLAT. For export, orders are read through one prepared statement, formatted by
 * orderSection() and collected by OrderExport, which checks them as they are added, holds the
 * encoded body in memory or a temporary file, and writes the header last because it depends on the
 * orders seen. For import, the file is parsed whole, then its documents are checked and inserted
 * one at a time inside one transaction. A document that fails a check is skipped with a reason,
 * while another kind of error ends the import before the commit. Both directions share the table
 * of length limits.
 */
#include "exchange/OrderExchange.h"

#include "data/AtomicFile.h"
#include "data/BadValue.h"
#include "data/Currency.h"
#include "data/Database.h"
#include "data/Field.h"
#include "data/Format.h"
#include "data/SqlWriter.h"
#include "data/Statement.h"
#include "data/TextFile.h"
#include "words/Counted.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <optional>

using namespace Qt::StringLiterals;

namespace kestrel::exchange {

namespace {

// "из 5 знаков", "длиннее 21 знака": the forms a count of characters takes after a preposition.
NounForms signsAfterFrom()
{
    return {u"знака"_s, u"знаков"_s, u"знаков"_s};
}

const QString PaymentOrder = u"Платежное поручение"_s;
const QString DateFormat = u"dd.MM.yyyy"_s;

const data::TableDef& platDef()
{
    return *data::findTable(u"PLAT"_s);
}

QString dateText(const QDate& d)
{
    return d.isValid() ? d.toString(DateFormat) : QString();
}

// The bank's name and its town, as the form's field 10 / 13 holds both in one line.
std::pair<QString, QString> splitBank(const QString& bank)
{
    // The first group is greedy, so the last town mark in the text decides: "БАНК г. Москва" gives
    // "БАНК" and "г. Москва". Without a mark such as "г." the whole text is the bank's name and
    // the town is empty.
    static const QRegularExpression town(u"^(.*\\S)\\s+((?:г|пгт|п|с|ст|рп|дп)\\.\\s*\\S.*)$"_s);
    const auto m = town.match(bank.trimmed());
    if (!m.hasMatch())
        return {bank.trimmed(), QString()};
    return {m.captured(1), m.captured(2)};
}

QString joinBank(const QString& name, const QString& town)
{
    return town.trimmed().isEmpty() ? name.trimmed() : name.trimmed() + u' ' + town.trimmed();
}

// The purpose text and the VAT line at its end ("В т.ч. НДС (20%) 205-75", "Без НДС", "НДС 18%").
std::pair<QString, QString> splitPurpose(const QString& purpose)
{
    static const QStringList leads{u"в т.ч. "_s, u"в т. ч. "_s, u"в том числе "_s, u"без "_s, u"включая "_s};
    // The search runs from the end, so a mention of VAT earlier in the text stays in the purpose.
    // For "Оплата по счету 5 В т.ч. НДС (20%) 205-75" the lead "в т.ч. " moves the start back,
    // giving "Оплата по счету 5" and "В т.ч. НДС (20%) 205-75".
    qsizetype at = purpose.lastIndexOf(u"НДС"_s);
    while (at >= 0) {
        qsizetype start = at;
        const QString before = purpose.left(at).toLower();
        for (const QString& lead : leads)
            if (before.endsWith(lead)) {
                start = at - lead.size();
                break;
            }
        // The VAT part must begin the text or follow a blank. In "(НДС 20%)" a bracket stands
        // before it, so the search goes on to the left.
        if (start == 0 || purpose[start - 1].isSpace())
            return {purpose.left(start).trimmed(), purpose.mid(start).trimmed()};
        at = at == 0 ? -1 : purpose.lastIndexOf(u"НДС"_s, at - 1);
    }
    return {purpose, QString()};
}

bool isIncomeCode(const QString& code)
{
    // One digit from 1 to 5. Another value held by the order is left out of the file by
    // orderSection().
    return code.size() == 1 && code[0] >= u'1' && code[0] <= u'5';
}

// Whether the section carries the budget fields 101, 104-110: a budget payment, or an order with one
// of 106-110 filled (its missing status is warned about, the values still go to the bank).
bool sendsBudgetFields(const data::OrderView& o)
{
    return o.isBudget() || !o.base.isEmpty() || !o.period.isEmpty() || !o.docNo.isEmpty() ||
           !o.payType.isEmpty() || o.docDate.isValid();
}

// The longest value the format (the form's fields) allows for a key; 0: no limit of its own.
int maxLength(const QString& key)
{
    // Keyed by the names used in the file, because export and import both look a limit up by the
    // key they write or read. Lengths are counted in characters of the decoded text, not in bytes.
    static const QHash<QString, int> limits{
        {u"Номер"_s, 6},
        {u"Плательщик"_s, 160},
        {u"Плательщик1"_s, 160},
        {u"Получатель"_s, 160},
        {u"Получатель1"_s, 160},
        {u"ПлательщикИНН"_s, 12},
        {u"ПолучательИНН"_s, 12},
        {u"ПлательщикКПП"_s, 9},
        {u"ПолучательКПП"_s, 9},
        {u"ПлательщикБИК"_s, 9},
        {u"ПолучательБИК"_s, 9},
        {u"ПлательщикСчет"_s, 20},
        {u"ПлательщикРасчСчет"_s, 20},
        {u"ПлательщикКорсчет"_s, 20},
        {u"ПолучательСчет"_s, 20},
        {u"ПолучательРасчСчет"_s, 20},
        {u"ПолучательКорсчет"_s, 20},
        {u"ПлательщикБанк1"_s, 160},
        {u"ПолучательБанк1"_s, 160},
        {u"ПлательщикБанк2"_s, 30},
        {u"ПолучательБанк2"_s, 30},
        {u"ВидОплаты"_s, 2},
        {u"КодНазПлатежа"_s, 1},
        {u"Код"_s, 25},
        {u"НазначениеПлатежа"_s, 210},
        {u"СтатусСоставителя"_s, 2},
        {u"ПоказательКБК"_s, 20},
        {u"ОКАТО"_s, 11},
        {u"ПоказательОснования"_s, 2},
        {u"ПоказательПериода"_s, 10},
        {u"ПоказательНомера"_s, 15},
        {u"ПоказательТипа"_s, 2},
        {u"Очередность"_s, 1},
    };
    return limits.value(key, 0);
}

QString orderTitle(const QString& number, const QString& date)
{
    return date.isEmpty() ? u"Платежка № %1"_s.arg(number) : u"Платежка № %1 от %2"_s.arg(number, date);
}

QString codePageLabel(CodePage page)
{
    return page == CodePage::Dos ? u"DOS (866)"_s : u"Windows (1251)"_s;
}

} // namespace

QString StoredOrder::text(const QString& field) const
{
    // A field that is absent, NULL or unreadable comes back as an empty string, so callers cannot
    // tell these apart.
    const QVariant v = values.value(field);
    if (isNullValue(v) || data::isBadValue(v))
        return {};
    return v.toString();
}

QDate StoredOrder::date(const QString& field) const
{
    const QVariant v = values.value(field);
    // Only a real date passes; text that merely looks like one is not converted.
    return v.metaType().id() == QMetaType::QDate ? v.toDate() : QDate();
}

int StoredOrder::number() const
{
    // Zero when the number is missing or cannot be converted.
    return values.value(u"No"_s).toInt();
}

namespace {

// The orders of one condition, read by one prepared statement that a list of IDs binds again for
// each.
class OrderReader
{
public:
    OrderReader(data::Database& db, const QString& where, const QString& order)
        : m_fields(presentFields(db)),
          m_st(data::rawHandle(db.sql()), selectText(m_fields, where, order), u"Чтение таблицы PLAT"_s)
    {
    }

    // Returns how many orders there were.
    int run(const QList<QVariant>& binds, const std::function<void(const StoredOrder&)>& each)
    {
        int n = 0;
        // Binding again is possible because the previous run ended in reset().
        m_st.bind(binds);
        while (m_st.step()) {
            StoredOrder o;
            for (qsizetype i = 0; i < m_fields.size(); ++i) {
                const QVariant v = m_st.column(int(i), m_fields[i]->type);
                // One unreadable value stops the whole reading instead of passing on an order with
                // a gap in it. The ID is fetched before reset(), which gives up the current row.
                if (data::isBadValue(v)) {
                    const QString id = m_st.column(0, data::FieldType::Integer).toString();
                    m_st.reset();
                    throw DatabaseError(u"Таблица PLAT, запись ID=%1, поле %2: %3"_s.arg(
                        id, m_fields[i]->name, v.value<data::BadValue>().reason));
                }
                o.values.insert(m_fields[i]->name, v);
            }
            // The kind's name is the column selectText() adds after the fields, hence the index
            // equal to their number.
            o.kindName = m_st.column(int(m_fields.size()), data::FieldType::String).toString();
            ++n;
            each(o);
        }
        m_st.reset();
        return n;
    }

private:
    // The fields of PLAT the file has: one of an earlier version opened only for reading lacks the
    // columns its upgrade would add.
    static QList<const data::FieldDef*> presentFields(data::Database& db)
    {
        QSet<QString> present;
        for (const QString& name : data::columnNames(data::rawHandle(db.sql()), u"PLAT"_s))
            present.insert(name.toLower());
        // Fields keep the order of the table definition, and the SELECT is built from this same
        // list, so position i in it is column i of the result.
        QList<const data::FieldDef*> out;
        for (const auto& f : platDef().fields)
            if (present.contains(f.name.toLower()))
                out << &f;
        return out;
    }

    // The LEFT JOIN keeps orders that have no payment kind or an unknown one. The condition and
    // the sort order are pasted in as SQL text, so values have to come through `?` and the binds.
    static QString selectText(const QList<const data::FieldDef*>& fields, const QString& where,
                              const QString& order)
    {
        QStringList columns;
        for (const data::FieldDef* f : fields)
            columns << u"p."_s + data::quoteIdentifier(f->name);
        return u"SELECT %1, k.\"PK_Name\" FROM \"PLAT\" p LEFT JOIN \"PlatKind\" k ON k.\"PK_ID\" = "
               u"p.\"PlatKind\" WHERE %2 ORDER BY %3"_s.arg(columns.join(u", "_s), where, order);
    }

    // Must stay declared before m_st: members are initialised in order of declaration, and the
    // statement's SQL is built from this list.
    QList<const data::FieldDef*> m_fields;
    data::Statement m_st;
};

} // namespace

void forEachOrder(data::Database& db, const QList<int>& ids,
                  const std::function<void(const StoredOrder&)>& each)
{
    // Orders arrive in the sequence of `ids`, and an ID given twice is delivered twice. A missing
    // ID throws only when its turn comes, after `each` has already had the earlier orders.
    OrderReader reader(db, u"p.\"ID\" = ?"_s, u"p.\"ID\""_s);
    for (int id : ids)
        if (reader.run({id}, each) == 0)
            throw Error(u"Платежки с ID=%1 нет в базе данных"_s.arg(id));
}

void forEachOrderBetween(data::Database& db, QDate from, QDate to,
                         const std::function<void(const StoredOrder&)>& each)
{
    // Both days are included. The bounds are bound as ISO text, in which the order of strings is
    // the order of dates.
    OrderReader(db, u"p.\"Date\" BETWEEN ? AND ?"_s, u"p.\"Date\", p.\"No\", p.\"ID\""_s)
        .run({from.toString(u"yyyy-MM-dd"_s), to.toString(u"yyyy-MM-dd"_s)}, each);
}

QList<StoredOrder> readOrders(data::Database& db, const QList<int>& ids)
{
    QList<StoredOrder> out;
    forEachOrder(db, ids, [&out](const StoredOrder& o) { out.append(o); });
    return out;
}

QList<StoredOrder> readOrdersBetween(data::Database& db, QDate from, QDate to)
{
    QList<StoredOrder> out;
    forEachOrderBetween(db, from, to, [&out](const StoredOrder& o) { out.append(o); });
    return out;
}

void forEachOrder(data::Database& db, const std::function<void(const StoredOrder&)>& each)
{
    // The condition that is true for each row fills the WHERE that the shared SELECT requires.
    OrderReader(db, u"1 = 1"_s, u"p.\"ID\""_s).run({}, each);
}

data::OrderView StoredOrder::view() const
{
    // The kind's name comes from the joined table and is not among the values, so it is set
    // separately.
    data::OrderView v = data::OrderView::fromValues([this](const QString& f) { return values.value(f); });
    v.kindName = kindName.trimmed();
    return v;
}

// The base class is constructed first and reads the list for the message; only then is the list
// moved into the member.
ExportError::ExportError(QStringList problems)
    : Error(u"Файл обмена с банком не записан:\n"_s + problems.join(u'\n')), m_problems(std::move(problems))
{
}

ExchangeSection orderSection(const StoredOrder& stored)
{
    // Formats without refusing anything: a missing number, date or sum is written as an empty
    // value, and OrderExport::add() reports the missing date or sum by finding it empty here.
    const data::OrderView o = stored.view();
    ExchangeSection s;
    s.kind = PaymentOrder;
    KeyValues& v = s.values;
    // Values are flattened at this point already, so the length and character checks in add() see
    // what will stand in the file.
    const auto put = [&v](const QString& key, const QString& value) { v.append({key, flattenValue(value)}); };

    put(u"Номер"_s, o.number ? QString::number(*o.number) : QString());
    put(u"Дата"_s, dateText(o.date));
    put(u"Сумма"_s, o.hasTotal ? o.total.toString(2, u'.') : QString());
    // Both sides use the same key endings. The account and the name go out twice, for the payer as
    // "ПлательщикСчет" and "ПлательщикРасчСчет", and as "Плательщик" and "Плательщик1"; import
    // tries one of each pair and falls back to the other.
    for (const bool payer : {true, false}) {
        const QString key = payer ? u"Плательщик"_s : u"Получатель"_s;
        const data::OrderSide& side = payer ? o.payer : o.recipient;
        const auto [bank, town] = splitBank(side.bank);
        put(key + u"Счет"_s, side.account);
        put(key, side.name);
        put(key + u"ИНН"_s, side.inn);
        put(key + u"1"_s, side.name);
        put(key + u"РасчСчет"_s, side.account);
        put(key + u"Банк1"_s, bank);
        put(key + u"Банк2"_s, town);
        put(key + u"БИК"_s, side.bik);
        put(key + u"Корсчет"_s, side.corrAccount);
    }
    put(u"ВидПлатежа"_s, o.kindName);
    if (isIncomeCode(o.purposeCode))
        put(u"КодНазПлатежа"_s, o.purposeCode);
    put(u"ВидОплаты"_s, o.opKind);
    // «0» says there is no UIN: some bank clients refuse an empty «Код».
    put(u"Код"_s, o.uin.isEmpty() ? u"0"_s : o.uin);
    put(u"НазначениеПлатежа"_s, o.purpose());
    const bool budget = sendsBudgetFields(o);
    if (budget)
        put(u"СтатусСоставителя"_s, o.status);
    // The KPP pair is written for orders without budget fields too, which is why the budget block
    // is split around it.
    put(u"ПлательщикКПП"_s, o.payer.kpp);
    put(u"ПолучательКПП"_s, o.recipient.kpp);
    if (budget) {
        put(u"ПоказательКБК"_s, o.kbk);
        put(u"ОКАТО"_s, o.field105());
        put(u"ПоказательОснования"_s, o.base);
        put(u"ПоказательПериода"_s, o.period);
        put(u"ПоказательНомера"_s, o.docNo);
        // Zero stands for "no date" here; readDate() takes it back as none when its zeroIsNone is
        // set.
        put(u"ПоказательДаты"_s, o.docDate.isValid() ? dateText(o.docDate) : u"0"_s);
        put(u"ПоказательТипа"_s, o.payType);
    }
    put(u"Очередность"_s, o.priority);
    // Without a due date the key is left out altogether rather than written empty.
    if (o.dueDate.isValid())
        put(u"СрокПлатежа"_s, dateText(o.dueDate));
    return s;
}

namespace {

// The body waits in memory up to this size, then in a temporary file.
constexpr qsizetype HeldBody = qsizetype(4) << 20;

// Serves the header and the end line, which are encoded when the file is written; the document
// sections go through the encoder that add() keeps.
QByteArray encodedOrThrow(const QString& text, CodePage page)
{
    QStringEncoder e(codecName(page));
    QByteArray bytes = e(text);
    if (e.hasError())
        throw Error(
            u"Знак «%1» нельзя записать в кодировке %2"_s.arg(unencodable(text, page), codePageLabel(page)));
    return bytes;
}

} // namespace

// The encoded document sections in the order they were added: what is in the temporary file comes
// first, `held` is the tail after it.
struct OrderExport::Body
{
    QByteArray held;
    std::unique_ptr<QTemporaryFile> spilled;
};

// m_encoder is created from m_options, which therefore has to be declared before it in the class.
OrderExport::OrderExport(ExportOptions options)
    : m_options(std::move(options)), m_encoder(codecName(m_options.codePage)),
      m_body(std::make_unique<Body>())
{
}

// Defined here, where Body is a complete type, as the unique_ptr to it needs for its deletion.
OrderExport::~OrderExport() = default;

void OrderExport::add(const StoredOrder& o)
{
    // Counted before the checks, so a faulty order is reported by its own problems and not as
    // "nothing to export".
    ++m_count;
    const QDate d = o.date(u"Date"_s);
    // The earliest and latest order dates stand in for the period in the header when the options
    // give none.
    if (d.isValid()) {
        m_first = m_first.isValid() ? std::min(m_first, d) : d;
        m_last = m_last.isValid() ? std::max(m_last, d) : d;
    }
    const QString acc = o.text(u"SrcAcc"_s);
    // The set answers whether an account was met before; the list keeps the order of first
    // appearance for the header.
    if (!acc.isEmpty() && !m_seenAccounts.contains(acc)) {
        m_seenAccounts.insert(acc);
        m_accounts << acc;
    }
    const ExchangeSection s = orderSection(o);
    QByteArray bytes = m_encoder(composeDocument(s));
    const bool encodable = !m_encoder.hasError();
    if (!encodable)
        m_encoder = QStringEncoder(codecName(m_options.codePage)); // its error stays set otherwise
    const QString title = orderTitle(s.value(u"Номер"_s), s.value(u"Дата"_s));
    // Goes over the values even when the section could be encoded, because lengths are checked as
    // well. The costlier search for the offending character runs only after a failed encoding. A
    // number such as 1234567 has seven characters against a limit of six and is reported.
    for (const auto& [key, value] : s.values) {
        if (!encodable)
            if (const QChar c = unencodable(value, m_options.codePage); !c.isNull())
                m_problems << u"%1, поле «%2»: знак «%3» нельзя записать в кодировке %4"_s.arg(
                    title, key, QString(c), codePageLabel(m_options.codePage));
        if (const int max = maxLength(key); max > 0 && value.size() > max)
            m_problems << u"%1, поле «%2»: значение длиннее %3 (%4)"_s.arg(title, key)
                              .arg(counted(max, signsAfterFrom()))
                              .arg(value.size());
    }
    if (s.value(u"Дата"_s).isEmpty())
        m_problems << u"%1: не указана дата"_s.arg(title);
    if (s.value(u"Сумма"_s).isEmpty())
        m_problems << u"%1: не указана сумма"_s.arg(title);
    // From the first problem on, no more of the body is kept, since requireWritable() will refuse
    // the file anyway. Later orders are still checked, so the final error lists the problems of
    // the whole selection.
    if (m_problems.isEmpty())
        keep(bytes);
}

void OrderExport::keep(const QByteArray& bytes)
{
    Body& b = *m_body;
    b.held += bytes;
    // Below the threshold the bytes simply wait in memory. Once it is reached the whole buffer
    // moves to the temporary file, which is created on the first such occasion, so a small export
    // needs none.
    if (b.held.size() < HeldBody)
        return;
    if (!b.spilled) {
        b.spilled = std::make_unique<QTemporaryFile>();
        if (!b.spilled->open())
            throw FileError(
                u"Не удается создать временный файл выгрузки: %1"_s.arg(b.spilled->errorString()));
    }
    // A write that takes fewer bytes than given counts as a failure; the buffer is cleared only
    // after a full one.
    if (b.spilled->write(b.held) != b.held.size())
        throw FileError(u"Не удается записать временный файл выгрузки: %1"_s.arg(b.spilled->errorString()));
    b.held.clear();
}

QByteArray OrderExport::header() const
{
    // Built at writing time, after the last add(), because the period and the list of accounts are
    // known only then. With no creation time in the options the current time is used.
    const QDateTime created = m_options.created.isValid() ? m_options.created : QDateTime::currentDateTime();
    KeyValues header{{u"ВерсияФормата"_s, u"1.03"_s},
                     {u"Кодировка"_s, m_options.codePage == CodePage::Dos ? u"DOS"_s : u"Windows"_s},
                     {u"Отправитель"_s, u"Kestrel"_s},
                     {u"Получатель"_s, QString()},
                     {u"ДатаСоздания"_s, dateText(created.date())},
                     {u"ВремяСоздания"_s, created.time().toString(u"HH:mm:ss"_s)},
                     {u"ДатаНачала"_s, dateText(m_options.from.isValid() ? m_options.from : m_first)},
                     {u"ДатаКонца"_s, dateText(m_options.to.isValid() ? m_options.to : m_last)}};
    // One line per payer account, all with the same key; the format's reader keeps such
    // duplicates.
    for (const QString& a : m_accounts)
        header.append({u"РасчСчет"_s, a});
    header.append({u"Документ"_s, PaymentOrder});
    return encodedOrThrow(composeHeader(header), m_options.codePage);
}

void OrderExport::requireWritable() const
{
    // Two reasons refuse the file as a whole: nothing was added, or at least one order has a
    // problem. There is no partial export.
    if (m_count == 0)
        throw ExportError({u"нет платежек для выгрузки"_s});
    if (!m_problems.isEmpty())
        throw ExportError(m_problems);
}

// Hands the file to `sink` in parts and in file order: header, spilled body, body still in memory,
// end line. The body is thus not gathered into one block here.
template <typename Sink> void OrderExport::writeInto(Sink&& sink)
{
    requireWritable();
    sink(header());
    Body& b = *m_body;
    if (b.spilled) {
        // After the writes the file stands at its end, so it has to be rewound before reading.
        if (!b.spilled->seek(0))
            throw FileError(
                u"Не удается прочитать временный файл выгрузки: %1"_s.arg(b.spilled->errorString()));
        QByteArray chunk;
        while (!(chunk = b.spilled->read(HeldBody)).isEmpty())
            sink(chunk);
        // An empty read means either the end of the file or a failure, and only error() tells
        // which.
        if (b.spilled->error() != QFileDevice::NoError)
            throw FileError(
                u"Не удается прочитать временный файл выгрузки: %1"_s.arg(b.spilled->errorString()));
    }
    sink(b.held);
    sink(encodedOrThrow(composeEnd(), m_options.codePage));
}

QByteArray OrderExport::bytes()
{
    QByteArray out;
    writeInto([&out](const QByteArray& part) { out += part; });
    return out;
}

void OrderExport::writeTo(const QString& path)
{
    requireWritable();                             // before the file is touched
    QDir().mkpath(QFileInfo(path).absolutePath()); // a folder that cannot be made is told by the open
    AtomicFile file(path);
    writeInto([&file](const QByteArray& part) { file.write(part); });
    // Comes last, so an error while the parts are written leaves this method without a commit.
    file.commit();
}

QByteArray exportOrders(const QList<StoredOrder>& orders, const ExportOptions& options)
{
    OrderExport out(options);
    for (const StoredOrder& o : orders)
        out.add(o);
    return out.bytes();
}

void exportOrdersToFile(const QList<StoredOrder>& orders, const ExportOptions& options, const QString& path)
{
    OrderExport out(options);
    for (const StoredOrder& o : orders)
        out.add(o);
    out.writeTo(path);
}

namespace {

// An enterprise of the directory with an account.
struct Party
{
    int id = 0;
    QString shortName, code;
};

std::optional<Party> findParty(data::DbHandle db, const QString& inn, const QString& account)
{
    // Both values are needed. An empty one could match a directory row that holds an empty value,
    // and the order would be tied to a stranger.
    if (inn.isEmpty() || account.isEmpty())
        return std::nullopt;
    data::Statement st(
        db,
        u"SELECT e.\"ID\", e.\"ShortName\", e.\"Code\" FROM \"Enterprise\" e JOIN \"Account\" a "
        u"ON a.\"Enterprise\" = e.\"ID\" WHERE e.\"INN\" = ? AND a.\"No\" = ? ORDER BY e.\"ID\" LIMIT 1"_s,
        u"Чтение таблицы Enterprise"_s);
    // The INN and the account must belong to the same enterprise; when several fit, the lowest ID
    // is taken.
    st.bind({inn, account});
    std::optional<Party> out;
    if (st.step())
        out = Party{int(st.columnInt(0)), st.column(1, data::FieldType::String).toString(),
                    st.column(2, data::FieldType::String).toString()};
    st.reset();
    return out;
}

bool alreadyStored(data::DbHandle db, int no, const QDate& date, const QString& account, Currency total)
{
    // coalesce() makes a stored order without a payer account comparable with the empty string
    // passed for a missing one; a plain "=" is not true for NULL. The sum is compared by its raw
    // integer, so no rounding is involved.
    data::Statement st(
        db,
        u"SELECT 1 FROM \"PLAT\" WHERE \"No\" = ? AND \"Date\" = ? AND coalesce(\"SrcAcc\", '') = ? "
        u"AND \"Total\" = ? LIMIT 1"_s,
        u"Чтение таблицы PLAT"_s);
    st.bind({no, date.toString(u"yyyy-MM-dd"_s), account, qlonglong(total.raw())});
    const bool found = st.step();
    st.reset();
    return found;
}

// The payment kinds by their folded names; the first of a name wins.
QHash<QString, int> paymentKinds(data::DbHandle db)
{
    data::Statement st(db, u"SELECT \"PK_ID\", \"PK_Name\" FROM \"PlatKind\" ORDER BY rowid"_s,
                       u"Чтение таблицы PlatKind"_s);
    QHash<QString, int> out;
    while (st.step()) {
        const QString name = foldCase(st.column(1, data::FieldType::String).toString().trimmed());
        if (!out.contains(name))
            out.insert(name, int(st.columnInt(0)));
    }
    st.reset();
    return out;
}

// "ИНН 1234567894 ООО ..." as older files write the side in one string.
QString nameWithoutInn(const QString& text)
{
    // Drops the leading INN, with an optional KPP after a backslash: "ИНН 1234567894\123456789 ООО
    // ..." leaves "ООО ...". Text without this prefix is only trimmed.
    static const QRegularExpression prefix(u"^ИНН\\s+[0-9]+(\\\\[0-9A-Z]*)?\\s+"_s);
    return QString(text).remove(prefix).trimmed();
}

// Thrown to give up one document and go on with the next; the reason ends up in the report. It is
// not an Error, and the handler around a document catches this type alone, so database and other
// errors pass through it and end the import.
class Skip : public std::exception
{
public:
    explicit Skip(QString why) : reason(std::move(why)) {}
    QString reason;
};

QDate readDate(const ExchangeSection& s, const QString& key, bool zeroIsNone)
{
    // An empty value, or "0" where zeroIsNone is set, gives an invalid date, and the caller
    // decides whether that is acceptable. Other text must be a real calendar date: 01.02.2024 is
    // read, while 2024-02-01 or 31.02.2024 skips the document.
    const QString t = s.value(key).trimmed();
    if (t.isEmpty() || (zeroIsNone && t == u"0"))
        return {};
    const QDate d = QDate::fromString(t, DateFormat);
    if (!d.isValid())
        throw Skip(u"поле «%1»: «%2» — неверная дата (нужна ДД.ММ.ГГГГ)"_s.arg(key, t));
    return d;
}

} // namespace

ImportReport importOrders(data::Database& db, const QByteArray& bytes)
{
    // Parsed to the end before the transaction starts, so a file broken at its last line is
    // refused before an order of it is stored.
    const ExchangeFile file = parseExchange(bytes);
    db.requireWritable();
    const data::TableDef& def = platDef();
    std::vector<data::Field> fields;
    // The rows built below hold pointers to these elements, so the vector must not grow once the
    // first document is being read.
    fields.reserve(def.fields.size());
    for (qsizetype i = 0; i < def.fields.size(); ++i)
        fields.emplace_back(nullptr, int(i), def.fields[i]);
    // Matches the name exactly, case included. An unknown name throws an Error rather than a Skip,
    // and so stops the import.
    const auto fieldNamed = [&](const QString& name) -> const data::Field& {
        for (const auto& f : fields)
            if (f.fieldName() == name)
                return f;
        throw Error(u"нет поля PLAT."_s + name);
    };

    ImportReport report;
    // One transaction covers the whole file; skipped documents do not keep the others from being
    // committed.
    data::Transaction tx(db.sql());
    const data::DbHandle raw = data::rawHandle(db.sql());
    const QHash<QString, int> kinds = paymentKinds(raw);
    data::SqlWriter writer(raw, u"PLAT"_s);
    for (const ExchangeSection& s : file.documents) {
        const QString title = orderTitle(s.value(u"Номер"_s).trimmed(), s.value(u"Дата"_s).trimmed()) +
                              u" (строка %1)"_s.arg(s.line);
        // Documents of other kinds are counted as skipped and named by their line, without a look
        // at their values.
        if (s.kind != PaymentOrder) {
            ++report.skipped;
            report.lines << u"%1: пропущен — документ вида «%2» не загружается"_s.arg(
                u"Документ на строке %1"_s.arg(s.line), s.kind);
            continue;
        }
        try {
            // The row is gathered here and inserted after the last check, so a Skip thrown at
            // whatever point leaves nothing of the document in the table.
            QList<data::FieldValue> row;
            QHash<QString, QVariant> stored; // what the row holds, for the checks
            QStringList notes;
            // What export would refuse: a value longer than the format allows for its key, or a
            // character the bank file's code page cannot write (from a UTF-8 file). The field's own
            // size comes after.
            const auto fits = [&](const QString& key, const QString& value) {
                if (const int max = maxLength(key); max > 0 && value.size() > max)
                    throw Skip(u"поле «%1»: значение из %2 длиннее допустимых %3"_s.arg(key)
                                   .arg(counted(value.size(), signsAfterFrom()))
                                   .arg(max));
                if (const QChar c = unencodable(value, CodePage::Windows); !c.isNull())
                    throw Skip(u"поле «%1»: знак «%2» нельзя записать в кодировке %3"_s.arg(
                        key, QString(c), codePageLabel(CodePage::Windows)));
            };
            // Refuses text longer than the field instead of cutting it. Empty values are left out
            // of the insert, and `stored` gets the same entries as `row`, so the checks at the end
            // see what was inserted. The key serves the message, which names the line of the file
            // and not the column.
            const auto set = [&](const QString& field, const QVariant& value, const QString& key) {
                const data::Field& f = fieldNamed(field);
                if (f.type() == data::FieldType::String && value.toString().size() > f.size())
                    throw Skip(u"поле «%1»: значение из %2 не помещается в платежку (не более %3)"_s.arg(key)
                                   .arg(counted(value.toString().size(), signsAfterFrom()))
                                   .arg(f.size()));
                const int type = value.metaType().id();
                const bool empty = isNullValue(value) ||
                                   (type == QMetaType::QString && value.toString().isEmpty()) ||
                                   (type == QMetaType::QDate && !value.toDate().isValid());
                if (!empty) {
                    row.append({&f, value});
                    stored.insert(field, value);
                }
            };
            const auto text = [&](const QString& field, const QString& key) {
                const QString value = s.value(key).trimmed();
                fits(key, value);
                set(field, value, key);
            };

            const QString noText = s.value(u"Номер"_s).trimmed();
            bool ok = false;
            const int no = noText.toInt(&ok);
            if (!ok || no <= 0)
                throw Skip(noText.isEmpty() ? u"не указан номер"_s
                                            : u"номер «%1» — не целое положительное число"_s.arg(noText));
            // The length is checked on the number as it will be exported: "0000123" is read as 123
            // and passes the limit of six characters, while 1234567 does not.
            fits(u"Номер"_s, QString::number(no));
            const QDate date = readDate(s, u"Дата"_s, false);
            if (!date.isValid())
                throw Skip(u"не указана дата"_s);
            const QString sumText = s.value(u"Сумма"_s).trimmed();
            Currency total;
            try {
                // A sum that cannot be read costs this one document: the parser's Error becomes a
                // Skip that carries its message.
                total = Currency::parse(sumText, 2);
            } catch (const Error& e) {
                throw Skip(u"сумма «%1»: %2"_s.arg(sumText, e.message()));
            }
            if (total <= Currency())
                throw Skip(u"сумма «%1» не больше нуля"_s.arg(sumText));

            set(u"No"_s, no, u"Номер"_s);
            set(u"Date"_s, date, u"Дата"_s);
            set(u"Total"_s, total.toVariant(), u"Сумма"_s);
            // Payer and recipient share the steps; the key of the file and the prefix of the
            // column are put together from the side.
            for (const bool payer : {true, false}) {
                const QString key = payer ? u"Плательщик"_s : u"Получатель"_s;
                const QString p = payer ? u"Src"_s : u"Dst"_s;
                // The key is kept along with the value, so that a message names the line the
                // account really came from. The same goes for the name below.
                QString accountKey = key + u"Счет"_s;
                QString account = s.value(accountKey).trimmed();
                if (account.isEmpty()) {
                    accountKey = key + u"РасчСчет"_s;
                    account = s.value(accountKey).trimmed();
                }
                QString nameKey = key + u"1"_s;
                QString name = s.value(nameKey).trimmed();
                if (name.isEmpty()) {
                    nameKey = key;
                    // The fallback line may carry the INN in front of the name, which is stripped
                    // here; the numbered key is taken as it stands.
                    name = nameWithoutInn(s.value(key));
                }
                const QString inn = s.value(key + u"ИНН"_s).trimmed();
                fits(accountKey, account);
                set(p + u"Acc"_s, account, accountKey);
                fits(nameKey, name);
                set(p + u"Name"_s, name, nameKey);
                text(p + u"INN"_s, key + u"ИНН"_s);
                const QString bankName = s.value(key + u"Банк1"_s).trimmed();
                const QString town = s.value(key + u"Банк2"_s).trimmed();
                fits(key + u"Банк1"_s, bankName);
                fits(key + u"Банк2"_s, town);
                QString bank = joinBank(bankName, town);
                // The order holds the bank's name and town in one field: a name of the full length
                // leaves no room for the town, which the bank knows from the BIK anyway.
                if (bank.size() > fieldNamed(p + u"Bank"_s).size() &&
                    bankName.size() <= fieldNamed(p + u"Bank"_s).size()) {
                    // Losing the town is noted but does not stop the import. A bank name that is
                    // too long by itself does not get here, and set() then skips the document.
                    notes << u"%1: место банка «%2» не поместилось в поле банка %3 и не сохранено"_s.arg(
                        title, town, payer ? u"плательщика"_s : u"получателя"_s);
                    bank = bankName;
                }
                set(p + u"Bank"_s, bank, key + u"Банк1"_s);
                text(payer ? u"SrcBIK"_s : u"DstBik"_s, key + u"БИК"_s);
                text(p + u"KorAcc"_s, key + u"Корсчет"_s);
                text(p + u"KPP"_s, key + u"КПП"_s);
                const data::Field& shortField = fieldNamed(p + u"ShortName"_s);
                // A known enterprise lends its ID, short name and code. These copies are cut to
                // the column's width rather than refused, since they come from the directory and
                // not from the file.
                if (const auto party = findParty(raw, inn, account)) {
                    set(p, party->id, key);
                    set(p + u"ShortName"_s, party->shortName.left(shortField.size()), key);
                    set(p + u"Code"_s, party->code.left(fieldNamed(p + u"Code"_s).size()), key);
                } else {
                    // Not in the directory: the box shows the copied short name.
                    set(p + u"ShortName"_s, name.left(shortField.size()).trimmed(), key);
                }
            }
            if (s.has(u"ВидПлатежа"_s)) {
                const QString kind = s.value(u"ВидПлатежа"_s).trimmed();
                // An empty value is looked up too and matches if the directory has a kind with an
                // empty name. An unknown kind leaves the column empty and adds a note.
                if (const auto it = kinds.find(foldCase(kind)); it != kinds.end()) {
                    set(u"PlatKind"_s, it.value(), u"ВидПлатежа"_s);
                    // The kind's name is not a column of PLAT, so it goes into the values for the
                    // checks and not into the row.
                    stored.insert(u"PK_Name"_s, kind);
                } else if (!kind.isEmpty()) {
                    notes << u"%1: вида платежа «%2» нет в справочнике, поле «Вид пл.» оставлено пустым"_s
                                 .arg(title, kind);
                }
            }
            text(u"PlatNazn"_s, u"КодНазПлатежа"_s);
            text(u"OpKind"_s, u"ВидОплаты"_s);
            text(u"PlatOrder"_s, u"Очередность"_s);
            set(u"PlatDate"_s, readDate(s, u"СрокПлатежа"_s, false), u"СрокПлатежа"_s);
            // The limit holds for the purpose as a whole, VAT line included, so it is checked
            // before the text is split between two columns.
            const QString purpose = flattenValue(s.value(u"НазначениеПлатежа"_s)).trimmed();
            fits(u"НазначениеПлатежа"_s, purpose);
            const auto [rem, vat] = splitPurpose(purpose);
            set(u"Rem"_s, rem, u"НазначениеПлатежа"_s);
            set(u"NDSSTR"_s, vat, u"НазначениеПлатежа"_s);
            // Takes the first number followed by a percent sign: "НДС (20%) 205-75" gives 20 and
            // "НДС 18,5%" gives 18.5. "Без НДС" has none, and the rate is left out of the row.
            static const QRegularExpression rate(u"(\\d+(?:[.,]\\d+)?)\\s*%"_s);
            if (const auto m = rate.match(vat); m.hasMatch())
                set(u"NDS"_s, m.captured(1).replace(u',', u'.').toDouble(), u"НазначениеПлатежа"_s);
            text(u"PayerStatus"_s, u"СтатусСоставителя"_s);
            text(u"KBK"_s, u"ПоказательКБК"_s);
            text(u"OKATO"_s, u"ОКАТО"_s);
            text(u"PayBase"_s, u"ПоказательОснования"_s);
            text(u"TaxPeriod"_s, u"ПоказательПериода"_s);
            text(u"DocNo"_s, u"ПоказательНомера"_s);
            set(u"DocDate"_s, readDate(s, u"ПоказательДаты"_s, true), u"ПоказательДаты"_s);
            text(u"PayType"_s, u"ПоказательТипа"_s);
            // «0» is the format's "no UIN"; the order keeps none, and prints and sends «0» again.
            if (const QString uin = s.value(u"Код"_s).trimmed(); uin != u"0"_s)
                text(u"UIN"_s, u"Код"_s);

            // Must choose the account the same way as the payer's pass above, or the duplicate
            // check would compare a value other than the stored one.
            const QString srcAcc = s.value(u"ПлательщикСчет"_s).trimmed().isEmpty()
                                       ? s.value(u"ПлательщикРасчСчет"_s).trimmed()
                                       : s.value(u"ПлательщикСчет"_s).trimmed();
            if (alreadyStored(raw, no, date, srcAcc, total))
                throw Skip(
                    u"такая платежка уже есть в базе данных (тот же номер, дата, счет плательщика и сумма)"_s);
            writer.insert(row);
            ++report.imported;
            report.lines << title + u": загружена"_s;
            // Notes are handed over only once the order is in; those of a skipped document are
            // dropped with it.
            report.notes << notes;
            // The checks the export runs, so that what it would warn about is known now.
            const data::OrderView view =
                data::OrderView::fromValues([&stored](const QString& f) { return stored.value(f); });
            // Findings become warnings only: the order is already inserted and stays.
            for (const Finding& f : checkOrder(view))
                report.warnings << title + u": "_s + f.message;
        } catch (const Skip& skip) {
            ++report.skipped;
            report.lines << title + u": пропущена — "_s + skip.reason;
        }
    }
    // Reached when the loop has gone through all documents, even if some or all of them were
    // skipped.
    tx.commit();
    return report;
}

} // namespace kestrel::exchange
