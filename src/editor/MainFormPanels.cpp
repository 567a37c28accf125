// The main window's panels: their controls, laid out as on the paper form.

#include "editor/MainFormPanels.h"

#include "controls/BindField.h"
#include "controls/DBDateEdit.h"
#include "controls/DBEdit.h"
#include "controls/DBLookupBox.h"
#include "controls/DBMemo.h"
#include "controls/DBNumberEdit.h"
#include "controls/TZfDBLookupComboBox.h"
#include "editor/Hints.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kestrel::mainform {

namespace {

// The part before the bar is the button's tooltip, the rest is for the status bar.
const QString CalendarHint =
    u"Календарик|Нажмите на кнопку с изображением календаря для выбора даты из календарика"_s;

// Makes a label without a parent; the layout it is added to gives it one. The buddy is the control
// that a mnemonic in the text would lead to.
QLabel* label(const QString& text, QWidget* buddy = nullptr, const QString& hint = {})
{
    auto* l = new QLabel(text);
    if (buddy)
        l->setBuddy(buddy);
    if (!hint.isEmpty())
        setHint(l, hint);
    return l;
}

// A labelled control in a row, `space` pixels after what the row holds already (none when 0).
void addField(QBoxLayout* row, int space, const QString& text, QWidget* control, const QString& hint = {},
              int stretch = 0)
{
    // The spacing is skipped in an empty row, so the first field starts at the row's margin
    // whatever `space` says.
    if (space > 0 && row->count() > 0)
        row->addSpacing(space);
    row->addWidget(label(text, control, hint));
    row->addWidget(control, stretch);
}

// The object name is set per panel, while the raised frame and the filled background are common; a
// panel that differs changes them after this call, as Lower does.
void panel(QFrame* f, const QString& name)
{
    f->setObjectName(name);
    f->setFrameStyle(QFrame::Panel | QFrame::Raised);
    f->setAutoFillBackground(true);
}

// A width for about `chars` characters of the edit's font.
int charsWide(const QWidget* w, int chars)
{
    // Measured by the digit 0 plus 16 pixels: with a digit 7 pixels wide, 8 characters give 7 * 8
    // + 16 = 72.
    return w->fontMetrics().horizontalAdvance(u'0') * chars + 16;
}

// Creates a control for one field and names it after the field, so "Date" gives "DateEd". It has
// no parent until a layout takes it, so each result must end up in a layout of the panel, which
// then owns it.
template <typename Control>
Control* bound(data::DataSet& dataSet, const QString& fieldName, const QString& hint = {})
{
    auto* c = new Control;
    c->setObjectName(fieldName + u"Ed"_s);
    bindField(c, dataSet, fieldName);
    if (!hint.isEmpty())
        setHint(c, hint);
    return c;
}

// The payer, recipient, account and purpose-code boxes: typing completes, leaving checks.
TZfDBLookupComboBox* combo(data::DataSet& dataSet, const QString& fieldName, data::DataSet& list,
                           const QString& key, const QString& display, int dropDownWidth, const QString& hint)
{
    auto* box = new TZfDBLookupComboBox;
    box->setObjectName(fieldName + u"Lkp"_s);
    box->setDropDownWith(dropDownWidth);
    box->setLookupSource(&list);
    box->setLookupField(key);
    box->setLookupDisplay(display);
    // Bound last, when the box already has its list, key and display fields to look the order's
    // value up with.
    bindField(box, dataSet, fieldName);
    if (!hint.isEmpty())
        setHint(box, hint);
    return box;
}

// Like combo, but makes a DBLookupBox, for the short code lists such as the payment kind or the
// payer status. `display` may name several fields separated by semicolons, as in "FCode;FDesc".
DBLookupBox* lookup(data::DataSet& dataSet, const QString& fieldName, data::DataSet& list, const QString& key,
                    const QString& display, int dropDownWidth = 0, const QString& hint = {})
{
    auto* box = new DBLookupBox;
    box->setObjectName(fieldName + u"Lkp"_s);
    box->setDropDownWidth(dropDownWidth);
    box->setLookupField(key);
    box->setLookupDisplay(display);
    box->setLookupSource(&list);
    bindField(box, dataSet, fieldName);
    if (!hint.isEmpty())
        setHint(box, hint);
    return box;
}

DBDateEdit* dateEdit(data::DataSet& dataSet, const QString& fieldName, const QString& hint = {})
{
    // `hint` goes to the edit, while its calendar button has a hint of its own. The 24 pixels come
    // on top of the width for ten characters: with 7-pixel digits, 70 + 16 + 24 = 110.
    DBDateEdit* d = bound<DBDateEdit>(dataSet, fieldName, hint);
    setHint(d->calendarButton(), CalendarHint);
    d->setFixedWidth(charsWide(d, 10) + 24);
    return d;
}

} // namespace

