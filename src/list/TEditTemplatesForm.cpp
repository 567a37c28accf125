#include "list/TEditTemplatesForm.h"

#include "controls/DBGrid.h"
#include "controls/DBNavigator.h"
#include "controls/Prompter.h"
#include "data/DataLink.h"
#include "data/Field.h"
#include "directories/DirectoryParts.h"
#include "directories/GridUtil.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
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
      Grid(new DBGrid(this)), OrderHint(new QLabel(this)), m_link(std::make_unique<Link>(*this))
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
    Navigator->button(DBNavigator::nbInsert)
        ->setToolTip(u"Добавить шаблон по платежке, открытой в главном окне"_s);
    OrderHint->setObjectName(u"OrderHint"_s);
    OrderHint->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Navigator);
    layout->addWidget(Grid, 1);
    layout->addWidget(OrderHint);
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
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) {
        if (Table1.active() && !Table1.inEditState())
            guarded([this] { Table1.refresh(); }, this);
        updateOrderHint();
    } else if (event->type() == QEvent::Enter) {
        updateOrderHint(); // the main window may show another order by now: "+" is at hand
    }
    return QDialog::event(event);
}

// A template is nothing but a name for a stored order: the line says which one "+" takes, and that a
// new order has to be saved first (a template of it would point to nothing).
void TEditTemplatesForm::updateOrderHint()
{
    const int id = currentOrderId ? currentOrderId() : 0;
    QVariant no;
    if (id > 0 && PlatTable.active())
        guarded([&] { no = PlatTable.lookup(u"ID"_s, id, u"No"_s); }, this);
    if (id <= 0)
        OrderHint->setText(u"«+» добавляет шаблон по платежке, открытой в главном окне. Сейчас там новая "
                           u"платежка: запишите ее, прежде чем делать из нее шаблон."_s);
    else if (no.isNull())
        OrderHint->setText(u"«+» добавляет шаблон по платежке, открытой в главном окне; наберите имя шаблона "
                           u"и подтвердите изменения (✓)."_s);
    else
        OrderHint->setText(u"«+» добавляет шаблон по платежке № %1, открытой в главном окне; наберите имя "
                           u"шаблона и подтвердите изменения (✓)."_s.arg(no.toString()));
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
