/*
 * Gives scripts the program's datasets, lists and application object, and converts values between
 * script variants, Qt variants and typed database fields. Each class registers lambdas with its
 * ModelObject base, and a script call reaches them through invoke. App is the root: it hands out
 * the current order and the action and plugin lists, and runs SQL under PluginSqlGuard. An
 * ActiveDataset either owns its dataset, as the result of SelectSQL does, or refers weakly to one
 * owned elsewhere and fails once that binding has expired.
 */
#include "automation/model/Objects.h"

#include "automation/script/Variant.h"
#include "data/Field.h"
#include "data/Query.h"
#include "data/Statement.h"
#include "words/Counted.h"

#include <QDateTime>
#include <QSet>
#include <QSqlDatabase>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace kestrel::automation {

using script::Variant;

namespace {

Variant dateValue(QDate d)
{
    return Variant::date(script::oleDateFromDateTime(d.year(), d.month(), d.day(), 0, 0, 0));
}

// The time of day is unpacked with the date and dropped, so a value of 15:30 on some day gives
// just that day.
QDate toQDate(const Variant& v)
{
    int y, m, d, hh, mm, ss;
    script::dateTimeFromOleDate(script::toDate(v), y, m, d, hh, mm, ss);
    return QDate(y, m, d);
}

// Plugin SQL runs on the program's connection, with the program's rights, and may read and change
// every table. What it may not do is reach past the database: open or create another file (ATTACH,
// and VACUUM INTO, which attaches its target), change how SQLite stores or trusts the schema
// (writable_schema and every pragma that sets something), or load code (load_extension). While a
// plugin's statement is prepared, an authorizer refuses those and the connection is defensive.
// On a server the role's rights bound it instead: the program's role has data rights only.
class PluginSqlGuard
{
public:
    explicit PluginSqlGuard(const QString& databaseName)
    {
        // The false keeps Qt from opening the connection as a side effect. A closed connection or
        // a PostgreSQL one leaves m_db null, and the guard then does nothing, here or in the
        // destructor.
        QSqlDatabase connection = QSqlDatabase::database(databaseName, false);
        const data::DbHandle handle = connection.isOpen() ? data::rawHandle(connection) : data::DbHandle();
        m_db = handle.isPostgres() || handle.isNull() ? nullptr : handle.sqlite();
        if (!m_db)
            return;
        // A value of -1 changes nothing and only reports the current setting, which is saved so
        // that the destructor can put back what was there.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, -1, &m_wasDefensive);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, -1, &m_couldLoad);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        // SQLite keeps this pointer and passes it to each authorize call, so the guard must stay
        // at one address while registered; that is why it cannot be copied.
        sqlite3_set_authorizer(m_db, &PluginSqlGuard::authorize, this);
    }
    ~PluginSqlGuard()
    {
        if (!m_db)
            return;
        // Without this, SQLite would go on calling authorize with a destroyed guard when the
        // program prepares its own statements on the same connection.
        sqlite3_set_authorizer(m_db, nullptr, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, m_couldLoad, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, m_wasDefensive, nullptr);
    }
    PluginSqlGuard(const PluginSqlGuard&) = delete;
    PluginSqlGuard& operator=(const PluginSqlGuard&) = delete;

    // Runs `run` (which prepares the statement); a refusal becomes an error that says what was refused.
    template <typename F> auto operator()(F run) -> decltype(run())
    {
        try {
            return run();
        } catch (const Error&) {
            // No recorded refusal means the statement failed for another reason, such as a syntax
            // error, and the original error goes on unchanged.
            if (m_refused.isEmpty())
                throw;
            throw Error(u"Плагинам это не разрешено: %1"_s.arg(m_refused));
        }
    }

private:
    static int authorize(void* self, int action, const char* a, const char* b, const char*, const char*)
    {
        auto* guard = static_cast<PluginSqlGuard*>(self);
        const QString first = QString::fromUtf8(a ? a : "").toLower();
        QString refused;
        switch (action) {
        case SQLITE_ATTACH:
            refused = u"подключать другой файл базы данных (ATTACH или VACUUM INTO)"_s;
            break;
        case SQLITE_DETACH:
            refused = u"отключать базы данных (DETACH)"_s;
            break;
        case SQLITE_PRAGMA:
            if (!readablePragma(first, b != nullptr))
                refused = u"PRAGMA %1"_s.arg(first);
            break;
        case SQLITE_FUNCTION:
            if (b && qstrcmp(b, "load_extension") == 0)
                refused = u"загружать расширения SQLite (load_extension)"_s;
            break;
        default:
            break;
        }
        if (refused.isEmpty())
            return SQLITE_OK;
        // Only the first refusal is kept, as the one that the message will name.
        if (guard->m_refused.isEmpty())
            guard->m_refused = refused;
        // Denying one action makes SQLite fail the preparation of the whole statement, so no part
        // of it runs.
        return SQLITE_DENY;
    }

