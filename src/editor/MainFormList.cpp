// The main window's commands on the order list, the templates and the query window.

#include "controls/Prompter.h"
#include "controls/TZfDBLookupComboBox.h"
#include "data/Error.h"
#include "editor/MainFormPanels.h"
#include "editor/TMainForm.h"
#include "editor/core/PlatUtils.h"
#include "list/PlatCopy.h"
#include "list/TEditTemplatesForm.h"
#include "list/TPlatForm.h"
#include "list/TQueryForm.h"
#include "print/entry/PrintCommands.h"
#include "settings/Settings.h"
#include "settings/window/PropsForm.h"

#include <QMenu>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

// The list prints and previews its selected orders through the same commands as the main window.
void connectPrinting(TPlatForm& list)
{
    list.setPrintEntryPoints([&list](const QString& ids) { print::printCommands().preview(ids, &list); },
                             [&list](const QString& ids) { print::printCommands().print(ids, &list); });
}

} // namespace

void TMainForm::PlatListCLick()
{
    TPlatForm list(this, m_platActions);
    connectPrinting(list);
    if (Prompter::instance().exec(list) != QDialog::Accepted || list.Table1.isEmpty())
        return;
    const int id = list.Table1.fieldByName(u"ID"_s).asInteger();
    // The order on screen gives way to the chosen one: its unsaved change is dropped.
    if (Plat.inEditState())
        Plat.cancel();
    if (!Plat.findKey(id))
        throw Error(u"Не найдена платежка с идентификатором "_s + QString::number(id) +
                    u" возможно она была удалена"_s);
    Plat.edit();
}

void TMainForm::CopyFromListClick()
{
    TPlatForm list(this, m_platActions);
    connectPrinting(list);
    if (Prompter::instance().exec(list) == QDialog::Accepted && !list.Table1.isEmpty())
        copyFromDataSet(list.Table1);
}

void TMainForm::copyFromDataSet(data::DataSet& source)
{
    const bool makeNew = settings().copyMakesNewPlat();
    if (makeNew) {
        // A blank order that was never stored is dropped. A stored one is kept as it is: it may
        // hold an amount and a payer the user still wants; the copy goes into a new order anyway.
        if (Plat.state() == data::DataSetState::Insert && IsBlankPlat(Plat))
            Plat.cancel();
        Plat.append();
    }
    if (!Plat.inEditState())
        Plat.edit();
    copyPlatFields(source, Plat, makeNew);
    // A copied enterprise its side's list does not hold is shown by its short name, which comes
    // later in the copy than the enterprise itself.
    for (TZfDBLookupComboBox* box : {&m_payer->SrcLkp(), &m_recipient->DstLkp()})
        box->PopupChanged();
    if (settings().refreshContragentsAttributesWhenCopy()) {
        FillSrc();
        FillDst();
    }
}

void TMainForm::copyFromTemplate(int orderId)
{
    if (!m_orderById)
        throw Error(u"База данных не открыта"_s);
    const std::unique_ptr<data::Query> pattern = m_orderById(orderId);
    copyFromDataSet(*pattern);
}

void TMainForm::refreshTemplates()
{
    const auto handler = [this](int orderId) { copyFromTemplate(orderId); };
    TEditTemplatesForm::TemplatesToMenu(*TemplatesPopup, handler);
    TEditTemplatesForm::TemplatesToMenu(*FromTemplateItem, handler);
}

void TMainForm::EditTemplatesItemClick()
{
    if (!EditTemplatesForm)
        throw Error(u"Окно шаблонов не создано"_s);
    EditTemplatesForm->show();
    EditTemplatesForm->raise();
    EditTemplatesForm->activateWindow();
}

void TMainForm::QueryItmClick()
{
    TQueryForm query(this);
    Prompter::instance().exec(query);
}

void TMainForm::attachTemplates(TEditTemplatesForm& window)
{
    m_templates = &window;
    // A new order not stored yet has no ID: its templates point to 0.
    window.currentOrderId = [this] { return field("ID").asInteger(); };
    window.templatesChanged = [this] { refreshTemplates(); };
    // The window opened its table before it could tell anyone.
    refreshTemplates();
}

TEditTemplatesForm* createEditTemplatesForm(TMainForm& main)
{
    auto* window = new TEditTemplatesForm(&main);
    EditTemplatesForm = window;
    QObject::connect(window, &QObject::destroyed, [] { EditTemplatesForm = nullptr; });
    main.attachTemplates(*window);
    return window;
}

} // namespace kestrel
