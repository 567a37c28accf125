#pragma once
// The database module: the program's one connection, plus opening a query and fetching one order.

#include "data/Database.h"
#include "data/Query.h"

#include <QStringList>
#include <memory>

namespace kestrel {

class TDatabases
{
public:
    // Connects at once; `arguments` are the program's command-line arguments without the program name.
    explicit TDatabases(const QStringList& arguments);

    data::Database db;

    // The connection's before-connect handler: the database folder rule.
    void DataModuleCreate(data::Database& database);
    // A new open query on the database; the caller owns it.
    std::unique_ptr<data::Query> createSQL(const QString& sql);
    // The order with this ID, as an open query on its row; fails when there is none.
    std::unique_ptr<data::Query> getPlatByID(int id);

    // What a first start shows in the main window's status bar: with no enterprise in the directory,
    // where to begin; empty otherwise.
    QString firstStepHint();

    // Exactly one argument is the folder, taken as it is; otherwise "DB" in the program folder.
    static QString databaseFolder(const QStringList& arguments);

private:
    QStringList m_arguments;
};

extern TDatabases* Databases;

} // namespace kestrel
