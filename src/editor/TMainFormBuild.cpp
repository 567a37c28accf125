// The main window's layout, tool bar and menus.

#include "controls/BindField.h"
#include "controls/DBDateEdit.h"
#include "controls/DBEdit.h"
#include "controls/DBLookupBox.h"
#include "controls/DBMemo.h"
#include "controls/DBNumberEdit.h"
#include "controls/Prompter.h"
#include "controls/TZfDBLookupComboBox.h"
#include "editor/Hints.h"
#include "editor/TMainForm.h"
#include "editor/TSpeedBar.h"
#include "editor/ToolGlyphs.h"
#include "list/BankExchange.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

const QString CalendarHint =
    u"Календарик|Нажмите на кнопку с изображением календаря для выбора даты из календарика"_s;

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
    if (space > 0 && row->count() > 0)
        row->addSpacing(space);
    row->addWidget(label(text, control, hint));
    row->addWidget(control, stretch);
}

QFrame* panel(const QString& name, QFrame* f = new QFrame)
{
    f->setObjectName(name);
    f->setFrameStyle(QFrame::Panel | QFrame::Raised);
    f->setAutoFillBackground(true);
    return f;
}

// A width for about `chars` characters of the edit's font.
int charsWide(const QWidget* w, int chars)
{
    return w->fontMetrics().horizontalAdvance(u'0') * chars + 16;
}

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
    bindField(box, dataSet, fieldName);
    if (!hint.isEmpty())
        setHint(box, hint);
    return box;
}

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
        m_narrowRow->addWidget(m_tail, 1);
        panel->installEventFilter(this);
    }

    // The panel's width with the group on the next row.
    int narrowWidth() const { return m_panel->minimumSizeHint().width(); }
    // The panel's width with the whole row in one, at least or as it likes to be.
    int wholeRow(bool preferred) const
    {
        const QMargins frame = m_panel->contentsMargins() + m_panel->layout()->contentsMargins();
        const auto width = [preferred](const QWidget* w) {
            return preferred ? w->sizeHint().width() : w->minimumSizeHint().width();
        };
        return width(m_lead) + m_wideRow->spacing() + width(m_tail) + frame.left() + frame.right();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            place(static_cast<QResizeEvent*>(event)->size().width());
        return false;
    }

private:
    void place(int width)
    {
        const bool wide = width >= wholeRow(false);
        if (wide == m_wide)
            return;
        m_wide = wide;
        (wide ? m_narrowRow : m_wideRow)->removeWidget(m_tail);
        if (wide)
            m_wideRow->insertWidget(m_wideRow->indexOf(m_lead) + 1, m_tail, 1);
        else
            m_narrowRow->addWidget(m_tail, 1);
    }

    QWidget* m_panel;
    QWidget* m_lead;
    QBoxLayout* m_wideRow;
    QBoxLayout* m_narrowRow;
    QWidget* m_tail;
    bool m_wide = false;
};

// A panel whose wrapping row is whole at the size it likes, so a window of its preferred size looks
// as on a large screen.
class WrapPanel : public QFrame
{
public:
    RowWrap* wrap = nullptr;
    QSize sizeHint() const override
    {
        QSize s = QFrame::sizeHint();
        if (wrap)
            s.setWidth(std::max(s.width(), wrap->wholeRow(true)));
        return s;
    }
};

DBDateEdit* dateEdit(data::DataSet& dataSet, const QString& fieldName, const QString& hint = {})
{
    DBDateEdit* d = bound<DBDateEdit>(dataSet, fieldName, hint);
    setHint(d->calendarButton(), CalendarHint);
    d->setFixedWidth(charsWide(d, 10) + 24);
    return d;
}

} // namespace

void TMainForm::buildForm()
{
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    column->addWidget(buildHeader());
    column->addWidget(buildPayer());
    column->addWidget(buildRecipient());
    column->addWidget(buildLower(), 1);
    setCentralWidget(central);
    alignSideColumns();

    StatusText = new QLabel;
    StatusText->setObjectName(u"StatusText"_s);
    statusBar()->addWidget(StatusText, 1);
    statusBar()->setSizeGripEnabled(true);

    setMarking(true);
}

