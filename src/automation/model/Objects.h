#pragma once
// The automation objects: data sets (a query's rows or an order bound to a window's orders), the
// generic list, the class of payment orders and the application.

#include "automation/model/ModelObject.h"

#include <memory>
#include <utility>
#include <vector>

namespace kestrel::data {
class DataSet;
class Field;
} // namespace kestrel::data

namespace kestrel::automation {

// What the application object needs of the main window. The window's order logic stays in the
// window; this is the narrow part the objects reach.
class EditorHost
{
public:
    virtual ~EditorHost() = default;
    // The editor's orders cursor: its current row is the order shown; moving and posting it runs
    // the editor's own table events.
    virtual data::DataSet& orders() = 0;
    // The window's handlers of the same names.
    virtual void NewPlatClick() = 0;
    virtual void PostButClick() = 0;
    // Closes the window as the user's close command does (it may ask about the unsaved order).
    virtual void ExitItmClick() = 0;
    // A modal message box with an OK button.
    virtual void showMessage(const QString& text) = 0;
};

// The value of a field as a script value, and a script value written into a field.
script::Variant fieldValue(const data::Field& field);
void setFieldValue(data::Field& field, const script::Variant& value);

// A binding of an order object to a data set owned elsewhere: the owner keeps the binding and
// drops it when the data set goes; the object's members fail from then on.
using DataSetBinding = std::shared_ptr<data::DataSet>;
DataSetBinding bindingTo(data::DataSet& dataSet);

class ActiveDataset : public ModelObject
{
public:
    // A data set the object owns (destroyed with it).
    explicit ActiveDataset(std::unique_ptr<data::DataSet> owned);
    // A data set owned elsewhere, reached through its binding.
    explicit ActiveDataset(const DataSetBinding& bound);
    ~ActiveDataset() override;

    data::DataSet& dataSet() const;
    bool owns() const { return m_owned != nullptr; }

protected:
    ActiveDataset(const char* className, const char* interfaceName, const DataSetBinding& bound);
    void checkUsable() const override;

private:
    void declare();
    std::unique_ptr<data::DataSet> m_owned;
    std::weak_ptr<data::DataSet> m_bound;
};

// An order: a data set bound to a window's orders.
class Plat : public ActiveDataset
{
public:
    explicit Plat(const DataSetBinding& bound);
};

class ActiveList : public ModelObject
{
public:
    ActiveList();
    int count() const { return int(m_items.size()); }
    const script::Variant& item(int index) const; // raises the index error
    void add(const script::Variant& value) { m_items.push_back(value); }
    // Empties the list and hands over its items.
    std::vector<script::Variant> takeAll() { return std::exchange(m_items, {}); }

private:
    std::vector<script::Variant> m_items;
};

class DynamicClass : public ModelObject
{
public:
    DynamicClass();
    const std::shared_ptr<ActiveList>& actions() const { return m_actions; }

private:
    std::shared_ptr<ActiveList> m_actions;
};

class App : public ModelObject
{
public:
    // `current` is the main window's order object; SelectSQL and ExecSQL use `databaseName`.
    App(EditorHost& host, std::shared_ptr<Plat> current, QString databaseName);

    const std::shared_ptr<Plat>& current() const { return m_current; }
    const std::shared_ptr<DynamicClass>& payingOrderClass() const { return m_class; }
    const std::shared_ptr<ActiveList>& plugins() const { return m_plugins; }
    void unloadPlugins();
    // Lets go of the plugins and their actions (they hold this object, so the owner calls it when
    // the application ends).
    void release();
    std::shared_ptr<ActiveDataset> selectSql(const QString& sql);
    void execSql(const QString& sql);

private:
    EditorHost& m_host;
    std::shared_ptr<Plat> m_current;
    QString m_databaseName;
    std::shared_ptr<DynamicClass> m_class;
    std::shared_ptr<ActiveList> m_plugins;
};

// The message of an order object whose window is gone.
QString orderGoneMessage();

} // namespace kestrel::automation