// Keeps a group of fields at the end of its row while the panel is wide enough for the whole row,
// else at the end of the next row, which has room: a small screen gets every field whole, a large
// one the row as it was.
class RowWrap : public QObject
{
public:
    RowWrap(QWidget* panel, QWidget* lead, QBoxLayout* wideRow, QBoxLayout* narrowRow, QWidget* tail)
        : QObject(panel), m_panel(panel), m_lead(lead), m_wideRow(wideRow), m_narrowRow(narrowRow),
          m_tail(tail)
    {
        // The group starts on the next row, in agreement with m_wide being false, and moves up
        // only when a resize shows that there is room. The panel must already have its layout with
        // both rows in it, because wholeRow reads the layout's margins.
        m_narrowRow->addWidget(m_tail, 1);
        panel->installEventFilter(this);
    }

    // The panel's width with the group on the next row.
    int narrowWidth() const { return m_panel->minimumSizeHint().width(); }
    // The panel's width with the whole row in one, at least or as it likes to be.
    int wholeRow(bool preferred) const
    {
        // The margins of the panel itself and of its layout both take width from the row, so they
        // are added on each side.
        const QMargins frame = m_panel->contentsMargins() + m_panel->layout()->contentsMargins();
        const auto width = [preferred](const QWidget* w) {
            return preferred ? w->sizeHint().width() : w->minimumSizeHint().width();
        };
        // Computed from the two groups and not from the row as it stands, so the result does not
        // depend on where the tail is now. Otherwise moving the tail would change the limit and
        // the group could jump back and forth.
        return width(m_lead) + m_wideRow->spacing() + width(m_tail) + frame.left() + frame.right();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The event carries the new width. It is passed on in any case, since the panel has to
        // handle its own resize.
        if (event->type() == QEvent::Resize)
            place(static_cast<QResizeEvent*>(event)->size().width());
        return false;
    }

private:
    void place(int width)
    {
        // The least widths decide. With a lead of 600, a tail of 250, a spacing of 18 and 14
        // pixels of margins the limit is 882: a panel 900 wide takes the whole row, one 880 wide
        // does not.
        const bool wide = width >= wholeRow(false);
        // Most resizes do not cross the limit, and then the layouts are left untouched.
        if (wide == m_wide)
            return;
        // m_wide still tells the new place here, so the row to take the group from is the opposite
        // one.
        m_wide = wide;
        (wide ? m_narrowRow : m_wideRow)->removeWidget(m_tail);
        // Right after the lead, before the empty stretch that ends the wide row.
        if (wide)
            m_wideRow->insertWidget(m_wideRow->indexOf(m_lead) + 1, m_tail, 1);
        else
            m_narrowRow->addWidget(m_tail, 1);
    }

    // The panel is also this object's parent. The rows and the two groups belong to the panel's
    // layout and widget tree; nothing is deleted here.
    QWidget* m_panel;
    QWidget* m_lead;
    QBoxLayout* m_wideRow;
    QBoxLayout* m_narrowRow;
    QWidget* m_tail;
    // Has to match the row that really holds the tail, because place() does nothing when the new
    // state equals it.
    bool m_wide = false;
};

// ---------------------------------------------------------------- header

