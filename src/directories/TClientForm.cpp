#include "directories/TClientForm.h"

#include "controls/BindField.h"
#include "controls/DBEdit.h"
#include "controls/DBGrid.h"
#include "controls/DBMemo.h"
#include "controls/DBNavigator.h"
#include "controls/Prompter.h"
#include "controls/QuietCursor.h"
#include "controls/ScreenFit.h"
#include "controls/TZfDBLookupComboBox.h"
#include "controls/TZfDBSearchEdit.h"
#include "controls/WindowCaption.h"
#include "data/Field.h"
#include "directories/DBCheckBox.h"
#include "directories/DirectoryParts.h"
#include "directories/DirectoryPlacement.h"
#include "directories/GridUtil.h"
#include "directories/RowChecks.h"
#include "directories/TscExcelExport.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrel {

using namespace Qt::StringLiterals;

// Follows the current enterprise for the default-payer check box.
class TClientForm::ClientLink : public data::DataLink
{
public:
    explicit ClientLink(TClientForm& form) : m_form(form) {}
    void activeChanged() override { sync(); }
    void dataSetChanged() override { sync(); }
    void recordChanged(data::Field*) override { sync(); }

private:
    void sync()
    {
        if (!QuietCursor::moving(dataSet()))
            m_form.SyncDefaultCh();
    }
    TClientForm& m_form;
};

namespace {

struct Column
{
    const char* name;
    QString label;
    int width;
};

// Widths in characters, for the values these fields hold rather than their sizes.
const Column ClientColumns[] = {{"ShortName", u"Краткое название"_s, 16},
                                {"INN", u"ИНН"_s, 12},
                                {"Name", u"Полное наименование"_s, 52},
                                {"KPP", u"КПП"_s, 10},
                                {"OKATO", u"ОКАТО"_s, 12}};

QToolButton* toolButton(QWidget* parent, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TClientForm::TClientForm(QWidget* parent)
    : QDialog(parent), ClientTab(u"Enterprise.db"_s), Accounts(u"Account.DB"_s), BankTab(u"BANK.DB"_s),
      DBSearch1(this), Grid(new DBGrid(this)), m_bank(this, ClientTab, BankTab),
      m_clientLink(std::make_unique<ClientLink>(*this))
{
    setCaption(*this, u"Клиенты"_s);
    openTables();
    Grid->setDataSource(&ClientTab);
    DBSearch1.setDataSet(&ClientTab);
    DBSearch1.setSearchKind(TSearchKind::skExtended);

    Splitter = new QSplitter(Qt::Horizontal, this);
    Pages = new QTabWidget(Splitter);
    Splitter->insertWidget(0, Grid);
    Pages->addTab(buildProperties(), u"Свойства"_s);
    Pages->addTab(buildAccounts(), u"Счета"_s);
    Pages->setCurrentIndex(0);
    Splitter->setStretchFactor(0, 3);
    Splitter->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildTopBar());
    layout->addWidget(directoryHeading(this, u"Список клиентов"_s));
    layout->addWidget(Splitter, 1);
    // The current enterprise's requisites and its current account checked against its bank's BIK.
    auto* warnings = new QLabel(this);
    warnings->setWordWrap(true);
    warnings->setVisible(false);
    layout->addWidget(warnings);
    auto* checks = new RowChecks(this, [this]() -> QList<exchange::Finding> {
        const auto text = [](data::DataSet& ds, const char* name) {
            const data::Field* f = ds.findField(QString::fromLatin1(name));
            return f && !f->isBad() ? f->asString().trimmed() : QString();
        };
        if (!ClientTab.active() || (ClientTab.isEmpty() && !ClientTab.inEditState()))
            return {};
        QString bik;
        if (const data::Field* bank = ClientTab.findField(u"Bank"_s);
            bank && !bank->isBad() && !bank->isNull())
            bik = BankTab.lookup(u"ID"_s, bank->value(), u"BIK"_s).toString().trimmed();
        QStringList accounts;
        if (Accounts.active() && (!Accounts.isEmpty() || Accounts.inEditState()))
            if (const QString no = text(Accounts, "No"); !no.isEmpty())
                accounts << no;
        return exchange::checkEnterprise(text(ClientTab, "INN"), text(ClientTab, "KPP"),
                                         text(ClientTab, "OKATO"), bik, accounts);
    });
    checks->setObjectName(u"ClientChecks"_s);
    checks->watch(ClientTab);
    checks->watch(Accounts);
    checks->showOn(u"INN"_s, INNEd);
    checks->showOn(u"KPP"_s, KPPEd);
    checks->showOn(u"OKATO"_s, OKATOEd);
    checks->showOn(u"No"_s, AccGrid);
    checks->setSummary(warnings);
    resize(1120, 620);
    fitOnScreen(*this); // a small screen gets a narrower window, the pages losing the width first
    // The grid shows the short name, INN and the full name whole; the pages take the rest.
    layout->activate();
    const int grid = columnsWidth(*Grid, 3);
    Splitter->setSizes({grid, Splitter->width() - Splitter->handleWidth() - grid});

    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
        const QWidget* page = AccGrid->parentWidget();
        if (from && page->isAncestorOf(from) && !(to && page->isAncestorOf(to)))
            guarded([this] { storeAccount(); }, this);
    });
    ClientTab.attach(m_clientLink.get());
    SyncDefaultCh();
    restoreFormPlacement(*this, QString::fromLatin1(Section));
    fitOnScreen(*this); // a placement stored on a larger screen
    // Enter in a field presses no button: neither the bank button (the first in the window, which
    // a dialog would make its default) nor OK, as in the bank window.
    for (QPushButton* b : {BankBtn, OKBtn, CancelBtn})
        b->setAutoDefault(false);
}

