/*
 * Shows the stored orders in a read-only grid, limited to a period, and passes the selected ones
 * to printing, bank export or plugin actions. The query has two macros, PERIOD and ORDER, and both
 * need a value before the table opens. Later changes of period or sorting go through
 * reopenKeepingLayout, which puts the column layout back afterwards. Commands that need order IDs
 * get them from IDList, while plugin actions work on the table's current row as it moves through
 * the selection. Saved settings are read on the first show and written whenever the dialog
 * finishes.
 */
#include "list/TPlatForm.h"

#include "controls/DBGrid.h"
#include "controls/DBNavigator.h"
#include "controls/DateEdit.h"
#include "controls/Prompter.h"
#include "data/Database.h"
#include "data/Field.h"
#include "data/IniFile.h"
#include "data/OrderView.h"
#include "directories/DirectoryParts.h"
#include "directories/DirectoryPlacement.h"
#include "directories/GridUtil.h"
#include "list/BankExchange.h"
#include "list/PeriodFilter.h"
#include "list/PlatActions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrel {

using namespace Qt::StringLiterals;

namespace {

// Pairs a field name, which is looked up in the table, with the title that its column shows.
struct Column
{
    const char* name;
    QString title;
};

// The grid's columns, in their order.
const Column PlatColumns[] = {
    {"No", u"Номер"_s},
    {"Date", u"Дата"_s},
    {"Total", u"Сумма"_s},
    {"OpKind", u"Вид оп."_s},
    {"PlatDate", u"Дата пл."_s},
    {"PlatOrder", u"Порядок пл."_s},
    {"SrcShortName", u"Плательщик"_s},
    {"SrcName", u"Имя плательщика"_s},
    {"SrcINN", u"ИНН плательщика"_s},
    {"SrcBank", u"Банк плательщика"_s},
    {"SrcBIK", u"Бик плательщика"_s},
    {"SrcAcc", u"Счет плательщ."_s},
    {"SrcKorAcc", u"Корсчет плательщ"_s},
    {"DstShortName", u"Получатель"_s},
    {"DstName", u"Имя получателя"_s},
    {"DstINN", u"ИНН получателя"_s},
    {"DstBank", u"Банк получателя"_s},
    {"DstBik", u"БИК получателя"_s},
    {"DstAcc", u"Счет получателя"_s},
    {"DstKorAcc", u"Корсчет получателя"_s},
    {"PlatKind", u"Вид платежа"_s},
    {"PlatNazn", u"Назн пл."_s},
    {"NDS", u"НДС"_s},
    {"NDSSTR", u"Строка НДС"_s},
    {"SrcKPP", u"КПП Плательщика"_s},
    {"DstKPP", u"КПП получателя"_s},
    {"PayerStatus", u"Статус "_s},
    {"OKATO", u"OKATO"_s},
    {"PayBase", u"База оплаты"_s},
    {"TaxPeriod", u"Нал. период"_s},
    {"DocNo", u"Номер документа"_s},
    {"DocDate", u"Дата документа"_s},
    {"PayType", u"Тип оплаты"_s},
    {"KBK", u"КБК"_s},
    {"UIN", u"УИН"_s},
};

// Fields the query returns because it selects everything, but which the grid does not show. IDList
// still reads ID from its hidden field.
const char* const HiddenFields[] = {"ID", "Rem", "Src", "SrcCode", "Dst", "DstCode"};

// Gives the column names joined by commas, beginning "No,Date,Total", which is the argument
// applyColumnLayout takes.
QString defaultLayout()
{
    QStringList names;
    for (const Column& c : PlatColumns)
        names << QString::fromLatin1(c.name);
    return names.join(u',');
}

QToolButton* toolButton(QWidget* parent, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

} // namespace

// Builds the window and opens the table with no date bounds; the saved period is applied only when
// the window is first shown. `actions` may be null, which leaves the actions menu empty. The
// pointer is kept but not owned, and the destructor uses it again, so the list has to outlive this
// window.
TPlatForm::TPlatForm(QWidget* parent, PlatActionList* actions)
    : QDialog(parent), RxDBGrid1(new DBGrid(this)), DBNavigator1(new DBNavigator(this)),
      FromEd(new DateEdit(this)), ToEd(new DateEdit(this)), BitBtn4(new QPushButton(u"Просмотр"_s, this)),
      BitBtn3(new QPushButton(u"Печать"_s, this)),
      RxSpeedButton3(toolButton(this, u"Поиск"_s, u"Поиск|Поиск записи по первым буквам поля"_s)),
      RxSpeedButton4(toolButton(this, u"Excel"_s, u"Экспорт в Excel"_s)),
      PlugBut(toolButton(this, u"Действия"_s, u"Дополнительные действия"_s)), PlugMenu(new QMenu(this)),
      OKBtn(new QPushButton(u"ОК"_s, this)), CancelBtn(new QPushButton(u"Отмена"_s, this)), m_actions(actions)
{
    setWindowTitle(u"Платежки"_s);
    Table1.setSql(u"SELECT * FROM Plat %PERIOD ORDER BY %ORDER"_s);
    Table1.setMacro(u"ORDER"_s, sortColumn(u"ID"_s));
    // Two null dates make the PERIOD macro empty, so the query becomes a plain SELECT over Plat
    // followed by its ORDER BY.
    applyPeriod(Table1, QDate(), QDate());
    Table1.setLive(true);
    // A plugin's action changes the listed orders: their texts are stored trimmed, as typed ones are.
    Table1.beforePost = [](data::DataSet& ds) { data::trimOrderTexts(ds); };
    Table1.open();
    setupFields();

    RxDBGrid1->setDataSource(&Table1);
    RxDBGrid1->setReadOnly(true);
    RxDBGrid1->setRowSelect(true);
    RxDBGrid1->setMultiSelect(true);
    applyColumnLayout(*RxDBGrid1, defaultLayout());

    DBNavigator1->setDataSource(&Table1);
    DBNavigator1->setHints(directoryNavigatorHints()); // the same ten hints
    FromEd->setToolTip(u"Начало периода за который просматривается список платежек"_s);
    ToEd->setToolTip(u"Конец периода за который просматривается список платежек."_s);
    BitBtn4->setToolTip(u"Просмотр|Предварительный просмотр выбранных платежек"_s);
    BitBtn3->setToolTip(u"Печать|Вывод выбранных платежек на принтер"_s);
    // Both print buttons stay disabled until setPrintEntryPoints supplies something for them to
    // call.
    BitBtn4->setEnabled(false);
    BitBtn3->setEnabled(false);
    OKBtn->setToolTip(u"Выйти с сохраниением изменений"_s);
    CancelBtn->setToolTip(u"Выйти без сохранения изменений"_s);
    PlugBut->setMenu(PlugMenu);
    PlugBut->setPopupMode(QToolButton::InstantPopup);

    dbSearcher.setDataSet(&Table1);
    dbSearcher.setSearchKind(TSearchKind::skExtended);
    Export.setDataSet(&Table1);
    Export.setWorksheetName(u"Платежки"_s);

    // An action whose caption cannot be read ends the menu there; the items before it stay.
    if (m_actions)
        guarded([&] {
            for (int i = 0; i < m_actions->count(); ++i) {
                QAction* item = PlugMenu->addAction(m_actions->caption(i));
                item->setData(i);
                // The index is captured by value, because the loop variable is gone by the time
                // the item is clicked.
                connect(item, &QAction::triggered, this,
                        [this, i] { guarded([&] { ExecExternal(i); }, this); });
            }
        });

    // The selected orders to the bank client's exchange file: a button and an item of the actions menu.
    auto* bankBtn = new QPushButton(u"В банк"_s, this);
    bankBtn->setObjectName(u"BankExportBtn"_s);
    bankBtn->setToolTip(u"Выгрузить в банк|Запись выбранных платежек в файл обмена с банк-клиентом"_s);
    // The button and the grid's context menu share this handler, so both export the same selection
    // and report failures the same way.
    const auto exportSelected = [this] { guarded([&] { exportOrdersToBank(this, IDList()); }, this); };
    connect(bankBtn, &QPushButton::clicked, this, exportSelected);
    auto* bankItem = new QAction(u"Выгрузить в банк"_s, this);
    bankItem->setObjectName(u"BankExportItm"_s);
    connect(bankItem, &QAction::triggered, this, exportSelected);
    RxDBGrid1->addAction(bankItem);
    RxDBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(BitBtn4, &QPushButton::clicked, this, [this] { guarded([&] { BitBtn4Click(); }, this); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { guarded([&] { BitBtn3Click(); }, this); });
    connect(RxSpeedButton3, &QToolButton::clicked, this,
            [this] { guarded([&] { RxSpeedButton3Click(); }, this); });
    connect(RxSpeedButton4, &QToolButton::clicked, this,
            [this] { guarded([&] { RxSpeedButton4Click(); }, this); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(RxDBGrid1, &DBGrid::titleClicked, this,
            [this](data::Field* f) { guarded([&] { RxDBGrid1TitleClick(f); }, this); });
    // The navigator's refresh reads the list anew for the period now in the edits.
    connect(DBNavigator1, &DBNavigator::clicked, this, [this](DBNavigator::Button b) {
        // The other navigator buttons need nothing from this window, so only refresh is handled
        // here.
        if (b == DBNavigator::nbRefresh)
            guarded([&] { RefreshList(); }, this);
    });

    auto* period = new QHBoxLayout;
    period->addWidget(new QLabel(u"с"_s, this));
    period->addWidget(FromEd);
    period->addWidget(new QLabel(u"по"_s, this));
    period->addWidget(ToEd);
    period->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(DBNavigator1);
    buttons->addWidget(BitBtn4);
    buttons->addWidget(BitBtn3);
    buttons->addWidget(bankBtn);
    buttons->addWidget(RxSpeedButton3);
    buttons->addWidget(RxSpeedButton4);
    buttons->addWidget(PlugBut);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* heading = new QLabel(u"Список платежек"_s, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(buttons);
    layout->addLayout(period);
    layout->addWidget(RxDBGrid1, 1);
    resize(900, 560);
}

// The actions are told to let go of the table while it is still open and alive; after this
// destructor the reference they were given would dangle.
TPlatForm::~TPlatForm()
{
    if (m_actions)
        m_actions->released(Table1);
    Table1.close();
}

// Has to run after every opening, since reopening creates new field objects without these
// settings. A name the table lacks is skipped.
void TPlatForm::setupFields()
{
    for (const char* name : HiddenFields)
        if (data::Field* f = Table1.findField(QString::fromLatin1(name)))
            f->setVisible(false);
    for (const Column& c : PlatColumns)
        if (data::Field* f = Table1.findField(QString::fromLatin1(c.name)))
            f->setDisplayLabel(c.title);
}

void TPlatForm::setPrintEntryPoints(std::function<void(const QString&)> preview,
                                    std::function<void(const QString&)> print)
{
    m_preview = std::move(preview);
    m_print = std::move(print);
    // The members are tested, not the parameters, which have just been moved from. Passing an
    // empty function disables its button again.
    BitBtn4->setEnabled(bool(m_preview));
    BitBtn3->setEnabled(bool(m_print));
}

// Shared path for everything that reads the list again. The row being edited is settled first,
// then the layout is saved and the period macro is rebuilt from the date edits, and only then does
// `reopen` run. A click on a column title therefore also picks up dates changed since the last
// refresh.
void TPlatForm::reopenKeepingLayout(const std::function<void()>& reopen)
{
    if (Table1.active())
        Table1.checkBrowseMode();
    const QString layout = columnLayout(*RxDBGrid1);
    applyPeriod(Table1, FromEd->date(), ToEd->date());
    keepHorizontalPosition(*RxDBGrid1, [&] {
        reopen();
        // Comes after `reopen`, because the reopening may have rebuilt the columns that the layout
        // applies to.
        applyColumnLayout(*RxDBGrid1, layout);
    });
}

void TPlatForm::RefreshList()
{
    reopenKeepingLayout([this] {
        // Fields are made anew by the reopening: their titles, and the sort marker, are carried over.
        QHash<QString, QString> titles;
        // The titles are copied out by field name before the close, since the field objects do not
        // survive it.
        for (const auto& f : Table1.fields())
            titles.insert(f->fieldName(), f->displayLabel());
        Table1.close();
        Table1.open();
        setupFields();
        // Runs after setupFields so that the carried-over titles replace the standard ones; the
        // other way round, the sort marker would be lost.
        for (const auto& f : Table1.fields())
            if (titles.contains(f->fieldName()))
                f->setDisplayLabel(titles.value(f->fieldName()));
        RxDBGrid1->updateColumns();
    });
}

// Builds the list that printing and bank export take: with orders 12 and 7 selected it returns
// "12,7". With no selection the current row stands in, giving a single ID. A closed or empty table
// gives an empty string.
QString TPlatForm::IDList()
{
    // A pending edit is stored first, because the callers work from the orders in the database and
    // moving through the selection would leave the edited row.
    if (Table1.inEditState())
        Table1.post();
    if (!Table1.active() || Table1.isEmpty())
        return {};
    const data::Bookmark here = Table1.bookmark();
    QStringList ids;
    const std::vector<data::Bookmark> selected = RxDBGrid1->selectedBookmarks();
    if (selected.empty()) {
        ids << QString::number(Table1.fieldByName(u"ID"_s).asInteger());
    } else {
        // The grid need not follow the visit: it is put back where it was.
        Table1.disableControls();
        // The guard switches the controls back on even if a move to a bookmark throws.
        const auto enable = qScopeGuard([this] { Table1.enableControls(); });
        for (const data::Bookmark& b : selected) {
            Table1.gotoBookmark(b);
            ids << QString::number(Table1.fieldByName(u"ID"_s).asInteger());
        }
        // Returns to the starting row while the controls are still disabled, so the grid does not
        // show the rows visited in between.
        Table1.gotoBookmark(here);
    }
    return ids.join(u',');
}

void TPlatForm::BitBtn4Click()
{
    // An empty list is not filtered out here: the callback then receives an empty string.
    if (m_preview)
        m_preview(IDList());
}

void TPlatForm::BitBtn3Click()
{
    if (m_print)
        m_print(IDList());
}

void TPlatForm::RxSpeedButton3Click()
{
    dbSearcher.Execute(Table1.findField(u"No"_s));
}

void TPlatForm::RxSpeedButton4Click()
{
    Export.setDataSet(&Table1);
    Export.ExportDataset(this);
}

void TPlatForm::RxDBGrid1TitleClick(data::Field* field)
{
    if (!field)
        return;
    const QString name = field->fieldName();
    // Clicks on the date and number titles are ignored, so the list keeps its current order. The
    // comparison disregards case.
    if (name.compare(u"Date"_s, Qt::CaseInsensitive) == 0 || name.compare(u"No"_s, Qt::CaseInsensitive) == 0)
        return;
    reopenKeepingLayout([&] { PerformTitleClick(*RxDBGrid1, *field, Table1); });
}

// Runs one plugin action over the selected orders, or over the current row when none is selected.
// An index outside the action list does nothing. Before and After frame the whole run, while Exec
// is called once per order with the table standing on it.
void TPlatForm::ExecExternal(int index)
{
    if (!m_actions || index < 0 || index >= m_actions->count())
        return;
    // The pending edit is stored before the bookmarks are taken, so the action sees the row as the
    // user left it.
    if (Table1.inEditState())
        Table1.post();
    const data::Bookmark here = Table1.bookmark();
    const std::vector<data::Bookmark> selected = RxDBGrid1->selectedBookmarks();
    // The whole run is one write: one sync of the file, not one per order. A run stopped by a
    // failure keeps what it stored before it.
    data::WriteBatch batch(Table1.databaseName());
    if (selected.empty()) {
        m_actions->Before(index);
        m_actions->Exec(index, Table1);
        m_actions->After(index);
        batch.commit();
        return;
    }
    m_actions->Before(index);
    for (const data::Bookmark& b : selected) {
        Table1.gotoBookmark(b);
        m_actions->Exec(index, Table1);
    }
    // The cursor is back on the user's row before After is called, so After does not find the
    // table on the last selected order.
    Table1.gotoBookmark(here);
    m_actions->After(index);
    batch.commit();
}

void TPlatForm::showEvent(QShowEvent* event)
{
    // Only the first show restores the settings; a later show keeps the period and layout the
    // window already has.
    if (!m_shown) {
        m_shown = true;
        // Must come before RefreshList, which takes the period from the date edits and carries
        // over the column layout found in the grid.
        restoreSettings();
        guarded([this] { RefreshList(); }, this);
    }
    QDialog::showEvent(event);
}

void TPlatForm::restoreSettings()
{
    const QString section = QString::fromLatin1(Section);
    restoreFormPlacement(*this, section);
    guarded([&] {
        const IniFile ini(directoriesIniPath());
        // A date that cannot be parsed becomes a null date, which leaves that side of the period
        // open.
        const auto date = [&](const char* key) {
            return DateEdit::parseDate(ini.readString(section, QString::fromLatin1(key))).value_or(QDate());
        };
        FromEd->setDate(date("FromEd"));
        ToEd->setDate(date("ToEd"));
        const int kind = ini.readInteger(section, u"SearchKind"_s, int(TSearchKind::skExtended));
        // The stored number is checked against the range from skNormal to skContext before the
        // cast; a number outside it leaves the extended search set by the constructor.
        if (kind >= int(TSearchKind::skNormal) && kind <= int(TSearchKind::skContext))
            dbSearcher.setSearchKind(TSearchKind(kind));
        const QString columns = ini.readString(section, u"Columns"_s);
        // Without a stored layout the grid keeps the default one applied in the constructor.
        if (!columns.isEmpty())
            applyColumnLayout(*RxDBGrid1, columns);
    });
}

void TPlatForm::storeSettings()
{
    const QString section = QString::fromLatin1(Section);
    storeFormPlacement(*this, section);
    guarded([&] {
        IniFile ini(directoriesIniPath());
        // With the century, whatever year width the edits show: the period must come back as it was.
        const auto text = [](const DateEdit* e) { return e->date().toString(u"dd.MM.yyyy"_s); };
        ini.writeString(section, u"FromEd"_s, text(FromEd));
        ini.writeString(section, u"ToEd"_s, text(ToEd));
        ini.writeInteger(section, u"SearchKind"_s, int(dbSearcher.SearchKind()));
        ini.writeString(section, u"Columns"_s, columnLayout(*RxDBGrid1));
        ini.save();
    });
}

// Both buttons end up here, because accept and reject call done with their result code.
void TPlatForm::done(int result)
{
    // OK stores the row being edited, the open cell with it, and stays open when that fails; Cancel
    // ("Выйти без сохранения изменений") drops both.
    if (result == QDialog::Accepted) {
        const bool stored = guarded(
            [this] {
                RxDBGrid1->writeEditor();
                if (Table1.active() && Table1.inEditState())
                    Table1.checkBrowseMode();
            },
            this);
        // Returning without calling QDialog::done is what keeps the window open, with the edit
        // still there to be corrected. The settings are not written in that case.
        if (!stored)
            return;
    } else {
        RxDBGrid1->cancelEditor();
        if (Table1.active() && Table1.inEditState())
            guarded([this] { Table1.cancel(); }, this);
    }
    // Period, search kind and columns are saved after Cancel as well; Cancel discards only changes
    // to the order being edited.
    storeSettings();
    QDialog::done(result);
}

} // namespace kestrel
