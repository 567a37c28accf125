/*
 * Builds the main window, connects its controls and commands to their handlers, and keeps its
 * placement, tool bar and colour marks between runs. Commands from actions, panels and lookup
 * boxes go through command() into guarded(), and from there to the order editor, the directory
 * tables or a dialog. Construction has a fixed order: actions and panels first, then the
 * connections that dereference them, then the tables, then the saved settings. The check of the
 * default payer may be put off until the window is on the screen; a flag and an event filter carry
 * it over to that moment.
 */
#include "editor/TMainForm.h"

#include "automation/script/ScriptHost.h"
#include "controls/CalculatorDialog.h"
#include "controls/DBDateEdit.h"
#include "controls/DBEdit.h"
#include "controls/DBLookupBox.h"
#include "controls/DBMemo.h"
#include "controls/DBNumberEdit.h"
#include "controls/Prompter.h"
#include "controls/RunAndWait.h"
#include "controls/ScreenFit.h"
#include "controls/TZfDBLookupComboBox.h"
#include "controls/WindowCaption.h"
#include "data/Clock.h"
#include "data/Database.h"
#include "data/Error.h"
#include "data/Format.h"
#include "data/IniFile.h"
#include "data/PgSql.h"
#include "editor/Hints.h"
#include "editor/MainFormPanels.h"
#include "editor/RequisiteMarks.h"
#include "editor/ScriptDialogs.h"
#include "editor/TSpeedBar.h"
#include "editor/TSpeedBarSetup.h"
#include "list/TEditTemplatesForm.h"
#include "print/entry/PrintCommands.h"
#include "settings/Settings.h"
#include "settings/window/PropsForm.h"
#include "words/Dig2Str.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>
#include <optional>

using namespace Qt::StringLiterals;