TClientForm::~TClientForm()
{
    // Hiding the dialog, which its base does after this, moves the focus: nothing of this window may
    // answer then.
    disconnect(m_focusWatch);
    ClientTab.detach(m_clientLink.get());
    // Edits still pending were not confirmed: they are dropped with the window.
    for (data::Table* t : {&Accounts, &ClientTab})
        if (t->active() && t->inEditState())
            t->cancel();
    // The controls let go of the fields before the tables go.
    for (data::Table* t : {&Accounts, &ClientTab, &BankTab})
        t->close();
}

void TClientForm::openTables()
{
    ClientTab.setIndexFieldNames(u"Name"_s);
    Accounts.setIndexName(u"indEnterprise"_s);
    Accounts.setMasterSource(&ClientTab, u"ID"_s);
    Accounts.beforeInsert = [this](data::DataSet&) { AccountsBeforeInsert(); };
    Accounts.beforePost = [this](data::DataSet&) { AccountsBeforePost(); };
    // An account being typed is stored before the enterprise grid moves on, while its enterprise is
    // still the current one: on a new enterprise, and when the focus leaves the accounts page (a
    // click on the enterprise grid, the quick search or a field).
    ClientTab.beforeInsert = [this](data::DataSet&) { storeAccount(); };
    BankTab.setIndexFieldNames(u"Name"_s);
    ClientTab.open();
    Accounts.open();
    BankTab.open();
    setupFields();
}

void TClientForm::setupFields()
{
    for (const auto& f : ClientTab.fields())
        f->setVisible(false);
    for (const Column& c : ClientColumns) {
        data::Field& f = ClientTab.fieldByName(QString::fromLatin1(c.name));
        f.setVisible(true);
        f.setDisplayLabel(c.label);
        f.setDisplayWidth(c.width);
    }
    Accounts.fieldByName(u"ID"_s).setVisible(false);
    Accounts.fieldByName(u"Enterprise"_s).setVisible(false);
    data::Field& no = Accounts.fieldByName(u"No"_s);
    no.setDisplayLabel(u"Номер"_s);
    no.setDisplayWidth(24);
}

