#include "editor/core/OrderEditor.h"

#include "automation/script/ScriptHost.h"
#include "data/Clock.h"
#include "data/Currency.h"
#include "data/Database.h"
#include "data/Error.h"
#include "data/Format.h"
#include "data/OrderView.h"
#include "data/Questions.h"
#include "editor/core/FloatFormat.h"
#include "editor/core/PlatUtils.h"
#include "settings/Settings.h"
#include "words/Dig2Str.h"

#include <QRegularExpression>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

// Closes a query on every way out; a failing close does not hide what made the way out.
struct QueryCloser
{
    data::Query& q;
    ~QueryCloser()
    {
        try {
            q.close();
        } catch (...) {
        }
    }
};

// The fields of one side of the order.
struct Side
{
    const char* client; // "Src" or "Dst"
    QString prefix;
    QString role; // "плательщик" or "получатель"
    const char* account;
};

Side side(bool payer)
{
    if (payer)
        return {"Src", u"Src"_s, u"плательщик"_s, "SrcAcc"};
    return {"Dst", u"Dst"_s, u"получатель"_s, "DstAcc"};
}

} // namespace

OrderEditor::OrderEditor(Settings& settings, Questions& questions)
    : Plat(u"PLAT.DB"_s), Plat2(u"PLAT.DB"_s), PlatKindTab(u"PlatKind.db"_s), SrcAccTab(u"Account.DB"_s),
      DstAccTab(u"Account.DB"_s), m_settings(settings), m_questions(questions)
{
    Plat.afterInsert = [this](data::DataSet&) { PlatAfterInsert(); };
    // A blank typed or pasted around a requisite is not stored with it.
    Plat.beforePost = [](data::DataSet& ds) { data::trimOrderTexts(ds); };
    Plat.afterPost = [this](data::DataSet&) { PlatAfterPost(); };
    Plat.afterCancel = [this](data::DataSet&) { PlatAfterCancel(); };
    Plat.beforeEdit = [this](data::DataSet&) { m_numberRule = NumberRule::None; };
    Plat.whileStoring = [this](data::Row& row) { renumberWhileStoring(row); };
    // An enterprise whose bank is not filled in yet still gives its own details.
    ClientsQry.setSql(QStringList{u"SELECT *"_s,
                                  u"FROM Enterprise LEFT JOIN BANK ON ( Enterprise.Bank=BANK.ID )"_s,
                                  u"WHERE (Enterprise.ID=:Client)"_s});
    SrcAccTab.setIndexName(u"indEnterprise"_s);
    // The accounts follow the order's own enterprise, also one that its side's list does not hold.
    SrcAccTab.setMasterSource(&Plat, u"Src"_s);
    DstAccTab.setIndexName(u"indEnterprise"_s);
    DstAccTab.setMasterSource(&Plat, u"Dst"_s);
}

OrderEditor::~OrderEditor() = default;

void OrderEditor::open()
{
    for (data::Table* t : {&PlatKindTab, &SrcAccTab, &DstAccTab, &Plat2, &Plat})
        t->open();
}

bool OrderEditor::readOnly() const
{
    return data::Database::byName(Plat.databaseName()).readOnly();
}

data::Field& OrderEditor::field(const char* name) const
{
    return Plat.fieldByName(QString::fromLatin1(name));
}

void OrderEditor::ensureEditing()
{
    if (!Plat.inEditState())
        Plat.edit();
}

// ---------------------------------------------------------------- the order's lifecycle

void OrderEditor::show()
{
    // A database that can only be read shows its last order instead of a new one.
    if (readOnly())
        Plat.last();
    else
        Plat.append();
    m_settings.setAliasLab(data::Database::byName(Plat.databaseName()).path());
}

void OrderEditor::PlatAfterInsert()
{
    m_lastEditCancelled = false;
    // A number that cannot follow the last one is reported; the order still gets its other defaults.
    try {
        setDefaultNumber();
    } catch (const std::exception& e) {
        m_questions.showError(e);
    }
    setDefaultDate();
    setDefaultPayer();
    setDefaultPlatKind();
    setDefaultOpKind();
    setDefaultPlatDate();
    setDefaultPlatOrder();
}

void OrderEditor::setDefaultNumber()
{
    m_numberRule = NumberRule::None;
    m_proposedNo = defaultNo();
    field("No").setValue(m_proposedNo);
    m_numberRule = NumberRule::Last;
}

void OrderEditor::setDefaultDate()
{
    field("Date").setValue(today());
}

void OrderEditor::setDefaultPayer()
{
    const QString name = m_settings.defLab();
    if (!name.isEmpty() && checkDefaultPayer)
        checkDefaultPayer(name);
}

void OrderEditor::setDefaultPlatKind()
{
    PlatKindTab.first();
    field("PlatKind")
        .setValue(PlatKindTab.isEmpty() ? QVariant() : PlatKindTab.fieldByName(u"PK_ID"_s).value());
}

void OrderEditor::setDefaultOpKind()
{
    field("OpKind").setAsString(m_settings.defOpKind());
}

