/*
 * Opens the program's database connection on the folder chosen from the command line and builds
 * queries on it. The constructor connects; the other query methods go through createSQL(), which
 * finds the connection by its name.
 */
#include "app/Datab.h"

#include "data/Dirs.h"
#include "data/Error.h"

using namespace Qt::StringLiterals;

namespace kestrel {

TDatabases* Databases = nullptr;

TDatabases::TDatabases(const QStringList& arguments) : m_arguments(arguments)
{
    // Has to be set before open(), because this handler gives the connection its path.
    db.beforeConnect = [this](data::Database& d) { DataModuleCreate(d); };
    db.open();
}

QString TDatabases::databaseFolder(const QStringList& arguments)
{
    if (arguments.size() == 1)
        return arguments.first();
    return OriginDir() + u"DB"_s;
}

void TDatabases::DataModuleCreate(data::Database& database)
{
    database.setPath(databaseFolder(m_arguments));
}

std::unique_ptr<data::Query> TDatabases::createSQL(const QString& sql)
{
    auto q = std::make_unique<data::Query>(db.name());
    q->setSql(sql);
    q->open();
    return q;
}

std::unique_ptr<data::Query> TDatabases::getPlatByID(int id)
{
    // The id is an int, so its digits go into the SQL without quoting.
    auto q = createSQL(u"select * from plat where id="_s + QString::number(id));
    q->first();
    if (q->isEmpty())
        throw Error(u"Не найдена платежка с идентификатором "_s + QString::number(id) +
                    u" возможно она была удалена"_s);
    return q;
}

QString TDatabases::firstStepHint()
{
    // One row is enough to tell whether the directory is empty.
    if (!createSQL(u"select ID from Enterprise limit 1"_s)->isEmpty())
        return {};
    // One line of the status bar, even in a window of 1024 pixels.
    return u"Добавьте свое предприятие («Настройка» → «Предприятия», F9) и заполните «Вид оплаты» "
           u"и «Очередность платежа» («Настройка» → «Остальные...»)."_s;
}

} // namespace kestrel