QWidget* TClientForm::buildTopBar()
{
    auto* bar = new QWidget(this);
    Navigator = directoryNavigator(bar, Grid);
    ExportBtn = toolButton(bar, u"Excel"_s, u"Экспорт в Excel"_s);
    SearchBtn = toolButton(bar, u"Поиск"_s, u"Поиск записи"_s);
    SearchEd = new TZfDBSearchEdit(bar);
    bindField(SearchEd, ClientTab, u"ShortName"_s);
    SearchEd->setToolTip(u"Наберите первые буквы краткого имени предприятия для его поиска"_s);
    OKBtn = new QPushButton(u"ОК"_s, bar);
    OKBtn->setToolTip(u"Записать изменения и выйти"_s);
    CancelBtn = new QPushButton(u"Отмена"_s, bar);
    CancelBtn->setToolTip(u"Не записывать изменений и выйти"_s);
    connect(ExportBtn, &QToolButton::clicked, this, [this] { guarded([this] { ExportBtnClick(); }, this); });
    connect(SearchBtn, &QToolButton::clicked, this, [this] { guarded([this] { SearchBtnClick(); }, this); });
    connect(OKBtn, &QPushButton::clicked, this, &TClientForm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(Navigator);
    row->addWidget(ExportBtn);
    row->addWidget(SearchBtn);
    row->addSpacing(12);
    row->addWidget(new QLabel(u"Быстрый поиск:"_s, bar));
    row->addWidget(SearchEd, 1);
    row->addSpacing(12);
    row->addWidget(OKBtn);
    row->addWidget(CancelBtn);
    return bar;
}

QWidget* TClientForm::buildProperties()
{
    auto* page = new QWidget(this);
    NameMemo = new DBMemo(page);
    NameMemo->setOneLine(true);
    BankBtn = new QPushButton(u"Банк:"_s, page);
    BankBtn->setToolTip(u"Редактирование банков"_s);
    BankLkp = new TZfDBLookupComboBox(page);
    INNEd = new DBEdit(page);
    KPPEd = new DBEdit(page);
    OKATOEd = new DBEdit(page);
    IsSrcCh = new DBCheckBox(u"Плательщик"_s, page);
    IsSrcCh->setToolTip(u"Пославьте галочку, если клиент может быть плательщиком"_s);
    IsDstCh = new DBCheckBox(u"Получатель"_s, page);
    IsDstCh->setToolTip(u"Поставьте галочку, если клиент может быть получателем"_s);
    DefaultCh = new QCheckBox(u"По умолчанию"_s, page);
    DefaultCh->setToolTip(u"Поставьте галочку, чтобы клиент появлялся в платежке по умолчанию"_s);
    PlatAImMemo = new DBMemo(page);

    bindField(NameMemo, ClientTab, u"Name"_s);
    const std::pair<DBEdit*, const char*> edits[] = {{INNEd, "INN"}, {KPPEd, "KPP"}, {OKATOEd, "OKATO"}};
    for (const auto& [edit, field] : edits)
        bindField(edit, ClientTab, QString::fromLatin1(field));
    bindField(IsSrcCh, ClientTab, u"IsSrc"_s);
    bindField(IsDstCh, ClientTab, u"IsDst"_s);
    bindField(PlatAImMemo, ClientTab, u"PlatAIm"_s);

    bindBankLookup(BankLkp, ClientTab, BankTab);
    BankLkp->setToolTip(u"Наименование банка"_s);
    BankLkp->setButtonHint(u"Выбор из списка"_s);
    BankLkp->OnNotFound = [this](TZfDBLookupComboBox*) { BankLkpNotFound(); };
    connect(BankBtn, &QPushButton::clicked, this, [this] { guarded([this] { BankBtnClick(); }, this); });
    connect(DefaultCh, &QCheckBox::toggled, this, [this] {
        if (!m_syncingDefault)
            guarded([this] { DefaultChClick(); }, this);
    });

    auto* checks = new QHBoxLayout;
    checks->addWidget(IsSrcCh);
    checks->addWidget(IsDstCh);
    checks->addWidget(DefaultCh);
    checks->addStretch();
    auto* form = new QFormLayout(page);
    form->addRow(u"Полное наименование:"_s, NameMemo);
    form->addRow(BankBtn, BankLkp);
    form->addRow(u"ИНН:"_s, INNEd);
    form->addRow(u"КПП:"_s, KPPEd);
    form->addRow(u"ОКАТО:"_s, OKATOEd);
    form->addRow(checks);
    form->addRow(new QLabel(u"Назначение платежа:"_s, page));
    form->addRow(PlatAImMemo);
    return page;
}

QWidget* TClientForm::buildAccounts()
{
    auto* page = new QWidget(this);
    AccGrid = new DBGrid(page);
    AccGrid->setDataSource(&Accounts);
    AccNavigator = directoryNavigator(page, AccGrid);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(AccNavigator);
    layout->addWidget(AccGrid, 1);
    return page;
}

void TClientForm::AccountsBeforeInsert()
{
    // An account needs its enterprise's ID, which a new enterprise has only once it is stored.
    if (ClientTab.state() == data::DataSetState::Insert)
        ClientTab.post();
}

void TClientForm::storeAccount()
{
    if (Accounts.active() && Accounts.inEditState())
        Accounts.checkBrowseMode();
}

void TClientForm::AccountsBeforePost()
{
    // A new account got its enterprise when it was begun; it is stored also when the enterprise grid
    // has moved on (to another row, or to a new one with no ID yet), and keeps that enterprise.
    data::Field& enterprise = Accounts.fieldByName(u"Enterprise"_s);
    if (enterprise.isNull())
        enterprise.setValue(ClientTab.fieldByName(u"ID"_s).value());
}

void TClientForm::OKBtnClick()
{
    const bool stored = guarded(
        [this] {
            if (ClientTab.inEditState())
                ClientTab.post();
            if (Accounts.inEditState())
                Accounts.post();
        },
        this);
    if (stored)
        accept();
}

void TClientForm::BankLkpNotFound()
{
    const QString text = BankLkp->text();
    m_bank.BankLkpNotFound(text);
}

void TClientForm::DefaultChClick()
{
    settings().setDefLab(DefaultCh->isChecked() ? ClientTab.fieldByName(u"ShortName"_s).asString()
                                                : QString());
}

void TClientForm::SyncDefaultCh()
{
    m_syncingDefault = true;
    const data::Field* shortName = ClientTab.active() ? ClientTab.findField(u"ShortName"_s) : nullptr;
    // An empty default payer means none, not the enterprises without a short name.
    const QString defLab = settings().defLab();
    const bool isDefault = shortName && !defLab.isEmpty() && defLab == shortName->asString();
    DefaultCh->setChecked(isDefault);
    DefaultCh->setEnabled(shortName);
    m_syncingDefault = false;
}

void TClientForm::ExportBtnClick()
{
    TscExcelExport exporter;
    exporter.setDataSet(&ClientTab);
    exporter.setWorksheetName(u"Клиенты"_s);
    exporter.ExportDataset(this);
}

void TClientForm::SearchBtnClick()
{
    DBSearch1.Execute(&ClientTab.fieldByName(u"Name"_s));
}

int TClientForm::currentClientId() const
{
    if (!ClientTab.active() || ClientTab.isEmpty())
        return -1;
    const data::Field& id = ClientTab.fieldByName(u"ID"_s);
    return id.isNull() ? -1 : id.asInteger();
}

QString TClientForm::currentAccount() const
{
    if (!Accounts.active() || Accounts.isEmpty())
        return {};
    return Accounts.fieldByName(u"No"_s).asString();
}

void TClientForm::done(int result)
{
    // OK wrote the open cells with the rows; Cancel drops what they hold.
    if (result != QDialog::Accepted) {
        Grid->cancelEditor();
        AccGrid->cancelEditor();
    }
    storeFormPlacement(*this, QString::fromLatin1(Section));
    QDialog::done(result);
}

bool ChooseClient(QWidget* parent, int& id, QString& account)
{
    TClientForm form(parent);
    if (Prompter::instance().exec(form) != QDialog::Accepted)
        return false;
    id = form.currentClientId();
    account = form.currentAccount();
    return true;
}

} // namespace kestrel
