#include "exchange/OrderExchange.h"

#include "data/BadValue.h"
#include "data/Currency.h"
#include "data/Database.h"
#include "data/Field.h"
#include "data/Format.h"
#include "data/SqlWriter.h"
#include "data/Statement.h"
#include "data/TextFile.h"

#include <QRegularExpression>
#include <optional>

namespace kestrel::exchange {

namespace {

const QString PaymentOrder = u"Платежное поручение"_qs;
const QString DateFormat = u"dd.MM.yyyy"_qs;

const data::TableDef& platDef()
{
    return *data::findTable(u"PLAT"_qs);
}

QString dateText(const QDate& d)
{
    return d.isValid() ? d.toString(DateFormat) : QString();
}

// The bank's name and its town, as the form's field 10 / 13 holds both in one line.
std::pair<QString, QString> splitBank(const QString& bank)
{
    static const QRegularExpression town(u"^(.*\\S)\\s+((?:г|пгт|п|с|ст|рп|дп)\\.\\s*\\S.*)$"_qs);
    const auto m = town.match(bank.trimmed());
    if (!m.hasMatch())
        return {bank.trimmed(), QString()};
    return {m.captured(1), m.captured(2)};
}

QString joinBank(const QString& name, const QString& town)
{
    return town.trimmed().isEmpty() ? name.trimmed() : name.trimmed() + u' ' + town.trimmed();
}

QString purposeOf(const StoredOrder& o)
{
    const QString rem = flattenValue(o.text(u"Rem"_qs)).trimmed();
    const QString vat = flattenValue(o.text(u"NDSSTR"_qs)).trimmed();
    if (vat.isEmpty())
        return rem;
    return rem.isEmpty() ? vat : rem + u' ' + vat;
}

// The purpose text and the VAT line at its end ("В т.ч. НДС (20%) 205-75", "Без НДС", "НДС 18%").
std::pair<QString, QString> splitPurpose(const QString& purpose)
{
    static const QStringList leads{u"в т.ч. "_qs, u"в т. ч. "_qs, u"в том числе "_qs, u"без "_qs,
                                   u"включая "_qs};
    qsizetype at = purpose.lastIndexOf(u"НДС"_qs);
    while (at >= 0) {
        qsizetype start = at;
        const QString before = purpose.left(at).toLower();
        for (const QString& lead : leads)
            if (before.endsWith(lead)) {
                start = at - lead.size();
                break;
            }
        if (start == 0 || purpose[start - 1].isSpace())
            return {purpose.left(start).trimmed(), purpose.mid(start).trimmed()};
        at = at == 0 ? -1 : purpose.lastIndexOf(u"НДС"_qs, at - 1);
    }
    return {purpose, QString()};
}

bool isIncomeCode(const QString& code)
{
    return code.size() == 1 && code[0] >= u'1' && code[0] <= u'5';
}

bool isBudget(const StoredOrder& o)
{
    for (const char16_t* f :
         {u"PayerStatus", u"KBK", u"OKATO", u"PayBase", u"TaxPeriod", u"DocNo", u"PayType"})
        if (!o.text(QString::fromUtf16(f)).isEmpty())
            return true;
    return o.date(u"DocDate"_qs).isValid();
}

// The longest value the format (the form's fields) allows for a key; 0: no limit of its own.
int maxLength(const QString& key)
{
    static const QHash<QString, int> limits{
        {u"Номер"_qs, 6},
        {u"Плательщик"_qs, 160},
        {u"Плательщик1"_qs, 160},
        {u"Получатель"_qs, 160},
        {u"Получатель1"_qs, 160},
        {u"ПлательщикИНН"_qs, 12},
        {u"ПолучательИНН"_qs, 12},
        {u"ПлательщикКПП"_qs, 9},
        {u"ПолучательКПП"_qs, 9},
        {u"ПлательщикБИК"_qs, 9},
        {u"ПолучательБИК"_qs, 9},
        {u"ПлательщикСчет"_qs, 20},
        {u"ПлательщикРасчСчет"_qs, 20},
        {u"ПлательщикКорсчет"_qs, 20},
        {u"ПолучательСчет"_qs, 20},
        {u"ПолучательРасчСчет"_qs, 20},
        {u"ПолучательКорсчет"_qs, 20},
        {u"ПлательщикБанк1"_qs, 160},
        {u"ПолучательБанк1"_qs, 160},
        {u"ПлательщикБанк2"_qs, 30},
        {u"ПолучательБанк2"_qs, 30},
        {u"ВидОплаты"_qs, 2},
        {u"КодНазПлатежа"_qs, 1},
        {u"Код"_qs, 25},
        {u"НазначениеПлатежа"_qs, 210},
        {u"СтатусСоставителя"_qs, 2},
        {u"ПоказательКБК"_qs, 20},
        {u"ОКАТО"_qs, 11},
        {u"ПоказательОснования"_qs, 2},
        {u"ПоказательПериода"_qs, 10},
        {u"ПоказательНомера"_qs, 15},
        {u"ПоказательТипа"_qs, 2},
        {u"Очередность"_qs, 1},
    };
    return limits.value(key, 0);
}

QString orderTitle(const QString& number, const QString& date)
{
    return date.isEmpty() ? u"Платежка № %1"_qs.arg(number) : u"Платежка № %1 от %2"_qs.arg(number, date);
}

QString codePageLabel(CodePage page)
{
    return page == CodePage::Dos ? u"DOS (866)"_qs : u"Windows (1251)"_qs;
}

} // namespace

QString StoredOrder::text(const QString& field) const
{
    const QVariant v = values.value(field);
    if (isNullValue(v) || data::isBadValue(v))
        return {};
    return v.toString();
}

QDate StoredOrder::date(const QString& field) const
{
    const QVariant v = values.value(field);
    return v.metaType().id() == QMetaType::QDate ? v.toDate() : QDate();
}

int StoredOrder::number() const
{
    return values.value(u"No"_qs).toInt();
}

namespace {

void select(data::Database& db, const QString& where, const QList<QVariant>& binds, const QString& order,
            const std::function<void(const StoredOrder&)>& each)
{
    const data::TableDef& def = platDef();
    QStringList columns;
    for (const auto& f : def.fields)
        columns << u"p."_qs + data::quoteIdentifier(f.name);
    data::Statement st(data::rawHandle(db.sql()),
                       u"SELECT %1, k.\"PK_Name\" FROM \"PLAT\" p LEFT JOIN \"PlatKind\" k ON k.\"PK_ID\" = "
                       u"p.\"PlatKind\" WHERE %2 ORDER BY %3"_qs.arg(columns.join(u", "_qs), where, order),
                       u"Чтение таблицы PLAT"_qs);
    st.bind(binds);
    while (st.step()) {
        StoredOrder o;
        for (qsizetype i = 0; i < def.fields.size(); ++i) {
            const QVariant v = st.column(int(i), def.fields[i].type);
            if (data::isBadValue(v))
                throw DatabaseError(u"Таблица PLAT, запись ID=%1, поле %2: %3"_qs.arg(
                    st.column(0, data::FieldType::Integer).toString(), def.fields[i].name,
                    v.value<data::BadValue>().reason));
            o.values.insert(def.fields[i].name, v);
        }
        o.kindName = st.column(int(def.fields.size()), data::FieldType::String).toString();
        each(o);
    }
    st.reset();
}

QList<StoredOrder> select(data::Database& db, const QString& where, const QList<QVariant>& binds,
                          const QString& order)
{
    QList<StoredOrder> out;
    select(db, where, binds, order, [&out](const StoredOrder& o) { out.append(o); });
    return out;
}

} // namespace

QList<StoredOrder> readOrders(data::Database& db, const QList<int>& ids)
{
    QList<StoredOrder> out;
    for (int id : ids) {
        const QList<StoredOrder> one = select(db, u"p.\"ID\" = ?"_qs, {id}, u"p.\"ID\""_qs);
        if (one.isEmpty())
            throw Error(u"Платежки с ID=%1 нет в базе данных"_qs.arg(id));
        out << one;
    }
    return out;
}

QList<StoredOrder> readOrdersBetween(data::Database& db, QDate from, QDate to)
{
    return select(db, u"p.\"Date\" BETWEEN ? AND ?"_qs,
                  {from.toString(u"yyyy-MM-dd"_qs), to.toString(u"yyyy-MM-dd"_qs)},
                  u"p.\"Date\", p.\"No\", p.\"ID\""_qs);
}

void forEachOrder(data::Database& db, const std::function<void(const StoredOrder&)>& each)
{
    select(db, u"1"_qs, {}, u"p.\"ID\""_qs, each);
}

OrderRequisites requisitesOf(const StoredOrder& o)
{
    OrderRequisites r;
    const QVariant total = o.values.value(u"Total"_qs);
    r.total = total.metaType() == QMetaType::fromType<Currency>() ? total.value<Currency>() : Currency();
    r.priority = o.text(u"PlatOrder"_qs).trimmed();
    r.purpose = purposeOf(o);
    r.payer = {o.text(u"SrcINN"_qs), o.text(u"SrcKPP"_qs), o.text(u"SrcBIK"_qs), o.text(u"SrcAcc"_qs),
               o.text(u"SrcKorAcc"_qs)};
    r.recipient = {o.text(u"DstINN"_qs), o.text(u"DstKPP"_qs), o.text(u"DstBik"_qs), o.text(u"DstAcc"_qs),
                   o.text(u"DstKorAcc"_qs)};
    r.status = o.text(u"PayerStatus"_qs);
    r.kbk = o.text(u"KBK"_qs);
    r.oktmo = o.text(u"OKATO"_qs);
    r.base = o.text(u"PayBase"_qs);
    r.period = o.text(u"TaxPeriod"_qs);
    r.docNo = o.text(u"DocNo"_qs);
    r.payType = o.text(u"PayType"_qs);
    r.docDate = o.date(u"DocDate"_qs);
    return r;
}

ExportError::ExportError(QStringList problems)
    : Error(u"Файл обмена с банком не записан:\n"_qs + problems.join(u'\n')), m_problems(std::move(problems))
{
}

ExchangeSection orderSection(const StoredOrder& o)
{
    ExchangeSection s;
    s.kind = PaymentOrder;
    KeyValues& v = s.values;
    const auto put = [&v](const QString& key, const QString& value) { v.append({key, flattenValue(value)}); };
    const QVariant total = o.values.value(u"Total"_qs);
    const bool hasTotal = total.metaType() == QMetaType::fromType<Currency>();

    put(u"Номер"_qs, o.values.value(u"No"_qs).isNull() ? QString() : QString::number(o.number()));
    put(u"Дата"_qs, dateText(o.date(u"Date"_qs)));
    put(u"Сумма"_qs, hasTotal ? total.value<Currency>().toString(2, u'.') : QString());
    for (const bool payer : {true, false}) {
        const QString key = payer ? u"Плательщик"_qs : u"Получатель"_qs;
        const QString p = payer ? u"Src"_qs : u"Dst"_qs;
        const auto [bank, town] = splitBank(o.text(p + u"Bank"_qs));
        put(key + u"Счет"_qs, o.text(p + u"Acc"_qs));
        put(key, o.text(p + u"Name"_qs));
        put(key + u"ИНН"_qs, o.text(p + u"INN"_qs));
        put(key + u"1"_qs, o.text(p + u"Name"_qs));
        put(key + u"РасчСчет"_qs, o.text(p + u"Acc"_qs));
        put(key + u"Банк1"_qs, bank);
        put(key + u"Банк2"_qs, town);
        put(key + u"БИК"_qs, o.text(payer ? u"SrcBIK"_qs : u"DstBik"_qs));
        put(key + u"Корсчет"_qs, o.text(p + u"KorAcc"_qs));
    }
    put(u"ВидПлатежа"_qs, o.kindName);
    if (isIncomeCode(o.text(u"PlatNazn"_qs)))
        put(u"КодНазПлатежа"_qs, o.text(u"PlatNazn"_qs));
    put(u"ВидОплаты"_qs, o.text(u"OpKind"_qs));
    put(u"Код"_qs, u"0"_qs); // the order has no field for a UIN: «0» says there is none
    put(u"НазначениеПлатежа"_qs, purposeOf(o));
    const bool budget = isBudget(o);
    if (budget)
        put(u"СтатусСоставителя"_qs, o.text(u"PayerStatus"_qs));
    put(u"ПлательщикКПП"_qs, o.text(u"SrcKPP"_qs));
    put(u"ПолучательКПП"_qs, o.text(u"DstKPP"_qs));
    if (budget) {
        put(u"ПоказательКБК"_qs, o.text(u"KBK"_qs));
        put(u"ОКАТО"_qs, o.text(u"OKATO"_qs));
        put(u"ПоказательОснования"_qs, o.text(u"PayBase"_qs));
        put(u"ПоказательПериода"_qs, o.text(u"TaxPeriod"_qs));
        put(u"ПоказательНомера"_qs, o.text(u"DocNo"_qs));
        const QDate docDate = o.date(u"DocDate"_qs);
        put(u"ПоказательДаты"_qs, docDate.isValid() ? dateText(docDate) : u"0"_qs);
        put(u"ПоказательТипа"_qs, o.text(u"PayType"_qs));
    }
    put(u"Очередность"_qs, o.text(u"PlatOrder"_qs).trimmed());
    if (o.date(u"PlatDate"_qs).isValid())
        put(u"СрокПлатежа"_qs, dateText(o.date(u"PlatDate"_qs)));
    return s;
}

QByteArray exportOrders(const QList<StoredOrder>& orders, const ExportOptions& options)
{
    if (orders.isEmpty())
        throw ExportError({u"нет платежек для выгрузки"_qs});
    ExchangeFile file;
    file.codePage = options.codePage;
    QDate first, last;
    QStringList accounts;
    QStringList problems;
    for (const StoredOrder& o : orders) {
        const QDate d = o.date(u"Date"_qs);
        if (d.isValid()) {
            first = first.isValid() ? std::min(first, d) : d;
            last = last.isValid() ? std::max(last, d) : d;
        }
        const QString acc = o.text(u"SrcAcc"_qs);
        if (!acc.isEmpty() && !accounts.contains(acc))
            accounts << acc;
        const ExchangeSection s = orderSection(o);
        const QString title = orderTitle(s.value(u"Номер"_qs), s.value(u"Дата"_qs));
        for (const auto& [key, value] : s.values) {
            if (const QChar c = unencodable(value, options.codePage); !c.isNull())
                problems << u"%1, поле «%2»: знак «%3» нельзя записать в кодировке %4"_qs.arg(
                    title, key, QString(c), codePageLabel(options.codePage));
            if (const int max = maxLength(key); max > 0 && value.size() > max)
                problems << u"%1, поле «%2»: значение длиннее %3 знаков (%4)"_qs.arg(title, key)
                                .arg(max)
                                .arg(value.size());
        }
        if (s.value(u"Дата"_qs).isEmpty())
            problems << u"%1: не указана дата"_qs.arg(title);
        if (s.value(u"Сумма"_qs).isEmpty())
            problems << u"%1: не указана сумма"_qs.arg(title);
        file.documents.append(s);
    }
    if (!problems.isEmpty())
        throw ExportError(problems);
    const QDateTime created = options.created.isValid() ? options.created : QDateTime::currentDateTime();
    file.header = {{u"ВерсияФормата"_qs, u"1.03"_qs},
                   {u"Кодировка"_qs, options.codePage == CodePage::Dos ? u"DOS"_qs : u"Windows"_qs},
                   {u"Отправитель"_qs, u"Kestrel"_qs},
                   {u"Получатель"_qs, QString()},
                   {u"ДатаСоздания"_qs, dateText(created.date())},
                   {u"ВремяСоздания"_qs, created.time().toString(u"HH:mm:ss"_qs)},
                   {u"ДатаНачала"_qs, dateText(options.from.isValid() ? options.from : first)},
                   {u"ДатаКонца"_qs, dateText(options.to.isValid() ? options.to : last)}};
    for (const QString& a : accounts)
        file.header.append({u"РасчСчет"_qs, a});
    file.header.append({u"Документ"_qs, PaymentOrder});
    return encodeExchange(file);
}

void exportOrdersToFile(const QList<StoredOrder>& orders, const ExportOptions& options, const QString& path)
{
    writeFileBytes(path, exportOrders(orders, options));
}

namespace {

// An enterprise of the directory with an account.
struct Party
{
    int id = 0;
    QString shortName, code;
};

std::optional<Party> findParty(sqlite3* db, const QString& inn, const QString& account)
{
    if (inn.isEmpty() || account.isEmpty())
        return std::nullopt;
    data::Statement st(
        db,
        u"SELECT e.\"ID\", e.\"ShortName\", e.\"Code\" FROM \"Enterprise\" e JOIN \"Account\" a "
        u"ON a.\"Enterprise\" = e.\"ID\" WHERE e.\"INN\" = ? AND a.\"No\" = ? ORDER BY e.\"ID\" LIMIT 1"_qs,
        u"Чтение таблицы Enterprise"_qs);
    st.bind({inn, account});
    std::optional<Party> out;
    if (st.step())
        out = Party{int(st.columnInt(0)), st.column(1, data::FieldType::String).toString(),
                    st.column(2, data::FieldType::String).toString()};
    st.reset();
    return out;
}

bool alreadyStored(sqlite3* db, int no, const QDate& date, const QString& account, Currency total)
{
    data::Statement st(
        db,
        u"SELECT 1 FROM \"PLAT\" WHERE \"No\" = ? AND \"Date\" = ? AND coalesce(\"SrcAcc\", '') = ? "
        u"AND \"Total\" = ? LIMIT 1"_qs,
        u"Чтение таблицы PLAT"_qs);
    st.bind({no, date.toString(u"yyyy-MM-dd"_qs), account, qlonglong(total.raw())});
    const bool found = st.step();
    st.reset();
    return found;
}

// The payment kinds by their folded names; the first of a name wins.
QHash<QString, int> paymentKinds(sqlite3* db)
{
    data::Statement st(db, u"SELECT \"PK_ID\", \"PK_Name\" FROM \"PlatKind\" ORDER BY rowid"_qs,
                       u"Чтение таблицы PlatKind"_qs);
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
    static const QRegularExpression prefix(u"^ИНН\\s+[0-9]+(\\\\[0-9A-Z]*)?\\s+"_qs);
    return QString(text).remove(prefix).trimmed();
}

class Skip : public std::exception
{
public:
    explicit Skip(QString why) : reason(std::move(why)) {}
    QString reason;
};

QDate readDate(const ExchangeSection& s, const QString& key, bool zeroIsNone)
{
    const QString t = s.value(key).trimmed();
    if (t.isEmpty() || (zeroIsNone && t == u"0"))
        return {};
    const QDate d = QDate::fromString(t, DateFormat);
    if (!d.isValid())
        throw Skip(u"поле «%1»: «%2» — неверная дата (нужна ДД.ММ.ГГГГ)"_qs.arg(key, t));
    return d;
}

} // namespace

ImportReport importOrders(data::Database& db, const QByteArray& bytes)
{
    const ExchangeFile file = parseExchange(bytes);
    db.requireWritable();
    const data::TableDef& def = platDef();
    std::vector<data::Field> fields;
    fields.reserve(def.fields.size());
    for (qsizetype i = 0; i < def.fields.size(); ++i)
        fields.emplace_back(nullptr, int(i), def.fields[i]);
    const auto fieldNamed = [&](const QString& name) -> const data::Field& {
        for (const auto& f : fields)
            if (f.fieldName() == name)
                return f;
        throw Error(u"нет поля PLAT."_qs + name);
    };

    ImportReport report;
    data::Transaction tx(db.sql());
    sqlite3* raw = data::rawHandle(db.sql());
    const QHash<QString, int> kinds = paymentKinds(raw);
    data::SqlWriter writer(raw, u"PLAT"_qs);
    for (const ExchangeSection& s : file.documents) {
        const QString title = orderTitle(s.value(u"Номер"_qs).trimmed(), s.value(u"Дата"_qs).trimmed()) +
                              u" (строка %1)"_qs.arg(s.line);
        if (s.kind != PaymentOrder) {
            report.lines << u"%1: пропущен — документ вида «%2» не загружается"_qs.arg(
                u"Документ на строке %1"_qs.arg(s.line), s.kind);
            continue;
        }
        try {
            QList<data::FieldValue> row;
            const auto set = [&](const QString& field, const QVariant& value, const QString& key) {
                const data::Field& f = fieldNamed(field);
                if (f.type() == data::FieldType::String && value.toString().size() > f.size())
                    throw Skip(
                        u"поле «%1»: значение из %2 знаков не помещается в платежку (не более %3)"_qs.arg(key)
                            .arg(value.toString().size())
                            .arg(f.size()));
                const int type = value.metaType().id();
                const bool empty = isNullValue(value) ||
                                   (type == QMetaType::QString && value.toString().isEmpty()) ||
                                   (type == QMetaType::QDate && !value.toDate().isValid());
                if (!empty)
                    row.append({&f, value});
            };
            const auto text = [&](const QString& field, const QString& key) {
                set(field, s.value(key).trimmed(), key);
            };

            const QString noText = s.value(u"Номер"_qs).trimmed();
            bool ok = false;
            const int no = noText.toInt(&ok);
            if (!ok || no <= 0)
                throw Skip(noText.isEmpty() ? u"не указан номер"_qs
                                            : u"номер «%1» — не целое положительное число"_qs.arg(noText));
            const QDate date = readDate(s, u"Дата"_qs, false);
            if (!date.isValid())
                throw Skip(u"не указана дата"_qs);
            const QString sumText = s.value(u"Сумма"_qs).trimmed();
            Currency total;
            try {
                total = Currency::parse(sumText, 2);
            } catch (const Error& e) {
                throw Skip(u"сумма «%1»: %2"_qs.arg(sumText, e.message()));
            }
            if (total <= Currency())
                throw Skip(u"сумма «%1» не больше нуля"_qs.arg(sumText));

            set(u"No"_qs, no, u"Номер"_qs);
            set(u"Date"_qs, date, u"Дата"_qs);
            set(u"Total"_qs, total.toVariant(), u"Сумма"_qs);
            for (const bool payer : {true, false}) {
                const QString key = payer ? u"Плательщик"_qs : u"Получатель"_qs;
                const QString p = payer ? u"Src"_qs : u"Dst"_qs;
                QString account = s.value(key + u"Счет"_qs).trimmed();
                if (account.isEmpty())
                    account = s.value(key + u"РасчСчет"_qs).trimmed();
                QString name = s.value(key + u"1"_qs).trimmed();
                if (name.isEmpty())
                    name = nameWithoutInn(s.value(key));
                const QString inn = s.value(key + u"ИНН"_qs).trimmed();
                set(p + u"Acc"_qs, account, key + u"Счет"_qs);
                set(p + u"Name"_qs, name, key + u"1"_qs);
                text(p + u"INN"_qs, key + u"ИНН"_qs);
                set(p + u"Bank"_qs, joinBank(s.value(key + u"Банк1"_qs), s.value(key + u"Банк2"_qs)),
                    key + u"Банк1"_qs);
                text(payer ? u"SrcBIK"_qs : u"DstBik"_qs, key + u"БИК"_qs);
                text(p + u"KorAcc"_qs, key + u"Корсчет"_qs);
                text(p + u"KPP"_qs, key + u"КПП"_qs);
                const data::Field& shortField = fieldNamed(p + u"ShortName"_qs);
                if (const auto party = findParty(raw, inn, account)) {
                    set(p, party->id, key);
                    set(p + u"ShortName"_qs, party->shortName.left(shortField.size()), key);
                    set(p + u"Code"_qs, party->code.left(fieldNamed(p + u"Code"_qs).size()), key);
                } else {
                    // Not in the directory: the box shows the copied short name.
                    set(p + u"ShortName"_qs, name.left(shortField.size()), key);
                }
            }
            if (s.has(u"ВидПлатежа"_qs)) {
                const QString kind = s.value(u"ВидПлатежа"_qs).trimmed();
                if (const auto it = kinds.find(foldCase(kind)); it != kinds.end())
                    set(u"PlatKind"_qs, it.value(), u"ВидПлатежа"_qs);
                else if (!kind.isEmpty())
                    report.notes
                        << u"%1: вида платежа «%2» нет в справочнике, поле «Вид пл.» оставлено пустым"_qs.arg(
                               title, kind);
            }
            text(u"PlatNazn"_qs, u"КодНазПлатежа"_qs);
            text(u"OpKind"_qs, u"ВидОплаты"_qs);
            text(u"PlatOrder"_qs, u"Очередность"_qs);
            set(u"PlatDate"_qs, readDate(s, u"СрокПлатежа"_qs, false), u"СрокПлатежа"_qs);
            const auto [rem, vat] = splitPurpose(s.value(u"НазначениеПлатежа"_qs).trimmed());
            set(u"Rem"_qs, rem, u"НазначениеПлатежа"_qs);
            set(u"NDSSTR"_qs, vat, u"НазначениеПлатежа"_qs);
            static const QRegularExpression rate(u"(\\d+(?:[.,]\\d+)?)\\s*%"_qs);
            if (const auto m = rate.match(vat); m.hasMatch())
                set(u"NDS"_qs, m.captured(1).replace(u',', u'.').toDouble(), u"НазначениеПлатежа"_qs);
            text(u"PayerStatus"_qs, u"СтатусСоставителя"_qs);
            text(u"KBK"_qs, u"ПоказательКБК"_qs);
            text(u"OKATO"_qs, u"ОКАТО"_qs);
            text(u"PayBase"_qs, u"ПоказательОснования"_qs);
            text(u"TaxPeriod"_qs, u"ПоказательПериода"_qs);
            text(u"DocNo"_qs, u"ПоказательНомера"_qs);
            set(u"DocDate"_qs, readDate(s, u"ПоказательДаты"_qs, true), u"ПоказательДаты"_qs);
            text(u"PayType"_qs, u"ПоказательТипа"_qs);

            const QString srcAcc = s.value(u"ПлательщикСчет"_qs).trimmed().isEmpty()
                                       ? s.value(u"ПлательщикРасчСчет"_qs).trimmed()
                                       : s.value(u"ПлательщикСчет"_qs).trimmed();
            if (alreadyStored(raw, no, date, srcAcc, total))
                throw Skip(
                    u"такая платежка уже есть в базе данных (тот же номер, дата, счет плательщика и сумма)"_qs);
            const QString uin = s.value(u"Код"_qs).trimmed();
            if (!uin.isEmpty() && uin != u"0")
                report.notes << u"%1: УИН «%2» не сохранен — в платежке нет поля для него"_qs.arg(title, uin);
            writer.insert(row);
            ++report.imported;
            report.lines << title + u": загружена"_qs;
        } catch (const Skip& skip) {
            report.lines << title + u": пропущена — "_qs + skip.reason;
        }
    }
    tx.commit();
    return report;
}

} // namespace kestrel::exchange