Header::Header(data::DataSet& orders, data::DataSet& kinds, data::DataSet& statuses)
{
    panel(this, u"HeaderPanel"_s);
    auto* NoEd = bound<DBEdit>(orders, u"No"_s);
    NoEd->setFixedWidth(charsWide(NoEd, 8));
    DBDateEdit* DateEd = dateEdit(orders, u"Date"_s, u"Дата платежки"_s);
    DBLookupBox* PlatKindLkp = lookup(orders, u"PlatKind"_s, kinds, u"PK_ID"_s, u"PK_Name"_s);
    PlatKindLkp->setMinimumWidth(charsWide(PlatKindLkp, 14));
    m_total = bound<DBNumberEdit>(orders, u"Total"_s);
    m_total->setObjectName(u"TotalEd"_s);
    m_total->setDisplayFormat(u",0.00"_s);
    m_total->setDecimals(2);
    m_total->setFixedWidth(m_total->widestWidth());
    DBLookupBox* PayerStatusLkp =
        lookup(orders, u"PayerStatus"_s, statuses, u"FCode"_s, u"FCode;FDesc"_s, 200);
    PayerStatusLkp->setEmptyText(u"<нет>"_s); // a status chosen by mistake is taken back
    PayerStatusLkp->setFixedWidth(charsWide(PayerStatusLkp, 5) + 20);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    addField(row, 8, u"№"_s, NoEd);
    addField(row, 8, u"от"_s, DateEd);
    addField(row, 8, u"Вид пл.:"_s, PlatKindLkp);
    addField(row, 8, u"Сумма"_s, m_total);
    addField(row, 8, u"Статус:"_s, PayerStatusLkp, u"Статус составителя расчетного документа"_s);
    // The fields have no stretch of their own, so all spare width gathers at the end of the row.
    row->addStretch(1);
    // Has to be last: it reaches only the controls and labels already in the panel. Hints such as
    // the date's then show in the status bar alone.
    suppressToolTips(this);
}

// ---------------------------------------------------------------- payer and recipient

SidePanel::SidePanel(const Texts& t, data::DataSet& orders, data::DataSet& enterprises,
                     data::DataSet& accounts)
{
    // The payer's side differs from the recipient's in two things decided here: how its button
    // takes the focus and how its BIK field is spelled.
    const bool payer = t.prefix == u"Src"_s;
    panel(this, t.panelName);
    auto* button = new QPushButton(t.buttonText);
    button->setObjectName(t.buttonName);
    // Tab passes over the payer's button; the "&" in its text still gives it a keyboard shortcut.
    // The recipient's button has no such mark and keeps the usual focus policy.
    if (payer)
        button->setFocusPolicy(Qt::ClickFocus);
    connect(button, &QPushButton::clicked, this, &SidePanel::chooseClicked);
    m_enterprise = combo(orders, t.prefix, enterprises, u"ID"_s, u"ShortName"_s, 0, t.lookupHint);
    m_enterprise->setObjectName(t.prefix + u"Lkp"_s);
    // The order's fields are named by the prefix, so "Src" gives SrcKPP, SrcName, SrcINN, SrcBank
    // and SrcAcc. `whose` is a word in the genitive that completes the hints.
    auto* kpp = bound<DBEdit>(orders, t.prefix + u"KPP"_s, u"КПП "_s + t.whose);
    auto* name = bound<DBMemo>(orders, t.prefix + u"Name"_s);
    name->setOneLine(true);
    auto* inn = bound<DBEdit>(orders, t.prefix + u"INN"_s, u"ИНН "_s + t.whose);
    auto* bank = bound<DBEdit>(orders, t.prefix + u"Bank"_s, t.bankHint ? u"Банк "_s + t.whose : QString());
    m_account = combo(orders, t.prefix + u"Acc"_s, accounts, u"No"_s, u"No"_s, 0, u"Счет "_s + t.whose);
    m_account->setObjectName(t.prefix + u"AccLkp"_s);
    // The two fields differ in letter case, SrcBIK and DstBik, so this name is not built from the
    // prefix.
    auto* bik = bound<DBEdit>(orders, payer ? u"SrcBIK"_s : u"DstBik"_s, u"БИК "_s + t.whose);

    for (QWidget* w : {static_cast<QWidget*>(kpp), static_cast<QWidget*>(inn), static_cast<QWidget*>(bik)})
        w->setFixedWidth(charsWide(w, 14));
    m_account->setMinimumWidth(charsWide(m_account, 22));

    // Six columns make three pairs of label and control. The enterprise and the full name span
    // columns 1 to 3, over the bank, the account label and the account in the row below.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    grid->addWidget(button, 0, 0);
    grid->addWidget(m_enterprise, 0, 1, 1, 3);
    grid->addWidget(label(u"КПП:"_s, kpp), 0, 4, Qt::AlignRight);
    grid->addWidget(kpp, 0, 5);
    grid->addWidget(label(u"Наименование:"_s, name), 1, 0);
    grid->addWidget(name, 1, 1, 1, 3);
    grid->addWidget(label(u"ИНН:"_s, inn), 1, 4, Qt::AlignRight);
    grid->addWidget(inn, 1, 5);
    grid->addWidget(label(t.bankLabel, bank), 2, 0);
    grid->addWidget(bank, 2, 1);
    grid->addWidget(label(u"Счет:"_s, m_account), 2, 2, Qt::AlignRight);
    grid->addWidget(m_account, 2, 3);
    grid->addWidget(label(u"БИК:"_s, bik), 2, 4, Qt::AlignRight);
    grid->addWidget(bik, 2, 5);
    // Only the bank and the account columns grow, in the proportion 3 to 2; the KPP, INN and BIK
    // boxes keep their fixed width.
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 2);
}