void OrderEditor::setDefaultPlatDate()
{
    field("PlatDate").setValue(field("Date").asDate().addDays(m_settings.defPlatDate()));
}

void OrderEditor::setDefaultPlatOrder()
{
    field("PlatOrder").setAsString(m_settings.defPlatOrder());
}

void OrderEditor::PlatAfterPost()
{
    m_lastEditCancelled = false;
    m_numberRule = NumberRule::None;
    // Told only now: a box shown inside the write would hold every other user's write meanwhile.
    if (!m_renumbered.isEmpty())
        m_questions.inform(std::exchange(m_renumbered, QString()));
}

void OrderEditor::PlatAfterCancel()
{
    m_lastEditCancelled = true;
    m_numberRule = NumberRule::None;
}

QString OrderEditor::conflictQuestion()
{
    return u"Эту платежку изменил другой пользователь, пока вы ее редактировали, поэтому ваши изменения "
           u"не записаны.\nЗагрузить платежку заново? Ваши изменения будут потеряны. Ответ «Нет» оставит "
           u"их на экране."_s;
}

bool OrderEditor::store()
{
    try {
        Plat.post();
        return true;
    } catch (const ConflictError&) {
        m_renumbered.clear();
        if (m_questions.ask(conflictQuestion(), Questions::Yes | Questions::No, Questions::Yes) ==
            Questions::Yes) {
            Plat.cancel();
            Plat.refresh();
        }
        return false;
    } catch (...) {
        m_renumbered.clear();
        throw;
    }
}

void OrderEditor::newOrder()
{
    // The shown order is settled first: stored when modified (a new order always is), dropped
    // otherwise.
    if (Plat.inEditState() && Plat.modified() && !store())
        return;
    Plat.append();
}

void OrderEditor::post()
{
    if (Plat.inEditState())
        store();
}

void OrderEditor::deleteOrder()
{
    if (m_questions.ask(u"Вы действительно хотите удалить эту платежку ?"_s,
                        Questions::Yes | Questions::No) == Questions::Yes)
        Plat.deleteRecord();
}

bool OrderEditor::PromptedPost()
{
    if (!Plat.inEditState())
        return true;
    switch (m_questions.ask(u"Платежка была изменена. Сохранить изменения"_s,
                            Questions::Yes | Questions::No | Questions::Cancel)) {
    case Questions::Yes:
        return store();
    case Questions::No:
        Plat.cancel();
        return true;
    default:
        return false;
    }
}

void OrderEditor::first()
{
    if (PromptedPost())
        Plat.first();
}

void OrderEditor::prior()
{
    const bool wasNew = Plat.state() == data::DataSetState::Insert;
    if (!PromptedPost())
        return;
    // Dropping a new order already leaves the cursor on the order before it.
    if (wasNew && m_lastEditCancelled)
        return;
    Plat.prior();
}

void OrderEditor::next()
{
    if (PromptedPost())
        Plat.next();
}

void OrderEditor::last()
{
    if (PromptedPost())
        Plat.last();
}

bool OrderEditor::closeQuery()
{
    if (!Plat.inEditState())
        return true;
    switch (m_questions.ask(u"Текущая платежка не сохранена. Хотите ли вы сохранить платежку перед выходом"_s,
                            Questions::Yes | Questions::No | Questions::Cancel)) {
    case Questions::Yes:
        return store();
    case Questions::No:
        return true;
    default:
        return false;
    }
}

QString OrderEditor::IDList()
{
    // Another user's change in between fails the print with the storage's message: nothing is
    // printed, and the order stays on screen.
    if (Plat.inEditState())
        Plat.post();
    return QString::number(field("ID").asInteger());
}

// ---------------------------------------------------------------- numbering

QVariant OrderEditor::defaultNo()
{
    Plat2.last();
    if (Plat2.isEmpty())
        return {};
    return variantAdd(Plat2.fieldByName(u"No"_s).value(), QVariant(1));
}

int OrderEditor::calcNewNo()
{
    const int payer = field("Src").asInteger();
    if (payer == 0)
        throw Error(u"Плательщик не задан"_s);
    return nextPayerNo(payer);
}

namespace {

// The payer's next number after `last`; the largest number has none.
int numberAfter(int last)
{
    if (last == std::numeric_limits<int>::max())
        throw IntegerOverflowError();
    return last + 1;
}

} // namespace

int OrderEditor::nextPayerNo(int payer)
{
    NewNoQ.close();
    NewNoQ.setSql(u"SELECT * FROM Plat WHERE Src="_s + QString::number(payer));
    NewNoQ.open();
    const QueryCloser closer{NewNoQ};
    NewNoQ.last();
    return numberAfter(NewNoQ.fieldByName(u"No"_s).asInteger());
}

void OrderEditor::newNo()
{
    if (!Plat.inEditState())
        return;
    const int no = calcNewNo();
    field("No").setValue(no);
    m_proposedNo = field("No").value();
    m_numberRule = NumberRule::Payer;
}

namespace {

bool sameNo(const QVariant& a, const QVariant& b)
{
    if (isNullValue(a) || isNullValue(b))
        return isNullValue(a) && isNullValue(b);
    return a.toLongLong() == b.toLongLong();
}

} // namespace

