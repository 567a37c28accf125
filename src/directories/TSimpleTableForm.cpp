#include "directories/TSimpleTableForm.h"

#include "controls/DBGrid.h"
#include "controls/DBNavigator.h"
#include "controls/FramePosition.h"
#include "controls/Prompter.h"
#include "controls/WindowCaption.h"
#include "data/Error.h"
#include "data/Field.h"
#include "directories/DirectoryParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrel {

using namespace Qt::StringLiterals;

TAuthorStatusesForm* AuthorStatusesForm = nullptr;
TPayBasesForm* PayBasesForm = nullptr;
TPayTypesForm* PayTypesForm = nullptr;

TSimpleTableForm::TSimpleTableForm(QWidget* parent, const QString& caption, const QString& table,
                                   const QList<Column>& columns)
    : QDialog(parent), Table(table), OKBtn(new QPushButton(u"ОК"_s, this)), Grid(new DBGrid(this))
{
    setCaption(*this, caption);
    keepFramePosition(*this); // the kept windows are shown again and again
    if (!Table.active())
        Table.open();
    setupFields(columns);
    m_key = columns.isEmpty() ? QString() : columns.front().field;
    Table.beforePost = [this](data::DataSet&) { requireKey(); };
    Grid->setDataSource(&Table);
    Grid->setMultiSelect(true);
    Grid->setRowSelect(true);
    Navigator = directoryNavigator(this, Grid);
    // Enter outside a cell is OK: the keyboard starts in the grid, and without a default button
    // the dialog would take the last one made (Cancel, where there is one).
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &TSimpleTableForm::OKBtnClick);

    auto* top = new QHBoxLayout;
    top->addWidget(Navigator);
    top->addStretch();
    top->addWidget(OKBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Grid, 1);
    resize(520, 360);
}

TSimpleTableForm::~TSimpleTableForm()
{
    if (Table.active() && Table.inEditState())
        Table.cancel();
    Table.close(); // the controls let go of the fields before the table goes
}

void TSimpleTableForm::setupFields(const QList<Column>& columns)
{
    for (const auto& f : Table.fields())
        f->setVisible(false);
    for (const Column& c : columns) {
        data::Field& f = Table.fieldByName(c.field);
        f.setVisible(true);
        f.setDisplayLabel(c.label);
        f.setDisplayWidth(c.width);
    }
}

// A row is known by its first column: without it the row is not stored. (A new row nobody typed in
// never gets here: leaving it or OK drops it.)
void TSimpleTableForm::requireKey()
{
    const data::Field* key = Table.findField(m_key);
    if (key && key->asString().trimmed().isEmpty())
        throw Error(u"Не заполнено поле «%1». Запись не сохранена."_s.arg(key->displayLabel()));
}

void TSimpleTableForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Grid->setFocus(); // the keyboard works in the rows, not on OK
}

void TSimpleTableForm::setHeading(const QString& text)
{
    if (!m_heading) {
        m_heading = directoryHeading(this, text);
        static_cast<QVBoxLayout*>(layout())->insertWidget(1, m_heading);
    }
    m_heading->setText(text);
}

QPushButton* TSimpleTableForm::addCancelButton(const QString& hint)
{
    auto* cancel = new QPushButton(u"Отмена"_s, this);
    cancel->setToolTip(hint);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_cancel = cancel;
    auto* top = static_cast<QHBoxLayout*>(layout()->itemAt(0)->layout());
    top->addWidget(cancel);
    return cancel;
}

void TSimpleTableForm::OKBtnClick()
{
    const bool stored = guarded(
        [this] {
            if (Table.inEditState())
                Table.checkBrowseMode(); // an untouched new row is dropped
        },
        this);
    if (stored)
        accept();
}

// OK writes the open cell (OKBtnClick stored it with its row). Cancel drops it; a window without
// Cancel only hides, keeping the cell's text in the row's pending edit; a value the field refuses
// keeps the window open.
void TSimpleTableForm::done(int result)
{
    if (result != QDialog::Accepted && m_cancel)
        Grid->cancelEditor();
    else if (!guarded([this] { Grid->writeEditor(); }, this))
        return;
    QDialog::done(result);
}

void TSimpleTableForm::ShowBeside()
{
    show();
    raise();
    activateWindow();
}

namespace {
QList<TSimpleTableForm::Column> codeAndDescription(const char* descField)
{
    return {{u"FCode"_s, u"Код"_s, 4}, {QString::fromLatin1(descField), u"Описание"_s, 50}};
}
} // namespace

TAuthorStatusesForm::TAuthorStatusesForm(QWidget* parent)
    : TSimpleTableForm(parent, u"Статусы составителя платежного документа"_s, u"TAuthorStatus.db"_s,
                       codeAndDescription("FDesc"))
{
}

TPayBasesForm::TPayBasesForm(QWidget* parent)
    : TSimpleTableForm(parent, u"Основания платежа"_s, u"TPayBase.DB"_s, codeAndDescription("FDesc"))
{
}

TPayTypesForm::TPayTypesForm(QWidget* parent)
    : TSimpleTableForm(parent, u"Типы платежа"_s, u"TPayType.DB"_s, codeAndDescription("Fdesc"))
{
}

} // namespace kestrel