namespace kestrel {

TMainForm* MainForm = nullptr;

namespace {
const QString SpeedBarLayoutKey = u"SpeedBar1_Layout"_s;
const QString ColorItmKey = u"ColorItm_Down"_s;
const QString ColorMIKey = u"ColorMI_Checked"_s;

QString section()
{
    return QString::fromLatin1(TMainForm::SettingsSection);
}

// The tool bar list has a section of its own, named after the window's section with a dot and the
// layout key; restoring and saving must both use this name.
QString speedBarSection()
{
    return section() + u'.' + SpeedBarLayoutKey;
}
} // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent), m_questions(this), m_editor(settings(), m_questions), Plat(m_editor.Plat),
      PlatNaznTab(u"PlatNazn.db"_s), AuthorStatusesTab(u"TAuthorStatus.DB"_s), PayBasesTab(u"TPayBase.DB"_s),
      PayTypesTab(u"TPayType.DB"_s), SrcTab(u"Enterprise.DB"_s), DstTab(u"Enterprise.DB"_s)
{
    setObjectName(u"MainForm"_s);
    setCaption(*this, QString::fromLatin1(ProgramTitle));
    // Set before openTables() opens the editor, so the callback is in place for an order that
    // opening brings.
    m_editor.checkDefaultPayer = [this](const QString& shortName) { checkDefaultPayer(shortName); };
    buildActions();
    buildSpeedBar();
    buildMenus();
    buildForm();
    connectLookups();
    connectCommands();
    new RequisiteMarks(Plat, *this); // the checks as the user types; owned by the window
    installInvoiceDrop();
    openTables();
    if (m_editor.readOnly())
        setWindowTitle(windowTitle() + u" (только чтение)"_s);
    // restoreSettings() may throw after it has restored what it could; the guard lets construction
    // go on to the amount hint below.
    guarded([this] { restoreSettings(); }, this);
    // Fills the amount's hint for the order already loaded; afterwards valueChanged does it.
    TotalEdit1Change();
}

TMainForm::~TMainForm()
{
    // The templates window calls back into this window; it goes while this one is still whole.
    delete m_templates.data();
}

// Handlers throw Error instead of reporting it themselves, so anything newly connected to a signal
// or box event should be wrapped in this too.
template <typename F> void TMainForm::command(F&& f)
{
    guarded(std::forward<F>(f), this);
}

data::Field& TMainForm::field(const char* name) const
{
    return Plat.fieldByName(QString::fromLatin1(name));
}

// ---------------------------------------------------------------- creation

void TMainForm::openTables()
{
    // Both tables read the same enterprise file; two objects are needed because each carries its
    // own filter, one for payers and one for recipients. The filters are set before the tables
    // open.
    SrcTab.setFilterField(u"IsSrc"_s);
    DstTab.setFilterField(u"IsDst"_s);
    for (data::Table* t : {&PlatNaznTab, &AuthorStatusesTab, &PayBasesTab, &PayTypesTab, &SrcTab, &DstTab})
        t->open();
    // The editor opens after the directories, so the lookup boxes have their lists when the
    // order's values arrive.
    m_editor.open();
}

void TMainForm::connectLookups()
{
    // Assigns the box's single callback, replacing any earlier one. The box passed to it is
    // dropped, since the handler already names its side. The handler is captured by value because
    // this helper is gone when the event fires.
    const auto on = [this](std::function<void(TZfDBLookupComboBox*)>& event, void (TMainForm::*handler)()) {
        event = [this, handler](TZfDBLookupComboBox*) { command([this, handler] { (this->*handler)(); }); };
    };
    on(m_payer->SrcLkp().OnFound, &TMainForm::SrcLkpFound);
    on(m_payer->SrcLkp().OnNotFound, &TMainForm::SrcLkpNotFound);
    on(m_recipient->DstLkp().OnFound, &TMainForm::DstLkpFound);
    on(m_recipient->DstLkp().OnNotFound, &TMainForm::DstLkpNotFound);
    on(m_payer->SrcAccLkp().OnNotFound, &TMainForm::SrcAccLkpNotFound);
    on(m_recipient->DstAccLkp().OnNotFound, &TMainForm::DstAccLkpNotFound);
    on(m_lower->NazPlatEd().OnNotFound, &TMainForm::NazPlatEdNotFound);
    // An enterprise that its side's list does not hold is shown by the name the order holds.
    m_payer->SrcLkp().UnlistedText = [this](TZfDBLookupComboBox*) {
        return field("SrcShortName").asString();
    };
    m_recipient->DstLkp().UnlistedText = [this](TZfDBLookupComboBox*) {
        return field("DstShortName").asString();
    };
}

void TMainForm::connectCommands()
{
    // The checked flag of triggered is dropped here, which is why the two colour actions are
    // connected separately below. Where a tool item and a menu item do the same thing, the loops
    // give both one handler.
    const auto on = [this](QAction* a, auto handler) {
        connect(a, &QAction::triggered, this,
                [this, handler] { command([this, handler] { (this->*handler)(); }); });
    };
    on(NewPlat, &TMainForm::NewPlatClick);
    on(FromInvoiceQrItm, &TMainForm::FromInvoiceQrClick);
    on(N6, &TMainForm::N6Click);
    for (QAction* a : {PostBut, PostItm})
        on(a, &TMainForm::PostButClick);
    for (QAction* a : {DelBut, DelItm})
        on(a, &TMainForm::DelItmClick);
    for (QAction* a : {FirstBut, FirstItm})
        on(a, &TMainForm::FirstItmClick);
    for (QAction* a : {PrevBut, PrevItm})
        on(a, &TMainForm::PrevItmClick);
    for (QAction* a : {NextBut, NextItm})
        on(a, &TMainForm::NextItmClick);
    for (QAction* a : {LastBut, LastItm})
        on(a, &TMainForm::LastItmClick);
    for (QAction* a : {NewNoBut, NewNoItm})
        on(a, &TMainForm::NewNoClick);
    for (QAction* a : {CalcBut, CalcItm})
        on(a, &TMainForm::CalcCLick);
    for (QAction* a : {ExitBut, ExitItm})
        on(a, &TMainForm::ExitItmClick);
    on(SpeedBarItm, &TMainForm::SpeedBar1DblClick);
    on(PrintSetBut, &TMainForm::PrintSetButClick);
    for (QAction* a : {PreviewBut, PreviewItm})
        on(a, &TMainForm::Preview);
    for (QAction* a : {PrintBut, PrintItm})
        on(a, &TMainForm::PrintButClick);
    for (QAction* a : {EditFormBut, EditFormItm})
        on(a, &TMainForm::EditFormClick);
    on(PropsN, &TMainForm::PropsNClick);
    on(ArcItm, &TMainForm::ArcItmClick);
    on(ShowReadMeItm, &TMainForm::ShowReadMeItmClick);
    on(N11, &TMainForm::N11Click);
    on(MailMeItm, &TMainForm::MailMeItmClick);
    for (QAction* a : {ClientsBut, ClientsItm})
        on(a, &TMainForm::ClientsClick);
    for (QAction* a : {BanksBut, BanksItm})
        on(a, &TMainForm::BanksClick);
    on(PlatKindItm, &TMainForm::PlatKindItmClick);
    on(PlatNaznItm, &TMainForm::PlatNaznItmClick);
    on(AuthorStatusesItm, &TMainForm::AuthorStatusesItmClick);
    on(PayBasesItm, &TMainForm::PayBasesItmClick);
    on(PayTypesItm, &TMainForm::PayTypesItmClick);
    on(SelectSrcItm, &TMainForm::BitBtn1Click);
    on(SelectDstItm, &TMainForm::BitBtn2Click);
    for (QAction* a : {RefreshContrsBut, RefreshContrsItm})
        on(a, &TMainForm::RefreshContrsDataClick);
    for (QAction* a : {PlatListBut, PlatListItm})
        on(a, &TMainForm::PlatListCLick);
    for (QAction* a : {CopyBut, CopyItm})
        on(a, &TMainForm::CopyFromListClick);
    on(EditTemplatesItem, &TMainForm::EditTemplatesItemClick);
    on(QueryItm, &TMainForm::QueryItmClick);
    const auto click = [this](auto* panel, auto signal, void (TMainForm::*handler)()) {
        connect(panel, signal, this, [this, handler] { command([this, handler] { (this->*handler)(); }); });
    };
    click(m_payer, &mainform::SidePanel::chooseClicked, &TMainForm::BitBtn1Click);
    click(m_recipient, &mainform::SidePanel::chooseClicked, &TMainForm::BitBtn2Click);
    click(m_lower, &mainform::Lower::selectPurposeClicked, &TMainForm::SelectNaznPlatClick);

    connect(ColorItm, &QAction::triggered, this, [this] { command([this] { ColorItmClick(ColorItm); }); });
    // Qt toggles a checkable action before it emits triggered. With the mark on, a click turns it
    // off and passes false; setChecked(true) puts it back, and ColorItmClick then turns it off
    // once. Without this step the two toggles would cancel out. setChecked does not emit
    // triggered, so there is no recursion.
    connect(ColorMI, &QAction::triggered, this, [this](bool checked) {
        // The menu item's mark is the handler's to toggle, after the tool item.
        ColorMI->setChecked(!checked);
        command([this] { ColorItmClick(ColorMI); });
    });
    connect(SpeedBar1, &TSpeedBar::doubleClicked, this, [this] { command([this] { SpeedBar1DblClick(); }); });
    connect(&m_header->TotalEd(), &DBNumberEdit::valueChanged, this,
            [this] { command([this] { TotalEdit1Change(); }); });
    connect(&m_lower->NDSEd(), &DBNumberEdit::valueChanged, this,
            [this] { command([this] { NDSEdChange(); }); });
}

// ---------------------------------------------------------------- settings of the window

void TMainForm::restoreSettings()
{
    // The order of steps matters: a placement that cannot be read must not stop the tool bar and
    // the colour marks from being restored, so failures are kept in a variable and thrown only at
    // the end.
    const IniFile ini(settingsFile(QString::fromLatin1(SettingsFile)));
    // A broken placement or tool bar list keeps its default; the rest is restored, then it is told.
    std::optional<BrokenSettingError> broken;
    std::optional<WindowPlacement> placement;
    try {
        placement = ini.readPlacement(section());
    } catch (const BrokenSettingError& e) {
        broken = e;
    }
    // After a broken placement the optional is still empty, so that case takes the same path as a
    // first run.
    if (placement) {
        restorePlacement(*this, *placement);
    } else {
        // First run: maximised. The normal size is the screen's room too, so that the window
        // fills the screen also where nothing maximises it.
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen)
            applyPlacement(*this, WindowPlacement{screen->availableGeometry(), true},
                           screen->availableGeometry());
        else
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    try {
        // Without a saved section the bar keeps the layout it was built with, instead of receiving
        // an empty list.
        if (ini.hasSection(speedBarSection()))
            SpeedBar1->setLayoutNames(ini.readStrings(speedBarSection()));
    } catch (const BrokenSettingError& e) {
        // Only the first failure is kept: a broken placement is the one told even if the tool bar
        // list is broken too.
        if (!broken)
            broken = e;
    }
    // Both marks default to on. setChecked does not emit triggered, so ColorItmClick does not run
    // here.
    ColorItm->setChecked(ini.readBool(section(), ColorItmKey, true));
    ColorMI->setChecked(ini.readBool(section(), ColorMIKey, true));
    if (broken)
        throw *broken;
}

// Writes the same sections and keys that restoreSettings() reads; a change to one needs the same
// change in the other. It runs on closing and after the tool bar setup.
void TMainForm::saveSettings()
{
    IniFile ini(settingsFile(QString::fromLatin1(SettingsFile)));
    ini.writePlacement(section(), placementOf(*this));
    ini.writeStrings(speedBarSection(), SpeedBar1->layoutNames());
    ini.writeBool(section(), ColorItmKey, ColorItm->isChecked());
    ini.writeBool(section(), ColorMIKey, ColorMI->isChecked());
    ini.save();
}

// ---------------------------------------------------------------- events

bool TMainForm::event(QEvent* event)
{
    // Returning true keeps the tip from QMainWindow, which would otherwise show it in its own
    // status bar.
    if (event->type() == QEvent::StatusTip) {
        OnAppHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    // Back from another window, the resting hint may be out of date. While there is none,
    // activation does not ask for one.
    if (event->type() == QEvent::WindowActivate && !m_restingHint.isEmpty())
        updateRestingHint();
    return QMainWindow::event(event);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; only a show made by the program runs FormShow().
    if (!event->spontaneous())
        guarded([this] { FormShow(); }, this);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Starts as false, so a close query that fails with an exception keeps the window open.
    bool mayClose = false;
    guarded([&] { mayClose = FormCloseQuery(); }, this);
    if (!mayClose) {
        event->ignore();
        return;
    }
    // Saved only once closing is certain, and under a guard of its own, so that a failed save does
    // not keep the window from closing.
    guarded([this] { saveSettings(); }, this);
    event->accept();
}

void TMainForm::checkWaitingPayer()
{
    // Several expose events can each queue this call before the first one runs; the later ones
    // find the flag cleared and do nothing.
    if (!m_payerCheckWaits)
        return;
    // Cleared before the check, not after: checkDefaultPayer() sets the flag again if the window
    // is once more not exposed, and clearing it later would lose that wait.
    m_payerCheckWaits = false;
    if (windowHandle())
        windowHandle()->removeEventFilter(this);
    // Only the new order the check was meant for, still untouched by a payer.
    const QString name = settings().defLab();
    // The name is read afresh from the settings, as the postponed call did not keep its own. An
    // order that has left the insert state or already has a payer is left alone.
    if (Plat.active() && Plat.state() == data::DataSetState::Insert && field("Src").isNull() &&
        !name.isEmpty())
        checkDefaultPayer(name);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Expose is delivered to the QWindow, not to this widget, hence the filter on windowHandle().
    // Returning false lets the window handle the event as usual.
    if (watched == windowHandle() && event->type() == QEvent::Expose && m_payerCheckWaits &&
        windowHandle()->isExposed()) {
        // After the expose is done: the dialog is modal and must not run inside the event.
        QTimer::singleShot(0, this, [this] { command([this] { checkWaitingPayer(); }); });
        return false;
    }
    if (watched == m_payer && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The background is whatever is no control: the gaps between the fields and the labels.
        const QWidget* under = m_payer->childAt(mouse->position().toPoint());
        // childAt() gives null over the bare panel. A double click on a label counts as background
        // too, while one on a field or button goes on to the normal handling.
        if (mouse->button() == Qt::LeftButton && (!under || qobject_cast<const QLabel*>(under))) {
            command([this] { Panel2DblClick(); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the order's lifecycle

void TMainForm::checkDefaultPayer(const QString& name)
{
    // The first order comes while the window is being shown, before it is on the screen: a
    // not-found dialog then would stand alone at the screen's corner. The check waits for the
    // window to appear, so that the dialog opens centred over it.
    QWindow* window = windowHandle();
    // A window not yet visible, or without a handle, does not wait and is checked at once. The
    // filter is installed only with the first waiting call; further calls just return.
    if (isVisible() && window && !window->isExposed()) {
        if (!m_payerCheckWaits) {
            m_payerCheckWaits = true;
            window->installEventFilter(this);
        }
        return;
    }
    // Found fills the payer; not found opens the payer-not-found dialog. When the keyboard is in
    // the box, leaving it is what checks it; otherwise the check is asked for, once either way.
    TZfDBLookupComboBox& box = m_payer->SrcLkp();
    // Read before the focus moves at the end. With the focus in the box, setFocus() on the
    // recipient makes it leave and so check itself; calling Check() as well would ask about a
    // missing payer twice.
    const bool leavingChecks = box.hasFocus();
    box.setText(name);
    if (!leavingChecks)
        box.Check();
    m_recipient->DstLkp().setFocus();
}

// ---------------------------------------------------------------- amount, VAT line, calculator

void TMainForm::TotalEdit1Change()
{
    DBNumberEdit& total = m_header->TotalEd();
    total.setStatusTip(OrderEditor::amountHint(total.amount()));
    // With the pointer already over the field no new status tip event comes, so the bar is updated
    // by hand.
    if (total.underMouse())
        OnAppHint(total.statusTip());
}

void TMainForm::useScriptDialogs()
{
    // A script's own message and input boxes open over the program's windows.
    static ScriptDialogs dialogs;
    // The shared host gets the object's address, so the object is static and outlives both this
    // call and the window.
    script::ScriptHost::shared().setUi(&dialogs);
}

void TMainForm::NDSEdChange()
{
    // Comes before vatChanged(), so that a script run by that change already has its dialogs.
    useScriptDialogs();
    m_editor.vatChanged(m_header->TotalEd().value(), m_lower->NDSEd().value());
}

void TMainForm::CalcCLick()
{
    // Noted before the calculator opens, because it decides where the result goes: into the
    // purpose text if that had the focus, otherwise into the amount.
    QWidget* active = focusWidget();
    data::Field& total = field("Total");
    // The calculator computes in floating point: the amount is a double only inside it.
    std::optional<double> initial;
    // An order without an amount starts the calculator with no value, which is kept apart from an
    // amount of zero.
    if (!total.isNull())
        initial = total.asCurrency().toDouble();
    const std::optional<double> result = CalculatorDialog::run(this, initial);
    if (!result)
        return;
    if (DBMemo& purpose = m_lower->RemarksMemo(); active == &purpose) {
        const QString text = CurToStr(u"%Р-%к"_s, Currency::fromDouble(*result));
        // textCursor() returns a copy, so it must be set back for the caret to end up after the
        // inserted text. A selection is replaced by the insertion. The amount stays as it was in
        // this branch.
        QTextCursor caret = purpose.textCursor();
        caret.insertText(text);
        purpose.setTextCursor(caret);
        return;
    }
    // The edit starts only when there is a result; a cancelled calculator leaves the order as it
    // was.
    if (!Plat.inEditState())
        Plat.edit();
    total.setCurrency(Currency::fromDouble(*result));
}

// ---------------------------------------------------------------- window commands

void TMainForm::OnAppHint(const QString& hint)
{
    // One line: a hint written on two would make the bar taller and the form jump.
    const QString text = GetLongHint(hint).replace(u'\n', u' ');
    // An empty tip, as sent when the pointer leaves a control, brings the resting hint back.
    StatusText->setText(text.isEmpty() ? m_restingHint : text);
}

void TMainForm::updateRestingHint()
{
    // The old text is needed to tell what the bar is showing. If it is empty or still holds the
    // old resting hint, the new one replaces it; a control's hint stays until its own tip is
    // cleared.
    const QString before = m_restingHint;
    guarded([this] { m_restingHint = m_restingHintOf ? m_restingHintOf() : QString(); }, this);
    if (StatusText->text().isEmpty() || StatusText->text() == before)
        StatusText->setText(m_restingHint);
}

QColor TMainForm::headerColor(bool marking)
{
    return QApplication::palette().color(marking ? QPalette::ToolTipBase : QPalette::Button);
}

QColor TMainForm::payerColor(bool marking)
{
    return marking ? QColor(192, 220, 192) : QApplication::palette().color(QPalette::Button);
}

QColor TMainForm::recipientColor(bool marking)
{
    return marking ? QColor(240, 202, 166) : QApplication::palette().color(QPalette::Button);
}

void TMainForm::paintPanel(QFrame* panel, const QColor& color)
{
    // Works on a copy of the panel's palette and changes only the window colour, so its other
    // colours stay.
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, color);
    panel->setPalette(p);
}

void TMainForm::setMarking(bool on)
{
    m_colorMarking = on;
    paintPanel(m_header, headerColor(on));
    paintPanel(m_payer, payerColor(on));
    paintPanel(m_recipient, recipientColor(on));
}

void TMainForm::ColorItmClick(QAction* sender)
{
    if (sender == ColorItm) {
        setMarking(ColorItm->isChecked()); // the tool item has toggled itself already
    } else {
        // From the menu the tool item has not toggled, so its state is the old one and is turned
        // over here. With both marks on, a menu click paints the panels plain, raises the tool
        // item, and the last line clears the menu mark.
        const bool wasDown = ColorItm->isChecked();
        setMarking(!wasDown);
        ColorItm->setChecked(!wasDown);
    }
    ColorMI->setChecked(!ColorMI->isChecked());
}

void TMainForm::Panel2DblClick()
{
    QColorDialog dialog(m_payer->palette().color(QPalette::Window), this);
    // The chosen colour lasts until setMarking() next paints the panels; saveSettings() does not
    // store it.
    if (Prompter::instance().exec(dialog) == QDialog::Accepted)
        paintPanel(m_payer, dialog.currentColor());
}

void TMainForm::SpeedBar1DblClick()
{
    TSpeedBarSetup dialog(*SpeedBar1, this);
    Prompter::instance().exec(dialog);
    // Saved at once and whatever the dialog's result, not only when the window closes.
    saveSettings();
}

void TMainForm::PrintSetButClick()
{
    print::printCommands().printerSetup(this);
}

void TMainForm::Preview()
{
    // The ids are passed as a function, not a value, so IDList() runs only if and when the shared
    // check calls it. Printing and form editing go through the same check and differ only in the
    // last command.
    print::checkedPrintCommand(
        field("Total").isNull(), [this] { return IDList(); },
        [this](const QString& ids) { print::printCommands().preview(ids, this); }, this);
}

void TMainForm::PrintButClick()
{
    print::checkedPrintCommand(
        field("Total").isNull(), [this] { return IDList(); },
        [this](const QString& ids) { print::printCommands().print(ids, this); }, this);
}

void TMainForm::EditFormClick()
{
    print::checkedPrintCommand(
        field("Total").isNull(), [this] { return IDList(); },
        [this](const QString& ids) { print::printCommands().design(ids, this); }, this);
}

void TMainForm::PropsNClick()
{
    Prompter::instance().exec(propsForm());
}

void TMainForm::ArcItmClick()
{
    const Settings& props = settings();
    // The archiver packs a folder; a server's database is copied on the server.
    if (data::isConnectionString(props.aliasLab())) {
        Prompter::instance().inform(
            this,
            u"База данных находится на сервере (%1): ее копию делает администратор "
            "сервера (например, командой pg_dump)"_s.arg(data::connectionTitle(props.aliasLab())),
            Prompter::Information);
        return;
    }
    // The window keeps working while the archiver runs; a second start must wait for the first.
    ArcItm->setEnabled(false);
    // The destructor enables the item again on leaving the function, also when runArchive()
    // throws; a plain call after it would be skipped then and leave the command disabled.
    struct Reenable
    {
        QAction* item;
        ~Reenable() { item->setEnabled(true); }
    } reenable{ArcItm};
    runArchive(props.arcEdit(), props.arcParamsEdit(), props.aliasLab(), this);
}

} // namespace kestrel
