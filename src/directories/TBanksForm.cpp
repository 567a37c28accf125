/*
 * Edits the bank list in a cached query and, as a picker, returns the chosen bank. The constructor
 * opens Qry, prepares its fields, binds the controls and attaches RowChecks to the current row.
 * Edits stay in the cache until OKBtnClick() applies them. Sorting reopens the query, so
 * GridTitleClick() replays the edits from m_changes, while loading the directory is refused as
 * long as changes wait. OK and Cancel both pass through done(), which stores the layout, and
 * ChooseBank() reads the result before the form is destroyed.
 */
#include "directories/TBanksForm.h"

#include "controls/BindField.h"
#include "controls/DBEdit.h"
#include "controls/DBGrid.h"
#include "controls/DBNavigator.h"
#include "controls/Prompter.h"
#include "controls/TZfDBSearchEdit.h"
#include "controls/WindowCaption.h"
#include "data/Field.h"
#include "data/IniFile.h"
#include "directories/BankDirectoryImport.h"
#include "directories/DirectoryParts.h"
#include "directories/DirectoryPlacement.h"
#include "directories/GridUtil.h"
#include "directories/RowChecks.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrel {

using namespace Qt::StringLiterals;

namespace {

struct Column
{
    const char* name;
    QString label;
    int width;
};

// Widths in characters, for the values these fields hold rather than their sizes.
const Column BankColumns[] = {
    {"Name", u"Название"_s, 40}, {"BIK", u"БИК"_s, 11}, {"KorAcc", u"Корсчет"_s, 22}};

} // namespace