void TMainForm::alignSideColumns()
{
    // The payer's and the recipient's fields start at one line, as on the paper form.
    auto* payer = static_cast<QGridLayout*>(Payer.Panel2->layout());
    auto* recipient = static_cast<QGridLayout*>(Recipient.DstPanel->layout());
    int width = 0;
    for (QGridLayout* grid : {payer, recipient})
        for (int row = 0; row < grid->rowCount(); ++row)
            if (QLayoutItem* item = grid->itemAtPosition(row, 0); item && item->widget())
                width = std::max(width, item->widget()->sizeHint().width());
    payer->setColumnMinimumWidth(0, width);
    recipient->setColumnMinimumWidth(0, width);
}

QFrame* TMainForm::buildHeader()
{
    // The panel's widgets by their own names.
    auto& [HeaderPanel, NoEd, DateEd, PlatKindLkp, TotalEd, PayerStatusLkp] = Header;
    HeaderPanel = panel(u"HeaderPanel"_s);
    NoEd = bound<DBEdit>(Plat, u"No"_s);
    NoEd->setFixedWidth(charsWide(NoEd, 8));
    DateEd = dateEdit(Plat, u"Date"_s, u"Дата платежки"_s);
    PlatKindLkp = lookup(Plat, u"PlatKind"_s, m_editor.PlatKindTab, u"PK_ID"_s, u"PK_Name"_s);
    PlatKindLkp->setMinimumWidth(charsWide(PlatKindLkp, 14));
    TotalEd = bound<DBNumberEdit>(Plat, u"Total"_s);
    TotalEd->setObjectName(u"TotalEd"_s);
    TotalEd->setDisplayFormat(u",0.00"_s);
    TotalEd->setDecimals(2);
    TotalEd->setFixedWidth(TotalEd->widestWidth());
    PayerStatusLkp = lookup(Plat, u"PayerStatus"_s, AuthorStatusesTab, u"FCode"_s, u"FCode;FDesc"_s, 200);
    PayerStatusLkp->setEmptyText(u"<нет>"_s); // a status chosen by mistake is taken back
    PayerStatusLkp->setFixedWidth(charsWide(PayerStatusLkp, 5) + 20);

    auto* row = new QHBoxLayout(HeaderPanel);
    row->setContentsMargins(6, 4, 6, 4);
    addField(row, 8, u"№"_s, NoEd);
    addField(row, 8, u"от"_s, DateEd);
    addField(row, 8, u"Вид пл.:"_s, PlatKindLkp);
    addField(row, 8, u"Сумма"_s, TotalEd);
    addField(row, 8, u"Статус:"_s, PayerStatusLkp, u"Статус составителя расчетного документа"_s);
    row->addStretch(1);
    suppressToolTips(HeaderPanel);
    return HeaderPanel;
}

// The payer's and the recipient's panels have one layout; their fields differ only in the prefix.
struct TMainForm::SidePanel
{
    QFrame*& panel;
    QPushButton*& button;
    TZfDBLookupComboBox*& lookup;
    DBEdit*& kpp;
    DBMemo*& name;
    DBEdit*& inn;
    DBEdit*& bank;
    TZfDBLookupComboBox*& account;
    DBEdit*& bik;
};