int SidePanel::labelColumnWidth() const
{
    // The constructor gave the panel a grid, which both casts rely on. The result is the widest of
    // the button and the two labels below it; the larger figure of two panels, set on both, lines
    // their controls up.
    const auto* grid = static_cast<const QGridLayout*>(layout());
    int width = 0;
    // A cell may be empty or hold something other than a widget, so both are checked before the
    // size is asked for.
    for (int row = 0; row < grid->rowCount(); ++row)
        if (QLayoutItem* item = grid->itemAtPosition(row, 0); item && item->widget())
            width = std::max(width, item->widget()->sizeHint().width());
    return width;
}

void SidePanel::setLabelColumnWidth(int width)
{
    static_cast<QGridLayout*>(layout())->setColumnMinimumWidth(0, width);
}

// Passes the payer's texts in the order of the Texts members. The prefix has to stay "Src",
// because the field names are made from it and the base compares with it. The closing false leaves
// the bank box without a hint.
Payer::Payer(data::DataSet& orders, data::DataSet& payers, data::DataSet& accounts)
    : SidePanel({u"Src"_s, u"Panel2"_s, u"BitBtn1"_s, u"&Плательщик"_s,
                 u"Краткое наименование плательщика\nНаберите здесь первые буквы его имени"_s,
                 u"плательщика"_s, u"Банк плательщика:"_s, false},
                orders, payers, accounts)
{
}

// The same panel over the order's Dst fields; here the bank box does get a hint.
Recipient::Recipient(data::DataSet& orders, data::DataSet& recipients, data::DataSet& accounts)
    : SidePanel({u"Dst"_s, u"DstPanel"_s, u"BitBtn2"_s, u"Получатель"_s, u"Краткое наименование получателя"_s,
                 u"получателя"_s, u"Банк получателя:"_s, true},
                orders, recipients, accounts)
{
}

// ---------------------------------------------------------------- lower panel