TBanksForm::TBanksForm(QWidget* parent)
    : QDialog(parent), Navigator(nullptr), OKBtn(new QPushButton(u"ОК"_s, this)),
      CancelBtn(new QPushButton(u"Отмена"_s, this)), Grid(new DBGrid(this)), BIKEd(new DBEdit(this)),
      KorAccEd(new DBEdit(this)), FieldCombo(new QComboBox(this)), SearchEd(new TZfDBSearchEdit(this)),
      m_changes(Qry, u"ID"_s)
{
    setCaption(*this, u"Банки"_s);
    Qry.setSql(u"SELECT * FROM Bank ORDER BY %ORDER"_s);
    // The SQL text has %ORDER in it, so the macro needs a value before the query is opened.
    Qry.setMacro(u"ORDER"_s, sortColumn(u"Name"_s));
    Qry.setCachedUpdates(true);
    // The insert names no ID: the database assigns it and the cached row keeps a null one, which
    // currentBankId() has to resolve.
    Qry.setUpdateSql(u"insert into Bank (Name, BIK, KorAcc) values (:Name, :BIK, :KorAcc)"_s,
                     u"update Bank set Name = :Name, BIK = :BIK, KorAcc = :KorAcc where ID = :OLD_ID"_s,
                     u"delete from Bank where ID = :OLD_ID"_s);
    Qry.open();
    setupFields();

    Grid->setDataSource(&Qry);
    Navigator = directoryNavigator(this, Grid);
    bindField(BIKEd, Qry, u"BIK"_s);
    bindField(KorAccEd, Qry, u"KorAcc"_s);
    const int accountWidth = BIKEd->fontMetrics().horizontalAdvance(QString(24, u'0'));
    BIKEd->setMinimumWidth(accountWidth);
    KorAccEd->setMinimumWidth(accountWidth);
    bindField(SearchEd, Qry, u"Name"_s);
    SearchEd->setToolTip(u"Набирайте первые буквы имени банка для его быстрого поиска"_s);
    OKBtn->setToolTip(u"Записать изменения и выйти"_s);
    CancelBtn->setToolTip(u"Отменить изменения и выйти"_s);
    // Needs the labels and visibility from setupFields() and the field SearchEd was just bound to.
    buildFieldChooser();

    // Enter writes nothing: OK is pressed only by itself, and Enter in the quick search searches.
    for (QPushButton* b : {OKBtn, CancelBtn})
        b->setAutoDefault(false);
    SearchEd->installEventFilter(this);
    connect(OKBtn, &QPushButton::clicked, this, &TBanksForm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Grid, &DBGrid::titleClicked, this,
            [this](data::Field* f) { guarded([&] { GridTitleClick(f); }, this); });
    connect(FieldCombo, &QComboBox::currentIndexChanged, this, &TBanksForm::FieldComboChange);

    // The Bank of Russia's directory loaded into the list; the current row's requisites checked.
    auto* loadBtn = new QPushButton(u"Загрузить справочник БИК..."_s, this);
    loadBtn->setObjectName(u"LoadBikBtn"_s);
    loadBtn->setAutoDefault(false);
    loadBtn->setToolTip(u"Загрузить справочник БИК Банка России (ED807, XML или ZIP)"_s);
    connect(loadBtn, &QPushButton::clicked, this, [this] {
        guarded(
            [this] {
                // Stores an unfinished edit into the cache first, so the test below counts it as a
                // change too.
                Qry.checkBrowseMode();
                // Closing the query would lose the cached edits, so the load is refused while
                // there are any; guarded() takes the exception.
                if (!m_changes.empty() || Qry.updatesPending())
                    throw Error(u"Сначала запишите изменения списка банков (ОК) или отмените их."_s);
                if (!importBankDirectory(this))
                    return;
                // Read before the close, while the grid still has its columns, and applied to the
                // new ones afterwards.
                const QString layout = columnLayout(*Grid);
                Qry.close();
                Qry.open();
                // The reopened query's fields are new, shown all: the grid takes the columns anew.
                setupFields();
                Grid->updateColumns();
                applyColumnLayout(*Grid, layout);
            },
            this);
    });
    // A missing or bad field reads as an empty string, so the check can run whatever state the row
    // is in.
    const auto text = [this](const char* name) {
        const data::Field* f = Qry.findField(QString::fromLatin1(name));
        return f && !f->isBad() ? f->asString().trimmed() : QString();
    };
    // `text` is captured by value because the check runs long after the constructor has returned.
    auto* checks = new RowChecks(this, [this, text]() -> QList<exchange::Finding> {
        // The edit state is asked too, so that the first bank typed into an empty list is checked
        // before it is stored.
        if (!Qry.active() || (Qry.isEmpty() && !Qry.inEditState()))
            return {};
        return exchange::checkBank(text("BIK"), text("KorAcc"));
    });
    checks->setObjectName(u"BankChecks"_s);
    checks->watch(Qry);
    checks->showOn(u"BIK"_s, BIKEd);
    checks->showOn(u"KorAcc"_s, KorAccEd);
    auto* warnings = new QLabel(this);
    warnings->setWordWrap(true);
    // With the width limited, a long message wraps downwards instead of widening the side column.
    warnings->setMaximumWidth(BIKEd->minimumWidth() + 80);
    warnings->setVisible(false);
    checks->setSummary(warnings);

    auto* top = new QHBoxLayout;
    top->addWidget(Navigator);
    top->addWidget(loadBtn);
    top->addStretch();
    top->addWidget(OKBtn);
    top->addWidget(CancelBtn);

    auto* search = new QGroupBox(u" Быстрый поиск "_s, this);
    auto* searchRows = new QFormLayout(search);
    searchRows->addRow(u"По полю:"_s, FieldCombo);
    searchRows->addRow(u"Искать:"_s, SearchEd);
    auto* side = new QVBoxLayout;
    auto* current = new QFormLayout;
    current->addRow(u"БИК:"_s, BIKEd);
    current->addRow(u"Корсчет"_s, KorAccEd);
    side->addLayout(current);
    side->addWidget(warnings);
    side->addWidget(search);
    side->addStretch();

    auto* body = new QHBoxLayout;
    body->addWidget(Grid, 1);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(directoryHeading(this, u"Список банков"_s));
    layout->addLayout(body, 1);
    // At first the window is as wide as the grid needs to show every column whole, "Корсчет" too;
    // the user may make it narrower.
    Grid->setMinimumWidth(columnsWidth(*Grid));
    // The grid's temporary minimum makes the size hint include all columns: a hint of 1000 opens
    // the window 1000 wide, one of 700 gives 820.
    resize(std::max(820, minimumSizeHint().width()), 480);
    Grid->setMinimumWidth(0);
    // Comes last, so a stored placement and column layout are applied over the sizes computed
    // above.
    restoreLayout();
}

TBanksForm::~TBanksForm()
{
    // The controls let go of the fields before the query goes; the cache is dropped unwritten.
    Qry.close();
}

// Works on the fields of the open query, so it has to run again whenever the query is closed and
// opened by hand.
void TBanksForm::setupFields()
{
    Qry.fieldByName(u"ID"_s).setVisible(false);
    for (const Column& c : BankColumns) {
        data::Field& f = Qry.fieldByName(QString::fromLatin1(c.name));
        f.setDisplayLabel(c.label);
        f.setDisplayWidth(c.width);
    }
}

