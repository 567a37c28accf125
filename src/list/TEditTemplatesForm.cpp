#include "list/TEditTemplatesForm.h"

#include "controls/DBGrid.h"
#include "controls/DBNavigator.h"
#include "controls/Prompter.h"
#include "data/DataLink.h"
#include "data/Field.h"
#include "directories/DirectoryParts.h"
#include "directories/GridUtil.h"

#include <QEvent>
#include <QMenu>
#include <QVBoxLayout>

namespace kestrel {

using namespace Qt::StringLiterals;

TEditTemplatesForm* EditTemplatesForm = nullptr;

class TEditTemplatesForm::Link : public data::DataLink
{
public:
    explicit Link(TEditTemplatesForm& form) : m_form(form) {}
    void activeChanged() override { m_form.DataSource1DataChange(); }
    void dataSetChanged() override { m_form.DataSource1DataChange(); }
    void recordChanged(data::Field*) override { m_form.DataSource1DataChange(); }

private:
    TEditTemplatesForm& m_form;
};

TEditTemplatesForm::TEditTemplatesForm(QWidget* parent)
    : QDialog(parent), Table1(u"TTemplates"_s), PlatTable(u"PLAT.DB"_s), Navigator(nullptr),
      Grid(new DBGrid(this)), m_link(std::make_unique<Link>(*this))
{
    setWindowTitle(u"Шаблоны платежек"_s);
    PlatTable.open();
    data::LookupDef no{u"Order"_s, &PlatTable, u"ID"_s, u"No"_s};
    data::Field& platNo = Table1.addLookupField(u"PlatNo"_s, data::FieldType::Integer, no);
    platNo.setDisplayLabel(u"Номер платежки"_s);
    platNo.setReadOnly(true);
    Table1.afterInsert = [this](data::DataSet&) { Table1AfterInsert(); };
    Table1.attach(m_link.get());
    Table1.open();
    data::Field& id = Table1.fieldByName(u"Id"_s);
    id.setVisible(false);
    id.setReadOnly(true);
    Table1.fieldByName(u"Order"_s).setVisible(false);
    Table1.fieldByName(u"Name"_s).setDisplayLabel(u"Имя"_s);

    Grid->setDataSource(&Table1);
    Grid->setMultiSelect(true);
    Grid->setConfirmDelete(true);
    Navigator = directoryNavigator(this, Grid);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Navigator);
    layout->addWidget(Grid, 1);
    // At first the window shows both columns whole: the order's number stands right-aligned at the
    // far end of its column and would be cut off.
    Grid->setMinimumWidth(columnsWidth(*Grid));
    resize(std::max(420, minimumSizeHint().width()), 320);
    Grid->setMinimumWidth(0);
}

TEditTemplatesForm::~TEditTemplatesForm()
{
    Table1.detach(m_link.get());
    Table1.close();
    PlatTable.close();
}

// The window lives for the whole run beside the main window, where orders are renumbered and
// deleted: each time it is shown or comes to the front it reads the templates and their orders'
// numbers again (a row being typed in is left alone).
bool TEditTemplatesForm::event(QEvent* event)
{
    if ((event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) && Table1.active() &&
        !Table1.inEditState())
        guarded([this] { Table1.refresh(); }, this);
    return QDialog::event(event);
}

void TEditTemplatesForm::done(int result)
{
    if (guarded([this] { Grid->writeEditor(); }, this))
        QDialog::done(result);
}

void TEditTemplatesForm::Table1AfterInsert()
{
    Table1.fieldByName(u"Order"_s).setValue(currentOrderId ? currentOrderId() : 0);
}

void TEditTemplatesForm::DataSource1DataChange()
{
    if (templatesChanged)
        templatesChanged();
}

void TEditTemplatesForm::TemplatesToMenu(QMenu& menu, const std::function<void(int)>& handler)
{
    menu.clear();
    data::Table t(u"TTemplates"_s);
    t.open();
    for (t.first(); !t.eof(); t.next()) {
        const int order = t.fieldByName(u"Order"_s).asInteger();
        QAction* item = menu.addAction(t.fieldByName(u"Name"_s).asString());
        item->setData(order);
        QObject::connect(item, &QAction::triggered, &menu,
                         [handler, order, &menu] { guarded([&] { handler(order); }, menu.parentWidget()); });
    }
}

} // namespace kestrel