void OrderEditor::renumberWhileStoring(data::Row& row)
{
    m_renumbered.clear();
    if (m_numberRule == NumberRule::None)
        return;
    const data::Field& noField = field("No");
    const QVariant shown = row.values.value(noField.index());
    // A number the user typed over the proposal is theirs; numbers are not required to differ.
    if (!sameNo(shown, m_proposedNo))
        return;
    data::Database::byName(Plat.databaseName()).lockForWrite(u"PLAT.No"_s);
    // Read afresh in this transaction (not Plat2 or NewNoQ, whose rows may be older than this write),
    // and ordered by ID explicitly: a server returns the rows of a bare SELECT in no set order.
    const int payer = row.values.value(field("Src").index()).toInt();
    if (m_numberRule == NumberRule::Payer && payer == 0)
        return;
    data::Query last(Plat.databaseName());
    last.setSql(u"SELECT No FROM Plat %1 ORDER BY ID DESC LIMIT 1"_s.arg(
        m_numberRule == NumberRule::Payer ? u"WHERE Src=%1"_s.arg(payer) : QString()));
    last.open();
    const QueryCloser closer{last};
    QVariant now;
    if (m_numberRule == NumberRule::Last) {
        if (!last.isEmpty())
            now = variantAdd(last.fieldByName(u"No"_s).value(), QVariant(1));
    } else {
        now = numberAfter(last.isEmpty() ? 0 : last.fieldByName(u"No"_s).asInteger());
    }
    if (sameNo(now, shown))
        return;
    row.values[noField.index()] = noField.coerce(now);
    m_renumbered = isNullValue(shown)
                       ? u"Платежке присвоен номер %1: другой пользователь тем временем записал свою"_s.arg(
                             now.toLongLong())
                       : u"Номер %1 тем временем занял другой пользователь: платежке присвоен номер %2"_s
                             .arg(shown.toLongLong())
                             .arg(now.toLongLong());
}

// ---------------------------------------------------------------- amount and VAT line

QString OrderEditor::amountHint(const Currency& amount)
{
    return !amount.isZero() ? CurToString(amount) : u"Сумма платежа не задана"_s;
}

void OrderEditor::vatChanged(double total, double nds)
{
    if (!Plat.inEditState())
        return;
    data::Field& line = field("NDSSTR");
    if (nds == 0) {
        line.setAsString(m_settings.emptyNdsFmtEd());
        return;
    }
    if (m_settings.calcNdsBySum()) {
        // The user's expression on the shared script host; a script error propagates and the line
        // keeps its text.
        const QStringList lines = m_settings.ndsExpr().split(QRegularExpression(u"\\r\\n|\\n|\\r"_s));
        line.setAsString(script::ScriptHost::shared().vatLine(total, nds, lines, m_settings.ndsLang()));
        return;
    }
    line.setAsString(formatWithFloat(m_settings.ndsFmtEd(), nds));
}

// ---------------------------------------------------------------- payer and recipient

bool OrderEditor::fillSide(bool payer, bool changed)
{
    const Side s = side(payer);
    if (field(s.client).isNull())
        return false; // no enterprise on this side: its fields stay as they are
    ClientsQry.close();
    ClientsQry.setParam(u"Client"_s, field(s.client).asInteger());
    ClientsQry.open();
    ensureEditing();
    SetPlatClient(Plat, ClientsQry, s.prefix);
    if (!payer)
        field("OKATO").setValue(ClientsQry.isEmpty() ? QVariant()
                                                     : ClientsQry.fieldByName(u"OKATO"_s).value());
    ClientsQry.close();
    // The account list follows the order's own enterprise, listed for this side or not.
    data::Table& accounts = payer ? SrcAccTab : DstAccTab;
    accounts.first();
    if (!accounts.isEmpty())
        field(s.account).setValue(accounts.fieldByName(u"No"_s).value());
    else if (changed)
        field(s.account).clear(); // the previous enterprise's account never stays with another one
    return true;
}

void OrderEditor::addAccount(bool payer, const QString& number)
{
    if (number.isEmpty())
        return;
    const Side s = side(payer);
    const std::optional<QString> owner = enterpriseColumn(field(s.client).value(), u"Name"_s);
    if (!owner) {
        m_questions.inform(u"Счет не добавлен: в платежке не указан "_s + s.role + u"."_s);
        return;
    }
    if (m_questions.ask(u"Счет не найден. Добавить счет "_s + number + u" к клиенту "_s + *owner + u"?"_s,
                        Questions::Yes | Questions::No, Questions::No) != Questions::Yes)
        return;
    data::Table& accounts = payer ? SrcAccTab : DstAccTab;
    accounts.append(); // the link to the order's enterprise sets Enterprise
    accounts.fieldByName(u"No"_s).setValue(number);
    try {
        accounts.post();
    } catch (...) {
        accounts.cancel();
        throw;
    }
    ensureEditing();
    field(s.account).setValue(number);
}

} // namespace kestrel
