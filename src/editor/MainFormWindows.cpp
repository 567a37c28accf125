// The main window's commands that open the directory windows.

#include "controls/Prompter.h"
#include "data/Error.h"
#include "directories/TBanksForm.h"
#include "directories/TClientForm.h"
#include "directories/TNaznPlatsForm.h"
#include "directories/TPlatKindForm.h"
#include "directories/TPlatNaznEdForm.h"
#include "directories/TSimpleTableForm.h"
#include "editor/TMainForm.h"

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

// The window is a local object, built anew for one opening and destroyed when exec() returns.
// Callers must refresh whatever it may have changed themselves, as ClientsClick does.
template <typename Window> void showModal(QWidget* parent)
{
    Window w(parent);
    Prompter::instance().exec(w);
}

// These windows are created elsewhere and stay alive between openings, so the pointer may still be
// null here. The Error then passes through the click handler to the guard in TMainForm::command().
void showKept(TSimpleTableForm* window)
{
    if (!window)
        throw Error(u"Окно справочника не создано"_s);
    window->ShowBeside();
}

} // namespace

void TMainForm::ClientsClick()
{
    showModal<TClientForm>(this);
    // Added or changed enterprises and accounts show in the boxes.
    for (data::Table* t : {&SrcTab, &DstTab, &m_editor.SrcAccTab, &m_editor.DstAccTab})
        t->refresh();
    updateRestingHint();
}

void TMainForm::BanksClick()
{
    showModal<TBanksForm>(this);
}

void TMainForm::PlatKindItmClick()
{
    showModal<TPlatKindForm>(this);
}

void TMainForm::PlatNaznItmClick()
{
    showModal<TPlatNaznEdForm>(this);
}

void TMainForm::AuthorStatusesItmClick()
{
    showKept(AuthorStatusesForm);
}

void TMainForm::PayBasesItmClick()
{
    showKept(PayBasesForm);
}

void TMainForm::PayTypesItmClick()
{
    showKept(PayTypesForm);
}

void TMainForm::SelectNaznPlatClick()
{
    if (!NaznPlatsForm)
        throw Error(u"Окно назначений платежа не создано"_s);
    // An empty optional means nothing was chosen. Returning before edit() leaves the order in the
    // state it was in, so a cancelled choice does not start an edit.
    const std::optional<QString> text = NaznPlatsForm->Choose();
    if (!text)
        return;
    if (!Plat.inEditState())
        Plat.edit();
    field("Rem").setValue(*text);
}

} // namespace kestrel