Lower::Lower(data::DataSet& orders, data::DataSet& purposeCodes, data::DataSet& payBases,
             data::DataSet& payTypes)
{
    panel(this, u"LowerPanel"_s);
    // Undoes the filled background that panel() has just switched on.
    setAutoFillBackground(false);
    m_purposeCode = combo(orders, u"PlatNazn"_s, purposeCodes, u"Code"_s, u"Code;Description"_s, 300,
                          u"Код назначения платежа"_s);
    // Replaces the name "PlatNaznLkp" that combo made from the field; RemarksMemo below is renamed
    // in the same way.
    m_purposeCode->setObjectName(u"NazPlatEd"_s);
    m_purposeCode->setFixedWidth(charsWide(m_purposeCode, 6) + 20);
    auto* OpKindEd = bound<DBEdit>(orders, u"OpKind"_s, u"Вид операции"_s);
    OpKindEd->setFixedWidth(charsWide(OpKindEd, 4));
    auto* PlatOrderEd = bound<DBEdit>(orders, u"PlatOrder"_s, u"Очередность платежа"_s);
    PlatOrderEd->setFixedWidth(charsWide(PlatOrderEd, 4));
    DBDateEdit* PlatDateEd = dateEdit(orders, u"PlatDate"_s, u"Дата окончания срока платежа"_s);
    m_vat = bound<DBNumberEdit>(orders, u"NDS"_s);
    m_vat->setObjectName(u"NDSEd"_s);
    m_vat->setDecimals(15);
    m_vat->setFixedWidth(charsWide(m_vat, 6) + 20);
    auto* NDSSTRMemo = bound<DBMemo>(orders, u"NDSSTR"_s);
    NDSSTRMemo->setOneLine(true);
    auto* KBKEd = bound<DBEdit>(orders, u"KBK"_s);
    KBKEd->setFixedWidth(charsWide(KBKEd, 20));
    auto* OKATOEd = bound<DBEdit>(orders, u"OKATO"_s);
    OKATOEd->setFixedWidth(charsWide(OKATOEd, 12));
    auto* TaxPeriodEd = bound<DBEdit>(orders, u"TaxPeriod"_s);
    TaxPeriodEd->setFixedWidth(charsWide(TaxPeriodEd, 11));
    auto* DocNoEd = bound<DBEdit>(orders, u"DocNo"_s, u"Номер документа"_s);
    DocNoEd->setFixedWidth(charsWide(DocNoEd, 10));
    DBDateEdit* DocDateEd = dateEdit(orders, u"DocDate"_s, u"Дата документа"_s);
    DBLookupBox* PayBaseLkp = lookup(orders, u"PayBase"_s, payBases, u"FCode"_s, u"FCode;FDesc"_s, 250);
    PayBaseLkp->setDisplayIndex(1);
    PayBaseLkp->setEmptyText(u"<нет>"_s);
    PayBaseLkp->setMinimumWidth(charsWide(PayBaseLkp, 10));
    DBLookupBox* PayTypeLkp = lookup(orders, u"PayType"_s, payTypes, u"FCode"_s, u"FCode;FDesc"_s, 200);
    PayTypeLkp->setEmptyText(u"<нет>"_s);
    PayTypeLkp->setMinimumWidth(charsWide(PayTypeLkp, 5) + 20);
    auto* UINEd =
        bound<DBEdit>(orders, u"UIN"_s, u"Уникальный идентификатор начисления (УИН), 0 — если его нет"_s);
    UINEd->setObjectName(u"UINEd"_s);
    UINEd->setFixedWidth(charsWide(UINEd, 25));
    auto* SelectNaznPlatBtn = new QToolButton;
    SelectNaznPlatBtn->setObjectName(u"SelectNaznPlatBtn"_s);
    SelectNaznPlatBtn->setText(u"..."_s);
    SelectNaznPlatBtn->setFocusPolicy(Qt::TabFocus); // no menu item or key leads to it
    setHint(SelectNaznPlatBtn, u"Выбрать назначение платежа из списка"_s);
    connect(SelectNaznPlatBtn, &QToolButton::clicked, this, &Lower::selectPurposeClicked);
    m_purpose = bound<DBMemo>(orders, u"Rem"_s);
    m_purpose->setObjectName(u"RemarksMemo"_s);
    m_purpose->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* first = new QHBoxLayout;
    addField(first, 6, u"Назн. плат.:"_s, m_purposeCode);
    addField(first, 6, u"Вид оп"_s, OpKindEd);
    addField(first, 6, u"Очер. пл."_s, PlatOrderEd);
    addField(first, 6, u"Срок плат:"_s, PlatDateEd);
    addField(first, 6, u"НДС"_s, m_vat);
    first->addWidget(NDSSTRMemo, 1);

    // The budget fields; the payment basis and type go to the next row on a narrow window.
    auto* lead = new QWidget;
    // The lead is a widget of its own so that RowWrap can measure it as one piece. It has no
    // margins, which keeps its fields in line with the rows above and below.
    auto* leadRow = new QHBoxLayout(lead);
    leadRow->setContentsMargins(0, 0, 0, 0);
    addField(leadRow, 6, u"КБК"_s, KBKEd, u"Код бюджетной классификации"_s);
    addField(leadRow, 6, u"ОКАТО"_s, OKATOEd);
    addField(leadRow, 6, u"Период"_s, TaxPeriodEd, u"Налоговый период"_s);
    leadRow->addSpacing(6);
    leadRow->addWidget(label(u"Док-т:"_s));
    // No space here: the 6 pixels were left before the "Док-т:" label, and the number and the date
    // belong to it.
    addField(leadRow, 0, u"№"_s, DocNoEd);
    addField(leadRow, 0, u"Дата"_s, DocDateEd);
    // One widget holds both fields, so that RowWrap moves them together between the rows.
    auto* tail = new QWidget;
    auto* tailRow = new QHBoxLayout(tail);
    tailRow->setContentsMargins(0, 0, 0, 0);
    // The basis box takes the tail's spare width, the type box beside it does not grow.
    addField(tailRow, 6, u"Осн.П"_s, PayBaseLkp, u"Основание платежа"_s, 1);
    addField(tailRow, 6, u"Тип п."_s, PayTypeLkp, u"тип платежа"_s);
    auto* second = new QHBoxLayout;
    // The gap between the groups is the one addField leaves: 6 pixels between two spacings.
    second->setSpacing(6 + 2 * std::max(0, leadRow->spacing()));
    second->addWidget(lead);
    second->addStretch(0); // gives way to the group when it comes back

    auto* third = new QHBoxLayout;
    third->addWidget(SelectNaznPlatBtn);
    third->addWidget(label(u"Назначение платежа:"_s, m_purpose));
    // Pushes the UIN to the right, away from the purpose label.
    third->addStretch(1);
    // Field 22 «Код» of the form; the row above the purpose has the room for its 25 characters.
    addField(third, 6, u"УИН"_s, UINEd, u"Уникальный идентификатор начисления (УИН), 0 — если его нет"_s);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(6, 4, 6, 4);
    rows->setSpacing(3);
    rows->addLayout(first);
    rows->addLayout(second);
    rows->addLayout(third);
    rows->addWidget(m_purpose, 1);
    m_wrap = new RowWrap(this, lead, second, third, tail);
    // Set once the wrap has laid the budget group into the panel (before, its fields belonged to no
    // window and went to the end of the chain). Tab follows the form, whichever row the group is on:
    // the document date, the basis and type of the payment, the UIN, then the purpose button just
    // before the text it fills.
    QWidget::setTabOrder(DocDateEd, PayBaseLkp);
    // Each call puts its second widget right after its first, so the calls follow the order of the
    // chain; a new field has to be linked in at its own place.
    QWidget::setTabOrder(PayBaseLkp, PayTypeLkp);
    QWidget::setTabOrder(PayTypeLkp, UINEd);
    QWidget::setTabOrder(UINEd, SelectNaznPlatBtn);
    QWidget::setTabOrder(SelectNaznPlatBtn, m_purpose);
    // Taken while the group is still on the next row. Without a fixed minimum the panel would
    // demand the width of the whole row once the group had moved up, and could not be made narrow
    // again.
    setMinimumWidth(m_wrap->narrowWidth());
}

QSize Lower::sizeHint() const
{
    QSize s = QFrame::sizeHint();
    // Asks for enough width to show the whole row at its preferred size, whichever row the group
    // is on, although the panel can shrink to the narrow width. Before the wrap is made the
    // frame's own hint is used.
    if (m_wrap)
        s.setWidth(std::max(s.width(), m_wrap->wholeRow(true)));
    return s;
}

} // namespace kestrel::mainform