QFrame* TMainForm::buildSide(const SidePanel& side, const QString& prefix, const QString& panelName,
                             const QString& buttonText, const QString& lookupHint, const QString& whose,
                             const QString& bankLabel, bool bankHint)
{
    const bool payer = prefix == u"Src"_s;
    side.panel = panel(panelName);
    side.button = new QPushButton(buttonText);
    side.button->setObjectName(payer ? u"BitBtn1"_s : u"BitBtn2"_s);
    if (payer)
        side.button->setFocusPolicy(Qt::ClickFocus);
    side.lookup = combo(Plat, prefix, payer ? SrcTab : DstTab, u"ID"_s, u"ShortName"_s, 0, lookupHint);
    side.lookup->setObjectName(prefix + u"Lkp"_s);
    side.kpp = bound<DBEdit>(Plat, prefix + u"KPP"_s, u"КПП "_s + whose);
    side.name = bound<DBMemo>(Plat, prefix + u"Name"_s);
    side.name->setOneLine(true);
    side.inn = bound<DBEdit>(Plat, prefix + u"INN"_s, u"ИНН "_s + whose);
    side.bank = bound<DBEdit>(Plat, prefix + u"Bank"_s, bankHint ? u"Банк "_s + whose : QString());
    side.account = combo(Plat, prefix + u"Acc"_s, payer ? m_editor.SrcAccTab : m_editor.DstAccTab, u"No"_s,
                         u"No"_s, 0, u"Счет "_s + whose);
    side.account->setObjectName(prefix + u"AccLkp"_s);
    side.bik = bound<DBEdit>(Plat, payer ? u"SrcBIK"_s : u"DstBik"_s, u"БИК "_s + whose);

    for (QWidget* w :
         {static_cast<QWidget*>(side.kpp), static_cast<QWidget*>(side.inn), static_cast<QWidget*>(side.bik)})
        w->setFixedWidth(charsWide(w, 14));
    side.account->setMinimumWidth(charsWide(side.account, 22));

    auto* grid = new QGridLayout(side.panel);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    grid->addWidget(side.button, 0, 0);
    grid->addWidget(side.lookup, 0, 1, 1, 3);
    grid->addWidget(label(u"КПП:"_s, side.kpp), 0, 4, Qt::AlignRight);
    grid->addWidget(side.kpp, 0, 5);
    grid->addWidget(label(u"Наименование:"_s, side.name), 1, 0);
    grid->addWidget(side.name, 1, 1, 1, 3);
    grid->addWidget(label(u"ИНН:"_s, side.inn), 1, 4, Qt::AlignRight);
    grid->addWidget(side.inn, 1, 5);
    grid->addWidget(label(bankLabel, side.bank), 2, 0);
    grid->addWidget(side.bank, 2, 1);
    grid->addWidget(label(u"Счет:"_s, side.account), 2, 2, Qt::AlignRight);
    grid->addWidget(side.account, 2, 3);
    grid->addWidget(label(u"БИК:"_s, side.bik), 2, 4, Qt::AlignRight);
    grid->addWidget(side.bik, 2, 5);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 2);
    return side.panel;
}

QFrame* TMainForm::buildPayer()
{
    auto& [Panel2, BitBtn1, SrcLkp, SrcKPPEd, SrcNameMemo, SrcINNEd, SrcBankEd, SrcAccLkp, SrcBIKEd] = Payer;
    buildSide(
        SidePanel{Panel2, BitBtn1, SrcLkp, SrcKPPEd, SrcNameMemo, SrcINNEd, SrcBankEd, SrcAccLkp, SrcBIKEd},
        u"Src"_s, u"Panel2"_s, u"&Плательщик"_s,
        u"Краткое наименование плательщика\nНаберите здесь первые буквы его имени"_s, u"плательщика"_s,
        u"Банк плательщика:"_s, false);
    Panel2->installEventFilter(this);
    return Panel2;
}

QFrame* TMainForm::buildRecipient()
{
    auto& [DstPanel, BitBtn2, DstLkp, DstKPPEd, DstNameMemo, DstINNEd, DstBankEd, DstAccLkp, DstBikEd] =
        Recipient;
    return buildSide(
        SidePanel{DstPanel, BitBtn2, DstLkp, DstKPPEd, DstNameMemo, DstINNEd, DstBankEd, DstAccLkp, DstBikEd},
        u"Dst"_s, u"DstPanel"_s, u"Получатель"_s, u"Краткое наименование получателя"_s, u"получателя"_s,
        u"Банк получателя:"_s, true);
}