    // Pragmas that only tell about the database; the ones that also set a value only without one.
    static bool readablePragma(const QString& name, bool hasArgument)
    {
        // An argument to these selects what to report, such as the table in table_info(name), and
        // stores nothing, so they pass with or without one.
        static const QSet<QString> describing = {
            u"table_info"_s,      u"table_xinfo"_s,     u"table_list"_s,       u"index_list"_s,
            u"index_info"_s,      u"index_xinfo"_s,     u"foreign_key_list"_s, u"foreign_key_check"_s,
            u"integrity_check"_s, u"quick_check"_s,     u"collation_list"_s,   u"function_list"_s,
            u"pragma_list"_s,     u"compile_options"_s, u"database_list"_s};
        static const QSet<QString> readOnlyWithoutValue = {
            u"user_version"_s, u"schema_version"_s, u"page_count"_s,   u"page_size"_s,
            u"encoding"_s,     u"freelist_count"_s, u"data_version"_s, u"application_id"_s};
        return describing.contains(name) || (!hasArgument && readOnlyWithoutValue.contains(name));
    }

    sqlite3* m_db = nullptr;
    int m_wasDefensive = 0;
    int m_couldLoad = 0;
    QString m_refused;
};

// Goes by the Qt type of the value itself, for fields whose declared type is unknown. Types
// without a case here, such as a date with time, reach the script as text.
Variant fromQVariant(const QVariant& v)
{
    if (v.isNull())
        return Variant::null();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return Variant(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return Variant::fromInt64(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Variant(v.toDouble());
    case QMetaType::QDate:
        return dateValue(v.toDate());
    default:
        return Variant(v.toString());
    }
}

QVariant toQVariant(const Variant& value)
{
    const Variant v = script::valueOf(value);
    switch (v.type()) {
    case script::VarType::Empty:
    case script::VarType::Null:
        // An invalid QVariant stands for SQL NULL, so Empty and Null are not told apart on the way
        // to the database.
        return {};
    case script::VarType::Boolean:
        return script::toBool(v);
    case script::VarType::Byte:
    case script::VarType::Integer:
    case script::VarType::Long:
        return script::toLong(v);
    case script::VarType::Date:
        return toQDate(v);
    case script::VarType::String:
        return v.rawString();
    default:
        return script::toDouble(v);
    }
}

} // namespace

// The declared type of the field, not the type of the stored value, chooses the script type. NULL
// is handled first, so a script can tell it from 0 or an empty string.
Variant fieldValue(const data::Field& field)
{
    const QVariant raw = field.value();
    if (raw.isNull())
        return Variant::null();
    switch (field.type()) {
    case data::FieldType::AutoInc:
    case data::FieldType::Integer:
        return Variant::fromInt64(raw.toLongLong());
    case data::FieldType::Money:
        // Money is handed over in its raw form, without a detour through a double that could round
        // it.
        return Variant::currency(field.asCurrency().raw());
    case data::FieldType::Float:
        return Variant(field.asFloat());
    case data::FieldType::Date:
        return dateValue(field.asDate());
    case data::FieldType::Boolean:
        return Variant(field.asBoolean());
    case data::FieldType::String:
    case data::FieldType::Memo:
        return Variant(raw.toString());
    case data::FieldType::Unknown:
        break;
    }
    return fromQVariant(raw);
}

// The reverse of fieldValue: the script value is converted to the declared type of the field, and
// both Empty and Null clear it. Each conversion finishes before the field is set, so a value that
// cannot be converted leaves the field as it was.
void setFieldValue(data::Field& field, const Variant& value)
{
    const Variant v = script::valueOf(value);
    if (v.isEmpty() || v.isNull()) {
        field.clear();
        return;
    }
    switch (field.type()) {
    case data::FieldType::Money:
        field.setCurrency(Currency::fromRaw(script::toCurrencyRaw(v)));
        return;
    case data::FieldType::Date:
        field.setValue(toQDate(v));
        return;
    case data::FieldType::Boolean:
        field.setValue(script::toBool(v));
        return;
    case data::FieldType::AutoInc:
    case data::FieldType::Integer:
        field.setValue(script::toLong(v));
        return;
    case data::FieldType::Float:
        field.setValue(script::toDouble(v));
        return;
    case data::FieldType::String:
    case data::FieldType::Memo:
        field.setValue(script::toStr(v));
        return;
    case data::FieldType::Unknown:
        break;
    }
    field.setValue(toQVariant(v));
}

DataSetBinding bindingTo(data::DataSet& dataSet)
{
    // The deleter does nothing because the dataset belongs to someone else; the binding only marks
    // how long it may be used. Its holder must drop it before the dataset is destroyed, since
    // ActiveDataset takes its expiry as the sign that the dataset is gone.
    return DataSetBinding(&dataSet, [](data::DataSet*) {});
}

QString orderGoneMessage()
{
    return u"Окно этой платежки закрыто: объект платежки больше не действует"_s;
}

// ---- ActiveDataset

ActiveDataset::ActiveDataset(std::unique_ptr<data::DataSet> owned)
    : ModelObject("ActiveDataset", "IActiveDataset"), m_owned(std::move(owned))
{
    declare();
}

ActiveDataset::ActiveDataset(const DataSetBinding& bound)
    : ActiveDataset("ActiveDataset", "IActiveDataset", bound)
{
}

ActiveDataset::ActiveDataset(const char* className, const char* interfaceName, const DataSetBinding& bound)
    : ModelObject(className, interfaceName), m_bound(bound)
{
    declare();
}

ActiveDataset::~ActiveDataset() = default;

// The handlers call this at each use and do not keep the reference between calls, because a bound
// dataset can go away while a script still holds the object.
data::DataSet& ActiveDataset::dataSet() const
{
    if (m_owned)
        return *m_owned;
    const DataSetBinding bound = m_bound.lock();
    if (!bound)
        throw kestrel::Error(orderGoneMessage());
    return *bound;
}

void ActiveDataset::checkUsable() const
{
    // Called only for its exception, which invoke turns into a member failure before the handler
    // runs.
    dataSet();
}

void ActiveDataset::declare()
{
    onGet("Fields", [this](Args a) {
        const QString names = script::toStr(a[0]);
        data::DataSet& ds = dataSet();
        // The separator decides the result's form: "A" gives a single value, "A;B" an array of two
        // in the order of the names, and even "A;" takes the array path.
        if (!names.contains(QLatin1Char(';')))
            return fieldValue(ds.fieldByName(names));
        const QList<data::Field*> fields = ds.fieldsByNames(names);
        // The bound is the highest index, so two fields give 1 and the items 0 and 1.
        auto array = script::ArrayData::make({qint32(fields.size()) - 1});
        for (qsizetype i = 0; i < fields.size(); ++i)
            array->items[size_t(i)] = fieldValue(*fields[i]);
        return Variant::array(array);
    });
    onPut("Fields", [this](Args a, const Variant& value) {
        const QString names = script::toStr(a[0]);
        data::DataSet& ds = dataSet();
        if (!names.contains(QLatin1Char(';'))) {
            setFieldValue(ds.fieldByName(names), value);
            return;
        }
        const QList<data::Field*> fields = ds.fieldsByNames(names);
        // The array's form is checked before the loop, so one with the wrong number of values
        // changes no field.
        if (!value.isArray() || value.rawArray()->bounds.size() != 1 ||
            value.rawArray()->items.size() != size_t(fields.size()))
            throw kestrel::Error(u"Для полей \"%1\" нужен массив из %2"_s.arg(
                names, counted(fields.size(), {u"значения"_s, u"значений"_s, u"значений"_s})));
        for (qsizetype i = 0; i < fields.size(); ++i)
            setFieldValue(*fields[i], value.rawArray()->items[size_t(i)]);
    });
    onGet("Edit", [this](Args) {
        dataSet().edit();
        return Variant();
    });
    onGet("Post", [this](Args) {
        dataSet().post();
        return Variant();
    });
    onGet("First", [this](Args) {
        dataSet().first();
        return Variant();
    });
    onGet("Next", [this](Args) {
        dataSet().next();
        return Variant();
    });
    onGet("Eof", [this](Args) {
        data::DataSet& ds = dataSet();
        // An empty dataset counts as being at its end, so a loop that tests Eof first does not
        // read a row that isn't there.
        return Variant(ds.eof() || ds.isEmpty());
    });
}

// Differs from ActiveDataset only in its names. The inherited declare registers the same handlers,
// so IPlat must contain each member named there or the asserts in onGet and onPut fail.
Plat::Plat(const DataSetBinding& bound) : ActiveDataset("Plat", "IPlat", bound) {}

// ---- ActiveList

ActiveList::ActiveList() : ModelObject("ActiveList", "IActiveList")
{
    onGet("Count", [this](Args) { return Variant::lng(count()); });
    onGet("Add", [this](Args a) {
        add(a[0]);
        return Variant();
    });
    onGet("Item", [this](Args a) { return item(script::toLong(a[0])); });
}

const Variant& ActiveList::item(int index) const
{
    // Indexes start at 0, so a list of three accepts 0 to 2. A negative index must be caught
    // before the cast to size_t, which would turn it into a huge one.
    if (index < 0 || index >= count())
        throw kestrel::Error(u"List index out of bounds (%1)"_s.arg(index));
    return m_items[size_t(index)];
}

// ---- DynamicClass

DynamicClass::DynamicClass()
    : ModelObject("DynamicClass", "IDynamicClass"), m_actions(std::make_shared<ActiveList>())
{
    // Hands out the same shared list each time, so what a script adds is seen by the program.
    onGet("Actions", [this](Args) { return Variant::object(m_actions); });
}

// ---- App

App::App(EditorHost& host, std::shared_ptr<Plat> current, QString databaseName)
    : ModelObject("App", "IApp"), m_host(host), m_current(std::move(current)),
      m_databaseName(std::move(databaseName)), m_class(std::make_shared<DynamicClass>()),
      m_plugins(std::make_shared<ActiveList>())
{
    onGet("Current", [this](Args) { return Variant::object(m_current); });
    // Assigning Current is accepted and has no effect; App keeps the order it was made with.
    onPut("Current", [](Args, const Variant&) {});
    onGet("Quit", [this](Args) {
        m_host.ExitItmClick();
        return Variant();
    });
    onGet("Msg", [this](Args a) {
        m_host.showMessage(script::toStr(a[0]));
        return Variant();
    });
    onGet("PayingOrderClass", [this](Args) { return Variant::object(m_class); });
    onGet("Plugins", [this](Args) { return Variant::object(m_plugins); });
    onGet("UnloadPlugins", [this](Args) {
        unloadPlugins();
        return Variant();
    });
    onGet("SelectSQL", [this](Args a) { return Variant::object(selectSql(script::toStr(a[0]))); });
    onGet("ExecSQL", [this](Args a) {
        execSql(script::toStr(a[0]));
        return Variant();
    });
}

// Tells each plugin to unload by setting its App property to the number 1. The count is taken
// once, so a plugin added meanwhile is not visited. The list itself keeps its items; release is
// what empties it.
void App::unloadPlugins()
{
    const int n = m_plugins->count();
    for (int i = 0; i < n; ++i)
        putMember(m_plugins->item(i), u"App"_s, Variant::lng(1));
}

void App::release()
{
    // Taken out first: releasing a plugin may run script code that reads the lists.
    const std::vector<Variant> actions = m_class->actions()->takeAll();
    // Both lists are already empty when the two vectors are destroyed at the end of the function,
    // in reverse order: the plugins' references are dropped before the actions'.
    const std::vector<Variant> plugins = m_plugins->takeAll();
}

std::shared_ptr<ActiveDataset> App::selectSql(const QString& sql)
{
    auto query = std::make_unique<data::Query>(m_databaseName);
    query->setSql(sql);
    PluginSqlGuard guard(m_databaseName);
    // The guard covers the opening, where the statement is prepared, and is lifted when this
    // function returns.
    guard([&] {
        query->open();
        return true;
    });
    // The script object takes over the query, so the result lives as long as the script holds it.
    return std::make_shared<ActiveDataset>(std::unique_ptr<data::DataSet>(std::move(query)));
}

void App::execSql(const QString& sql)
{
    data::Query query(m_databaseName);
    query.setSql(sql);
    PluginSqlGuard guard(m_databaseName);
    guard([&] { return query.execSql(); });
}

} // namespace kestrel::automation