// Both lists grow together, so a position in the combo box is also the position of the field name.
// They are only appended to: a second call would double them.
void TBanksForm::buildFieldChooser()
{
    for (const auto& f : Qry.fields()) {
        if (!f->visible())
            continue;
        FieldLabels << f->displayLabel();
        FieldNames << f->fieldName();
    }
    const QSignalBlocker quiet(FieldCombo);
    FieldCombo->addItems(FieldLabels);
    // A search field not in the list gives -1, which leaves the combo box without a selection.
    FieldCombo->setCurrentIndex(int(FieldNames.indexOf(SearchEd->dataField())));
}

bool TBanksForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SearchEd && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded([this] { SearchEd->Search(); }, this);
            // The key ends here; passed on, it would reach the dialog's own handling of Enter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TBanksForm::FieldComboChange(int index)
{
    // The combo box reports -1 when its selection is cleared; the search then keeps its field.
    if (index >= 0 && index < FieldNames.size())
        SearchEd->setDataField(FieldNames.at(index));
}

void TBanksForm::GridTitleClick(data::Field* field)
{
    if (!field)
        return;
    // Reopening drops the cache and the edit in progress: the edit is stored into the cache first,
    // and the cache is made again in the reopened query.
    Qry.checkBrowseMode();
    // Taken before the sort reopens the query and put back after the replay, so sorting doesn't
    // reset the columns.
    const QString layout = columnLayout(*Grid);
    keepHorizontalPosition(*Grid, [&] {
        PerformTitleClick(*Grid, *field, Qry);
        m_changes.replay();
        applyColumnLayout(*Grid, layout);
    });
}

void TBanksForm::OKBtnClick()
{
    const bool stored = guarded(
        [this] {
            Qry.checkBrowseMode(); // stores the row being edited
            Qry.applyUpdates();
            // Reached only when applyUpdates() succeeded. After a failure the recorded changes
            // remain, so a later sort can still replay them and the directory load stays refused.
            m_changes.clear();
        },
        this);
    if (stored)
        accept();
}

// Tries the row's own ID first. A row without one is either still unwritten, which gives -1, or
// was stored by OK and is looked up by its values.
int TBanksForm::currentBankId()
{
    if (!Qry.active() || Qry.isEmpty())
        return -1;
    const data::Field& id = Qry.fieldByName(u"ID"_s);
    if (!id.isNull())
        return id.asInteger();
    if (Qry.updatesPending())
        return -1;
    // A bank added here was stored by OK without its row learning the new ID: the newest bank with
    // the same values is that row.
    data::Query find;
    // IS matches a null parameter with a null column, where = would find nothing for a bank
    // without a KorAcc. If banks 5 and 9 hold the same values, max(ID) gives 9; with no match it
    // gives one row holding null, hence the test below.
    find.setSql(
        u"SELECT max(ID) AS ID FROM Bank WHERE Name IS :Name AND BIK IS :BIK AND KorAcc IS :KorAcc"_s);
    for (const char* name : {"Name", "BIK", "KorAcc"})
        find.setParam(QString::fromLatin1(name), Qry.fieldByName(QString::fromLatin1(name)).value());
    find.open();
    const QVariant v = find.fieldByNumber(0).value();
    return v.isNull() ? -1 : v.toInt();
}

void TBanksForm::restoreLayout()
{
    restoreFormPlacement(*this, QString::fromLatin1(Section));
    guarded([this] {
        const IniFile ini(directoriesIniPath());
        applyColumnLayout(*Grid, ini.readString(QString::fromLatin1(Section), u"Columns"_s));
    });
}

void TBanksForm::storeLayout()
{
    storeFormPlacement(*this, QString::fromLatin1(Section));
    // Guarded apart from the placement, so a failed write of the ini file doesn't keep the window
    // from closing.
    guarded([this] {
        IniFile ini(directoriesIniPath());
        ini.writeString(QString::fromLatin1(Section), u"Columns"_s, columnLayout(*Grid));
        ini.save();
    });
}

// accept() and reject() both end here, so the layout is kept after Cancel as well. It is read
// while the query is still open; the destructor closes it later.
void TBanksForm::done(int result)
{
    if (result != QDialog::Accepted)
        Grid->cancelEditor(); // OK wrote it with the row
    storeLayout();
    QDialog::done(result);
}

int ChooseBank(QWidget* parent, int current)
{
    TBanksForm form(parent);
    // The result is not looked at: a bank that is no longer listed doesn't stop the window from
    // opening.
    if (current >= 0)
        form.Qry.locate(u"ID"_s, current);
    if (Prompter::instance().exec(form) != QDialog::Accepted)
        return -1;
    // Must be read while the form lives, since an added bank may need the query's current row to
    // find its ID.
    return form.currentBankId();
}

} // namespace kestrel