QFrame* TMainForm::buildLower()
{
    auto& [LowerPanel, NazPlatEd, OpKindEd, PlatOrderEd, PlatDateEd, NDSEd, NDSSTRMemo, KBKEd, OKATOEd,
           TaxPeriodEd, DocNoEd, DocDateEd, PayBaseLkp, PayTypeLkp, UINEd, SelectNaznPlatBtn, RemarksMemo] =
        Lower;
    auto* lower = new WrapPanel;
    LowerPanel = panel(u"LowerPanel"_s, lower);
    LowerPanel->setAutoFillBackground(false);
    NazPlatEd = combo(Plat, u"PlatNazn"_s, PlatNaznTab, u"Code"_s, u"Code;Description"_s, 300,
                      u"Код назначения платежа"_s);
    NazPlatEd->setObjectName(u"NazPlatEd"_s);
    NazPlatEd->setFixedWidth(charsWide(NazPlatEd, 6) + 20);
    OpKindEd = bound<DBEdit>(Plat, u"OpKind"_s, u"Вид операции"_s);
    OpKindEd->setFixedWidth(charsWide(OpKindEd, 4));
    PlatOrderEd = bound<DBEdit>(Plat, u"PlatOrder"_s, u"Очередность платежа"_s);
    PlatOrderEd->setFixedWidth(charsWide(PlatOrderEd, 4));
    PlatDateEd = dateEdit(Plat, u"PlatDate"_s, u"Дата окончания срока платежа"_s);
    NDSEd = bound<DBNumberEdit>(Plat, u"NDS"_s);
    NDSEd->setObjectName(u"NDSEd"_s);
    NDSEd->setDecimals(15);
    NDSEd->setFixedWidth(charsWide(NDSEd, 6) + 20);
    NDSSTRMemo = bound<DBMemo>(Plat, u"NDSSTR"_s);
    NDSSTRMemo->setOneLine(true);
    KBKEd = bound<DBEdit>(Plat, u"KBK"_s);
    KBKEd->setFixedWidth(charsWide(KBKEd, 20));
    OKATOEd = bound<DBEdit>(Plat, u"OKATO"_s);
    OKATOEd->setFixedWidth(charsWide(OKATOEd, 12));
    TaxPeriodEd = bound<DBEdit>(Plat, u"TaxPeriod"_s);
    TaxPeriodEd->setFixedWidth(charsWide(TaxPeriodEd, 11));
    DocNoEd = bound<DBEdit>(Plat, u"DocNo"_s, u"Номер документа"_s);
    DocNoEd->setFixedWidth(charsWide(DocNoEd, 10));
    DocDateEd = dateEdit(Plat, u"DocDate"_s, u"Дата документа"_s);
    PayBaseLkp = lookup(Plat, u"PayBase"_s, PayBasesTab, u"FCode"_s, u"FCode;FDesc"_s, 250);
    PayBaseLkp->setDisplayIndex(1);
    PayBaseLkp->setEmptyText(u"<нет>"_s);
    PayBaseLkp->setMinimumWidth(charsWide(PayBaseLkp, 10));
    PayTypeLkp = lookup(Plat, u"PayType"_s, PayTypesTab, u"FCode"_s, u"FCode;FDesc"_s, 200);
    PayTypeLkp->setEmptyText(u"<нет>"_s);
    PayTypeLkp->setMinimumWidth(charsWide(PayTypeLkp, 5) + 20);
    UINEd = bound<DBEdit>(Plat, u"UIN"_s, u"Уникальный идентификатор начисления (УИН), 0 — если его нет"_s);
    UINEd->setObjectName(u"UINEd"_s);
    UINEd->setFixedWidth(charsWide(UINEd, 25));
    SelectNaznPlatBtn = new QToolButton;
    SelectNaznPlatBtn->setObjectName(u"SelectNaznPlatBtn"_s);
    SelectNaznPlatBtn->setText(u"..."_s);
    SelectNaznPlatBtn->setFocusPolicy(Qt::TabFocus); // no menu item or key leads to it
    setHint(SelectNaznPlatBtn, u"Выбрать назначение платежа из списка"_s);
    RemarksMemo = bound<DBMemo>(Plat, u"Rem"_s);
    RemarksMemo->setObjectName(u"RemarksMemo"_s);
    RemarksMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* first = new QHBoxLayout;
    addField(first, 6, u"Назн. плат.:"_s, NazPlatEd);
    addField(first, 6, u"Вид оп"_s, OpKindEd);
    addField(first, 6, u"Очер. пл."_s, PlatOrderEd);
    addField(first, 6, u"Срок плат:"_s, PlatDateEd);
    addField(first, 6, u"НДС"_s, NDSEd);
    first->addWidget(NDSSTRMemo, 1);

    // The budget fields; the payment basis and type go to the next row on a narrow window.
    auto* lead = new QWidget;
    auto* leadRow = new QHBoxLayout(lead);
    leadRow->setContentsMargins(0, 0, 0, 0);
    addField(leadRow, 6, u"КБК"_s, KBKEd, u"Код бюджетной классификации"_s);
    addField(leadRow, 6, u"ОКАТО"_s, OKATOEd);
    addField(leadRow, 6, u"Период"_s, TaxPeriodEd, u"Налоговый период"_s);
    leadRow->addSpacing(6);
    leadRow->addWidget(label(u"Док-т:"_s));
    addField(leadRow, 0, u"№"_s, DocNoEd);
    addField(leadRow, 0, u"Дата"_s, DocDateEd);
    auto* tail = new QWidget;
    auto* tailRow = new QHBoxLayout(tail);
    tailRow->setContentsMargins(0, 0, 0, 0);
    addField(tailRow, 6, u"Осн.П"_s, PayBaseLkp, u"Основание платежа"_s, 1);
    addField(tailRow, 6, u"Тип п."_s, PayTypeLkp, u"тип платежа"_s);
    auto* second = new QHBoxLayout;
    // The gap between the groups is the one addField leaves: 6 pixels between two spacings.
    second->setSpacing(6 + 2 * std::max(0, leadRow->spacing()));
    second->addWidget(lead);
    second->addStretch(0); // gives way to the group when it comes back

    auto* third = new QHBoxLayout;
    third->addWidget(SelectNaznPlatBtn);
    third->addWidget(label(u"Назначение платежа:"_s, RemarksMemo));
    third->addStretch(1);
    // Field 22 «Код» of the form; the row above the purpose has the room for its 25 characters.
    addField(third, 6, u"УИН"_s, UINEd, u"Уникальный идентификатор начисления (УИН), 0 — если его нет"_s);

    auto* rows = new QVBoxLayout(LowerPanel);
    rows->setContentsMargins(6, 4, 6, 4);
    rows->setSpacing(3);
    rows->addLayout(first);
    rows->addLayout(second);
    rows->addLayout(third);
    rows->addWidget(RemarksMemo, 1);
    // Tab reaches the purpose button just before the purpose text it fills.
    QWidget::setTabOrder(DocDateEd, SelectNaznPlatBtn);
    QWidget::setTabOrder(SelectNaznPlatBtn, RemarksMemo);
    lower->wrap = new RowWrap(LowerPanel, lead, second, third, tail);
    LowerPanel->setMinimumWidth(lower->wrap->narrowWidth());
    return LowerPanel;
}

void TMainForm::buildActions()
{
    const auto tool = [this](const char* name, const QString& caption, const QString& hint, Glyph g) {
        auto* a = new QAction(glyph(g), caption, this);
        a->setObjectName(QString::fromLatin1(name));
        setHint(a, hint);
        return a;
    };
    PreviewBut = tool("PreviewBut", u"Предварительный просмотр"_s,
                      u"Предварительный просмотр|Посмотреть, как будет выглядеть напечатанная платежка"_s,
                      Glyph::Preview);
    PrintSetBut = tool("PrintSetBut", u"Настройка принтера"_s, u"Настройка принтера|"_s, Glyph::PrinterSetup);
    PrintBut = tool("PrintBut", u"Печать"_s, u"Печать|Печать платежки на принтер"_s, Glyph::Print);
    ExitBut = tool("ExitBut", u"Выход"_s, u"Выход|Завершить работу с программой"_s, Glyph::Exit);
    ClientsBut = tool("ClientsBut", u"Предприятия"_s, u"Предприятия|Редактирование списка предприятий"_s,
                      Glyph::Clients);
    BanksBut = tool("BanksBut", u"Банки"_s, u"Банки|Редактирование списка банков"_s, Glyph::Banks);
    ColorItm = tool("ColorItm", u"Цвет"_s,
                    u"Цвет|Включить/Выключить выделение цветом плательщика и получателя"_s, Glyph::Color);
    ColorItm->setCheckable(true);
    ColorItm->setChecked(true);
    EditFormBut = tool("EditFormBut", u"Настройка формы"_s,
                       u"Настройка формы|Настроить форму печати платежки"_s, Glyph::EditForm);
    NewPlat = tool("NewPlat", u"Новая"_s, u"Новая|Завести новую платежку"_s, Glyph::NewOrder);
    PlatListBut =
        tool("PlatListBut", u"Выбор из списка"_s, u"Выбор из списка|Выбор платежки из списка"_s, Glyph::List);
    PostBut = tool("PostBut", u"Записать"_s, u"Записать|Запись платежки в базу данных"_s, Glyph::Save);
    CopyBut = tool("CopyBut", u"Копировать из списка"_s,
                   u"Копировать из списка|Заведение новой платежки - копии выбранной"_s, Glyph::Copy);
    FirstBut = tool("FirstBut", u"Первая"_s, u"Первая|Первая введенная платежка"_s, Glyph::First);
    PrevBut = tool("PrevBut", u"Предыдущая"_s, u"Предыдущая|Перейти на предыдущую платежку"_s, Glyph::Prior);
    NextBut = tool("NextBut", u"Следующая"_s, u"Следующая|Перейти на следующую платежку"_s, Glyph::Next);
    LastBut = tool("LastBut", u"Последняя"_s, u"Последняя|Перейти на последнюю платежку"_s, Glyph::Last);
    DelBut = tool("DelBut", u"Удалить"_s, u"Удалить|Удалить платежку"_s, Glyph::Delete);
    NewNoBut = tool("NewNoBut", u"Новый Номер"_s, u"Новый Номер|Получить новый номер по плательщику"_s,
                    Glyph::NewNumber);
    RefreshContrsBut =
        tool("RefreshContrsBut", u"Обновить данный контрагентов|J,yjdbnm данные плательшика и получателя"_s,
             u"Обновить данный контрагентов|"_s, Glyph::Refresh);
    FromTemplateBut = tool("FromTemplateBut", u"Из шаблона"_s,
                           u"Из шаблона|Создание новой платежки по шаблону"_s, Glyph::FromTemplate);
    TemplatesPopup = new QMenu(this);
    TemplatesPopup->setObjectName(u"TemplatesPopup"_s);
    FromTemplateBut->setMenu(TemplatesPopup);
    CalcBut = tool("CalcBut", u"Калькулятор"_s, u"Калькулятор|Калькулятор с выводом в текущее поле"_s,
                   Glyph::Calculator);
}

void TMainForm::buildSpeedBar()
{
    SpeedBar1 = new TSpeedBar(u"Линейка инструментов"_s, this);
    SpeedBar1->setObjectName(u"SpeedBar1"_s);
    SpeedBar1->addSection(u"Файл"_s);
    SpeedBar1->addItem(PreviewBut);
    SpeedBar1->addItem(PrintSetBut, false);
    SpeedBar1->addItem(PrintBut);
    SpeedBar1->addItem(ExitBut);
    SpeedBar1->addSection(u"Настройка"_s);
    for (QAction* a : {ClientsBut, BanksBut, ColorItm, EditFormBut})
        SpeedBar1->addItem(a);
    SpeedBar1->addSection(u"Платежки"_s);
    for (QAction* a : {NewPlat, PlatListBut, PostBut, CopyBut, FirstBut, PrevBut, NextBut, LastBut, DelBut,
                       NewNoBut, RefreshContrsBut, FromTemplateBut})
        SpeedBar1->addItem(a);
    SpeedBar1->addSection(u"Инструменты"_s);
    SpeedBar1->addItem(CalcBut);
    addToolBar(Qt::TopToolBarArea, SpeedBar1);
}

void TMainForm::buildMenus()
{
    const auto item = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                             const QString& hint) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        a->setStatusTip(hint);
        a->setToolTip(GetShortHint(hint));
        return a;
    };
    const QKeySequence none;

    FileMenu = menuBar()->addMenu(u"&Файл"_s);
    PreviewItm = item(FileMenu, "PreviewItm", u"Предварительный просмотр"_s, Qt::Key_F3,
                      u"|Посмотреть, как будет выглядеть напечатанная платежка"_s);
    PrintSetItm = item(FileMenu, "PrintSetItm", u"Настройка принтера"_s, none, {});
    PrintSetItm->setVisible(false);
    PrintItm = item(FileMenu, "PrintItm", u"Печать"_s, Qt::Key_F5, u"|Напечатать платежку"_s);
    FileMenu->addSeparator();
    ExitItm = item(FileMenu, "ExitItm", u"Вы&xод"_s, Qt::ALT | Qt::Key_X, u"Закончить работу с программой"_s);

    SetupMenu = menuBar()->addMenu(u"&Настройка"_s);
    ClientsItm =
        item(SetupMenu, "ClientsItm", u"&Предприятия"_s, Qt::Key_F9, u"Редактировние списка предприятий"_s);
    BanksItm = item(SetupMenu, "BanksItm", u"&Банки"_s, none, u"Редактирование списка банков"_s);
    PlatKindItm = item(SetupMenu, "PlatKindItm", u"Виды платежа"_s, none, {});
    PlatNaznItm = item(SetupMenu, "PlatNaznItm", u"Справочник назначений платежа"_s, none,
                       u"Редактирование справочника назначений платежа"_s);
    AuthorStatusesItm =
        item(SetupMenu, "AuthorStatusesItm", u"Статусы составителя платежного документа"_s, none, {});
    PayBasesItm = item(SetupMenu, "PayBasesItm", u"Основания платежа"_s, none, {});
    PayTypesItm = item(SetupMenu, "PayTypesItm", u"Типы платежа"_s, none, {});
    EditTemplatesItem =
        item(SetupMenu, "EditTemplatesItem", u"Шаблоны"_s, none, u"Шаблоны|Шаблоны платежек"_s);
    SetupMenu->addSeparator();
    SpeedBarItm = item(SetupMenu, "SpeedBarItm", u"Линейка инструментов"_s, Qt::Key_F11,
                       u"|Редактирование расположения кнопок на линейке инструментов"_s);
    ColorMI = item(SetupMenu, "ColorMI", u"Цвет"_s, Qt::Key_F12,
                   u"|Включить/Выключить выделение цветом плательщика и получателя"_s);
    ColorMI->setCheckable(true);
    ColorMI->setChecked(true);
    MacrosItm = item(SetupMenu, "MacrosItm", u"Макросы..."_s, none, {});
    EditFormItm = item(SetupMenu, "EditFormItm", u"Форма"_s, none, u"|Редактирование формы платежки"_s);
    PropsN = item(SetupMenu, "PropsN", u"Остальные..."_s, none, u"|Остальные настройки"_s);

    PlatMenu = menuBar()->addMenu(u"&Платежки"_s);
    N6 = item(PlatMenu, "N6", u"&Ввод новой"_s, Qt::Key_F6, u"|Ввести новую платежку"_s);
    FromTemplateItem = PlatMenu->addMenu(u"Из шаблона"_s);
    FromTemplateItem->setObjectName(u"FromTemplateItem"_s);
    FromTemplateItem->menuAction()->setStatusTip(u"|Создание новой платежки из шаблона"_s);
    FromInvoiceQrItm =
        item(PlatMenu, "FromInvoiceQrItm", u"Из QR-кода счета..."_s, none,
             u"|Новая платежка по платежному QR-коду счета (PDF или рисунок); счет можно и перетащить на "
             u"окно или вставить рисунком из буфера обмена (Ctrl+V)"_s);
    PlatListItm =
        item(PlatMenu, "PlatListItm", u"&Просмотр всех"_s, Qt::Key_F7, u"|Выбор платежки из списка"_s);
    CopyItm = item(PlatMenu, "CopyItm", u"Копировать из списка"_s, none,
                   u"|Создать новую платежку - копию выбранной"_s);
    // The bank client's exchange file: the current order out, a file of orders in.
    QAction* toBank = item(PlatMenu, "ExportToBankItm", u"Выгрузить в банк"_s, none,
                           u"|Записать платежку в файл обмена с банк-клиентом"_s);
    connect(toBank, &QAction::triggered, this,
            [this] { guarded([this] { exportOrdersToBank(this, IDList()); }, this); });
    QAction* fromBank = item(PlatMenu, "ImportFromBankItm", u"Загрузить из банка..."_s, none,
                             u"|Загрузить платежки из файла обмена с банк-клиентом"_s);
    connect(fromBank, &QAction::triggered, this, [this] {
        guarded(
            [this] {
                if (importOrdersFromBank(this) > 0 && !Plat.inEditState())
                    Plat.refresh();
            },
            this);
    });
    PostItm = item(PlatMenu, "PostItm", u"Записать"_s, Qt::Key_F2, u"|Записать платежку в базу данных"_s);
    DelItm = item(PlatMenu, "DelItm", u"Удалить"_s, Qt::Key_F8,
                  u"Удалить платежку|Удаление всех сведений о платежке из базы данных"_s);
    NewNoItm = item(PlatMenu, "NewNoItm", u"Новый номер"_s, none,
                    u"|Присвоить платежке новый номер по плательщику"_s);
    RefreshContrsItm =
        item(PlatMenu, "RefreshContrsItm", u"Обновить данные контрагентов"_s, none,
             u"Обновить данные контрагентов|J,yjdbnm данные плательщика и получателя из справочника"_s);
    PlatMenu->addSeparator();
    FirstItm =
        item(PlatMenu, "FirstItm", u"Первая"_s, Qt::CTRL | Qt::Key_PageUp, u"|Перейти на первую платежку"_s);
    PrevItm = item(PlatMenu, "PrevItm", u"Предыдущая"_s, Qt::CTRL | Qt::Key_Up,
                   u"|Перейти на следующую платежку"_s);
    NextItm = item(PlatMenu, "NextItm", u"Следующая"_s, Qt::CTRL | Qt::Key_Down,
                   u"|Переход на следующую платежку"_s);
    LastItm = item(PlatMenu, "LastItm", u"Последняя"_s, Qt::CTRL | Qt::Key_PageDown,
                   u"|Переход на последнюю платежку"_s);
    PlatMenu->addSeparator();
    SelectSrcItm = item(PlatMenu, "SelectSrcItm", u"Выбрать плательщика"_s, Qt::ALT | Qt::Key_F1,
                        u"|Выбор плательщика из списка"_s);
    SelectDstItm = item(PlatMenu, "SelectDstItm", u"Выбрать получателя"_s, Qt::ALT | Qt::Key_F2,
                        u"|Выьрать получателя из списка"_s);
    // Ctrl+P opens the menu itself.
    auto* openPlatMenu = new QAction(this);
    openPlatMenu->setShortcut(Qt::CTRL | Qt::Key_P);
    connect(openPlatMenu, &QAction::triggered, this,
            [this] { menuBar()->setActiveAction(PlatMenu->menuAction()); });
    addAction(openPlatMenu);

    ToolsMenu = menuBar()->addMenu(u"Инструменты"_s);
    CalcItm = item(ToolsMenu, "CalcItm", u"Калькулятор"_s, Qt::CTRL | Qt::Key_F9, {});
    ArcItm = item(ToolsMenu, "ArcItm", u"Архивация"_s, Qt::CTRL | Qt::Key_F10, {});
    QueryItm = item(ToolsMenu, "QueryItm", u"Запрос"_s, none, {});

    HelpMenu = menuBar()->addMenu(u"&Справка"_s);
    ShowReadMeItm = item(HelpMenu, "ShowReadMeItm", u"Документация"_s, none, {});
    HelpMenu->addSeparator();
    N11 = item(HelpMenu, "N11", u"&О программе..."_s, none, u"|Посмотрите обязательно"_s);
    MailMeItm = item(HelpMenu, "MailMeItm", u"Спросить у автора"_s, none, u"|Отправить письмо к автору"_s);
}

} // namespace kestrel
