/*
 * Builds the settings dialog and keeps its controls in step with the ini file and with the rest of
 * the program. The constructor makes the pages, setDefaults pairs each stored item with its
 * control by object name, and only then are the change handlers connected and the file read. From
 * there on a setting lives in its control: value() reads the control at the moment of the call,
 * while the handlers push money words, genders and year width out as they change. restoreSettings
 * and storeSettings walk the same item list in opposite directions, through m_controls, whose
 * order must match PropsStorage::items().
 */
#include "settings/window/PropsForm.h"

#include "controls/DateEdit.h"
#include "controls/FramePosition.h"
#include "controls/Prompter.h"
#include "controls/RadioGroup.h"
#include "controls/ScreenFit.h"
#include "controls/WindowCaption.h"
#include "data/Clock.h"
#include "data/Error.h"
#include "data/IniFile.h"
#include "settings/PropsStorage.h"
#include "words/DateUtilities.h"
#include "words/Dig2Str.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <optional>

using namespace Qt::StringLiterals;

namespace kestrel {

TPropsForm* PropsForm = nullptr;
std::function<TPropsForm*()> makePropsForm;

TPropsForm& propsForm()
{
    // The factory's return value is dropped, so makePropsForm has to set PropsForm itself; if it
    // does not, the check below throws even though a window was made.
    if (!PropsForm && makePropsForm)
        makePropsForm();
    if (!PropsForm)
        throw Error(u"Окно настроек не создано"_s);
    return *PropsForm;
}

namespace {

// The form whose Monthes memo is the installed month-name list.
TPropsForm* g_monthesOwner = nullptr;

// Names a control as it is made. The name is functional: setDefaults finds the control of a stored
// item by it, so it must equal the item's control name.
template <typename W> W* named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

QLineEdit* lineEdit(const QString& name, QWidget* parent)
{
    return named(new QLineEdit(parent), name);
}

// Follows the order of the choices in buildCurrencyPage: 0 is masculine, 1 feminine. An index of
// -1 would come out as masculine, so callers rule it out first.
Gender genderOf(int itemIndex)
{
    return itemIndex == 1 ? Gender::Female : Gender::Male;
}

} // namespace

// The order of the last three calls matters. setDefaults needs all named controls to exist, and it
// runs before connectHandlers so that filling in defaults fires no handler. FormCreate comes last,
// so stored values that differ from the defaults do reach the handlers.
TPropsForm::TPropsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"PropsForm"_s);
    setCaption(*this, u"Параметры"_s);
    keepFramePosition(*this); // shown again and again during a run

    // Hidden, but still a child of the dialog, so the payer's name can be found, restored and
    // stored like the visible settings.
    DefLab = named(new QLabel(this), u"DefLab"_s);
    DefLab->hide();

    Pages = named(new QTabWidget(this), u"Pages"_s);
    Pages->addTab(buildLayoutPage(), u"Макет"_s);
    Pages->addTab(buildViewPage(), u"Вид"_s);
    Pages->addTab(buildNewOrderPage(), u"Новая платежка"_s);
    Pages->addTab(buildToolsPage(), u"Инструменты"_s);
    Pages->addTab(buildCurrencyPage(), u"Валюта"_s);
    Pages->addTab(buildVatPage(), u"НДС"_s);
    Pages->setCurrentIndex(0);

    // Stays without buttons until the first show, when addThemedParts adds OK.
    m_buttons = new QDialogButtonBox(this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addWidget(m_buttons);

    setDefaults();
    connectHandlers();
    FormCreate();
}

TPropsForm::~TPropsForm()
{
    // Stored while the child controls still exist: QObject deletes them after this body. The call
    // goes through guarded because an exception leaving a destructor would end the program.
    guarded([this] { storeSettings(); }, this);
    // The installed month-name function holds a pointer to this form's memo, so it must go before
    // the memo does. If a later form has installed its own, the owner differs and that one is left
    // in place.
    if (g_monthesOwner == this) {
        setMonthes(nullptr);
        g_monthesOwner = nullptr;
    }
    if (PropsForm == this)
        PropsForm = nullptr;
    // Takes the form out of force only if it is the one in force, so other settings installed
    // meanwhile stay.
    if (settingsInForce(this))
        setSettings(nullptr);
}

// ---- pages ----

QWidget* TPropsForm::buildLayoutPage()
{
    auto* page = new QWidget;
    PrnDateFmt = lineEdit(u"PrnDateFmt"_s, page);
    SPDateFormat = lineEdit(u"SPDateFormat"_s, page);
    Monthes = named(new QPlainTextEdit(page), u"Monthes"_s);

    auto* legend = new QGridLayout;
    legend->addWidget(new QLabel(u"Формат даты:"_s, page), 0, 0, 1, 2);
    const QStringList codes = {u"mm"_s, u"mmmm"_s, u"yy"_s, u"yyyy"_s};
    const QStringList meanings = {u"- номер месяца (две цифры)"_s, u"- название месяца"_s,
                                  u"- год (две цифры)"_s, u"- год (четыре цифры)"_s};
    // The two lists are paired by position, so both need an entry for each code. Row 0 holds the
    // heading, hence i + 1.
    for (int i = 0; i < codes.size(); ++i) {
        legend->addWidget(new QLabel(codes.at(i), page), i + 1, 0);
        legend->addWidget(new QLabel(meanings.at(i), page), i + 1, 1);
    }

    auto* test = new QGroupBox(u" Тест "_s, page);
    TestDate = named(new DateEdit(test), u"TestDate"_s);
    TestPanel = named(new QLabel(test), u"TestPanel"_s);
    TestPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    TestPanel->setAlignment(Qt::AlignCenter);
    TestPanel->setMinimumHeight(24);
    auto* testLayout = new QVBoxLayout(test);
    testLayout->addWidget(TestDate);
    testLayout->addWidget(TestPanel);

    auto* form = new QFormLayout;
    form->addRow(u"Формат даты:"_s, PrnDateFmt);
    form->addRow(u"...для срока платежа:"_s, SPDateFormat);
    form->addRow(u"Месяцы:"_s, Monthes);

    auto* right = new QVBoxLayout;
    right->addLayout(legend);
    right->addWidget(test);
    right->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(form, 1);
    layout->addLayout(right);
    return page;
}

QWidget* TPropsForm::buildViewPage()
{
    auto* page = new QWidget;
    // The order of the choices is a contract with applyYearDigits, where 1 means two digits and 2
    // means four, and with the stored index. The last index, 2, must also equal the item's upper
    // bound, which setDefaults asserts.
    YearDigits = named(
        new RadioGroup(u" Количество знаков года в редакторах даты "_s,
                       {u"По умолчанию"_s, u"Два знака (01.01.99)"_s, u"Четыре знака (01.01.1999)"_s}, page),
        u"YearDigits"_s);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(YearDigits);
    layout->addStretch();
    return page;
}

QWidget* TPropsForm::buildNewOrderPage()
{
    auto* page = new QWidget;
    DefOpKind = lineEdit(u"DefOpKind"_s, page);
    // No range is set here; setDefaults takes it from the stored item's low and high.
    DefPlatDate = named(new QSpinBox(page), u"DefPlatDate"_s);
    DefPlatOrder = lineEdit(u"DefPlatOrder"_s, page);
    RefreshContragentsAttributesWhenCopy =
        named(new QCheckBox(u"Обновлять атрибуты контрагентов при копировании"_s, page),
              u"RefreshContragentsAttributesWhenCopy"_s);
    RefreshContragentsAttributesWhenCopy->setToolTip(
        u"При копировании платежки обновлять реквизиты контрагентов из справочника"_s);
    CopyMakesNewPlat = named(new QCheckBox(u"При копировании из списка заводить новую платежку"_s, page),
                             u"CopyMakesNewPlat"_s);

    auto* due = new QHBoxLayout;
    due->addWidget(new QLabel(u"= дата выписки +"_s, page));
    due->addWidget(DefPlatDate);
    due->addWidget(new QLabel(u"дней"_s, page));
    due->addStretch();

    auto* form = new QFormLayout;
    form->addRow(u"Вид оплаты:"_s, DefOpKind);
    form->addRow(u"Срок платежа:"_s, due);
    form->addRow(u"Очередность платежа:"_s, DefPlatOrder);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(RefreshContragentsAttributesWhenCopy);
    layout->addWidget(CopyMakesNewPlat);
    layout->addStretch();
    return page;
}

QWidget* TPropsForm::buildToolsPage()
{
    auto* page = new QWidget;
    AliasLab = named(new QLabel(page), u"AliasLab"_s);
    AliasLab->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ArcEdit = lineEdit(u"ArcEdit"_s, page);
    // Made without an icon; addThemedParts supplies it at the first show.
    m_browseArchiver = ArcEdit->addAction(QIcon(), QLineEdit::TrailingPosition);
    connect(m_browseArchiver, &QAction::triggered, this, &TPropsForm::chooseArchiver);
    ArcParamsEdit = lineEdit(u"ArcParamsEdit"_s, page);

    auto* note = new QLabel(u"Здесь необходимо написать строчку, выполняющуюся при архивации. \n"
                            "Вместо %s будет подставлен полный путь к каталогу в котором хранится\n"
                            "база данных"_s,
                            page);
    auto* form = new QFormLayout;
    form->addRow(u"Путь к базе данных:"_s, AliasLab);
    form->addRow(new QLabel(u"Архивация:"_s, page));
    form->addRow(u"Имя файла:"_s, ArcEdit);
    form->addRow(u"Параметры:"_s, ArcParamsEdit);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addStretch();
    return page;
}

QWidget* TPropsForm::buildCurrencyPage()
{
    auto* page = new QWidget;
    // Shared by both groups; genderOf relies on this order.
    const QStringList sexes = {u"Мужской"_s, u"Женский"_s};

    auto* rouble = new QGroupBox(u"\"Рубль\""_s, page);
    rub1 = lineEdit(u"rub1"_s, rouble);
    rub2 = lineEdit(u"rub2"_s, rouble);
    rub3 = lineEdit(u"rub3"_s, rouble);
    RubSex = named(new RadioGroup(u" Род "_s, sexes, rouble), u"RubSex"_s);
    auto* roubleForms = new QFormLayout;
    roubleForms->addRow(u"Форма 1:"_s, rub1);
    roubleForms->addRow(u"Форма 2:"_s, rub2);
    roubleForms->addRow(u"Форма 3:"_s, rub3);
    auto* roubleLayout = new QHBoxLayout(rouble);
    roubleLayout->addLayout(roubleForms, 1);
    roubleLayout->addWidget(RubSex);

    auto* kopeck = new QGroupBox(u"\"Копейка\""_s, page);
    kop1 = lineEdit(u"kop1"_s, kopeck);
    kop2 = lineEdit(u"kop2"_s, kopeck);
    kop3 = lineEdit(u"kop3"_s, kopeck);
    kopSex = named(new RadioGroup(u" Род "_s, sexes, kopeck), u"kopSex"_s);
    PrintZeroKops = named(new QCheckBox(u"00 копеек"_s, kopeck), u"PrintZeroKops"_s);
    PrintZeroKops->setToolTip(
        u"Печатать \"00 копеек\", когда в сумме нет копеек; без галочки сумма без копеек "
        "заканчивается словом \"рублей\""_s);
    auto* kopeckForms = new QFormLayout;
    kopeckForms->addRow(u"Форма 1:"_s, kop1);
    kopeckForms->addRow(u"Форма 2:"_s, kop2);
    kopeckForms->addRow(u"Форма 3:"_s, kop3);
    auto* kopeckRight = new QVBoxLayout;
    kopeckRight->addWidget(kopSex);
    kopeckRight->addWidget(PrintZeroKops);
    auto* kopeckLayout = new QHBoxLayout(kopeck);
    kopeckLayout->addLayout(kopeckForms, 1);
    kopeckLayout->addLayout(kopeckRight);

    TotalFmt = lineEdit(u"TotalFmt"_s, page);
    TestEd = named(new QDoubleSpinBox(page), u"TestEd"_s);
    TestEd->setDecimals(2);
    TestEd->setRange(0, 999999999999999.99);
    TestEd->setGroupSeparatorShown(true);
    BitBtn2 = named(new QPushButton(u"Проверить"_s, page), u"BitBtn2"_s);
    TestLab = named(new QLabel(u"Текст"_s, page), u"TestLab"_s);
    TestLab->setWordWrap(true);

    auto* sample = new QHBoxLayout;
    sample->addWidget(TestEd, 1);
    sample->addWidget(BitBtn2);
    auto* form = new QFormLayout;
    form->addRow(u"Формат суммы:"_s, TotalFmt);
    form->addRow(u"Образец:"_s, sample);
    form->addRow(TestLab);

    auto* groups = new QHBoxLayout;
    groups->addWidget(rouble);
    groups->addWidget(kopeck);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(groups);
    layout->addLayout(form);
    layout->addStretch();
    return page;
}

QWidget* TPropsForm::buildVatPage()
{
    auto* page = new QWidget;
    NDSFmtEd = lineEdit(u"NDSFmtEd"_s, page);
    EmptyNDSFmtEd = lineEdit(u"EmptyNDSFmtEd"_s, page);
    CalcNDSBySum = named(new QCheckBox(u"Форматировать NDS по выражению"_s, page), u"CalcNDSBySum"_s);
    NDSLang = lineEdit(u"NDSLang"_s, page);
    // Filled from ndsLang() and read-only, so the user sees the expression's language but cannot
    // change it here.
    NDSLang->setText(ndsLang());
    NDSLang->setReadOnly(true);
    NDSExpr = named(new QPlainTextEdit(page), u"NDSExpr"_s);

    auto* form = new QFormLayout;
    form->addRow(u"Формат НДС"_s, NDSFmtEd);
    form->addRow(u"Если НДС=0"_s, EmptyNDSFmtEd);
    form->addRow(CalcNDSBySum);
    form->addRow(u"Язык"_s, NDSLang);
    form->addRow(u"Выражение"_s, NDSExpr);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    return page;
}

void TPropsForm::chooseArchiver()
{
    const QString name = Prompter::instance().openFileName(this, u"Имя файла"_s, ArcEdit->text(), QString());
    // An empty name means no file was chosen, and the field keeps its text.
    if (!name.isEmpty())
        ArcEdit->setText(name);
}

// ---- creation and handlers ----

void TPropsForm::connectHandlers()
{
    // Only settings that must act at once are connected. The others, such as TotalFmt or NDSFmtEd,
    // need no handler because they are read from the control when wanted.
    connect(rub1, &QLineEdit::textChanged, this, &TPropsForm::rub1Change);
    connect(rub2, &QLineEdit::textChanged, this, &TPropsForm::rub2Change);
    connect(rub3, &QLineEdit::textChanged, this, &TPropsForm::rub3Change);
    connect(kop1, &QLineEdit::textChanged, this, &TPropsForm::kop1Change);
    connect(kop2, &QLineEdit::textChanged, this, &TPropsForm::kop2Change);
    connect(kop3, &QLineEdit::textChanged, this, &TPropsForm::kop3Change);
    connect(RubSex, &RadioGroup::itemClicked, this, &TPropsForm::RubSexClick);
    connect(kopSex, &RadioGroup::itemClicked, this, &TPropsForm::kopSexClick);
    connect(PrintZeroKops, &QCheckBox::toggled, this, &TPropsForm::PrintZeroKopsClick);
    connect(YearDigits, &RadioGroup::itemClicked, this, &TPropsForm::YearDigitsClick);
    connect(TestDate, &DateEdit::dateChanged, this, &TPropsForm::TestDateChange);
    // The sample depends on both the date and the format, so a change of either redraws it through
    // the same handler.
    connect(PrnDateFmt, &QLineEdit::textChanged, this, &TPropsForm::TestDateChange);
    connect(BitBtn2, &QPushButton::clicked, this, &TPropsForm::BitBtn2Click);
}

void TPropsForm::FormCreate()
{
    // Installs a function that reads the memo, not a copy of its lines, so each call sees the
    // current text. It is set before the sample is drawn, since a format with "mmmm" prints a
    // month name. The captured memo pointer is what obliges the destructor to uninstall the
    // function.
    setMonthes([memo = Monthes] { return memoLines(memo); });
    g_monthesOwner = this;
    TestDate->setDate(today());
    TestDateChange();
    // restoreSettings reports a broken value by throwing, hence guarded: the form is already
    // usable with its defaults.
    guarded([this] { restoreSettings(); }, this);
}

// Like the five handlers below, runs on every textChanged. That covers typing and also
// setControlValue, so restoring a stored word passes it on without a separate step.
void TPropsForm::rub1Change()
{
    setRub1(rub1->text());
}
void TPropsForm::rub2Change()
{
    setRub2(rub2->text());
}
void TPropsForm::rub3Change()
{
    setRub3(rub3->text());
}
void TPropsForm::kop1Change()
{
    setKop1(kop1->text());
}
void TPropsForm::kop2Change()
{
    setKop2(kop2->text());
}
void TPropsForm::kop3Change()
{
    setKop3(kop3->text());
}

void TPropsForm::RubSexClick()
{
    // An index below 0 means that nothing is chosen; the gender set earlier then stays in force.
    if (RubSex->itemIndex() >= 0)
        setRubSex(genderOf(RubSex->itemIndex()));
}

void TPropsForm::kopSexClick()
{
    if (kopSex->itemIndex() >= 0)
        setKopSex(genderOf(kopSex->itemIndex()));
}

void TPropsForm::PrintZeroKopsClick()
{
    setPrintZeroKops(PrintZeroKops->isChecked());
}

void TPropsForm::YearDigitsClick()
{
    applyYearDigits(YearDigits->itemIndex());
}

void TPropsForm::applyYearDigits(int itemIndex)
{
    // "По умолчанию" leaves the width as it is until the program starts again.
    if (itemIndex == 1)
        DateEdit::setYearDigits(2);
    else if (itemIndex == 2)
        DateEdit::setYearDigits(4);
}

void TPropsForm::TestDateChange()
{
    // Runs on each keystroke in the format field, so it also meets half-typed formats; guarded
    // takes any error from formatting them.
    guarded([this] { TestPanel->setText(fmtDateTime(PrnDateFmt->text(), TestDate->date())); }, this);
}

void TPropsForm::BitBtn2Click()
{
    // From the shown text: the spin box's double would lose the kopecks of the largest amounts.
    guarded(
        [this] {
            // Grouping marks are taken out before parsing: in a locale that groups with commas,
            // 1,234.50 is parsed as 1234.50. As for the precision, doubles just below 10^15 lie
            // 0.125 apart, too coarse for a single kopeck.
            const QString text = TestEd->cleanText().remove(TestEd->locale().groupSeparator());
            TestLab->setText(CurToString(Currency::parse(text)));
        },
        this);
}

// Applies the year width and the zero-kopecks flag explicitly after a restore. A check box emits
// toggled only when its state changes, so a stored value equal to the shown one would otherwise
// not be passed on.
void TPropsForm::FormStorage1RestorePlacement()
{
    YearDigitsClick();
    PrintZeroKopsClick();
}

// ---- showing and closing ----

void TPropsForm::showEvent(QShowEvent* event)
{
    // Done before the base class handles the event, so the window first appears with its button
    // and icon in place.
    addThemedParts();
    QDialog::showEvent(event);
    // Rereads the file at each showing, so the controls start from what is stored. A value changed
    // only in a control must therefore be stored before the next showing, as setDefLab does.
    guarded([this] { restoreSettings(); }, this);
}

void TPropsForm::addThemedParts()
{
    // The button box is empty only before the first show, so it serves as the mark that this work
    // is done. Without the check each showing would set the buttons and icon again.
    if (!m_buttons->buttons().isEmpty())
        return;
    m_buttons->setStandardButtons(QDialogButtonBox::Ok);
    m_browseArchiver->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
}

void TPropsForm::done(int result)
{
    // Each way of closing the dialog ends here, including Esc and the title bar's close button
    // through reject(), so edits are stored whatever the result; there is no way to cancel them.
    // It runs before the base call hides the window.
    guarded([this] { storeSettings(); }, this);
    QDialog::done(result);
}

// ---- storage ----

void TPropsForm::restoreSettings()
{
    const IniFile ini(PropsStorage::filePath());
    // A broken list or placement keeps its default and the rest is still restored; it is reported
    // once all is done.
    std::optional<BrokenSettingError> broken;
    // The placement has its own try block, so a broken one does not keep the settings below from
    // being read.
    try {
        if (const auto placement = ini.readPlacement(PropsStorage::section()))
            restorePlacement(*this, *placement);
    } catch (const BrokenSettingError& e) {
        broken = e;
    }
    try {
        // Each value goes into its control as it is read, firing the connected handlers. Only
        // BrokenSettingError is held back; another exception leaves the method at once and skips
        // the steps below, with the items already read keeping their new values.
        PropsStorage::readAll(ini, [this](const PropsStorage::Item& item, const QVariant& value) {
            setControlValue(item, value);
        });
    } catch (const BrokenSettingError& e) {
        // The first problem found wins: if the placement was broken, a broken list is not reported
        // as well.
        if (!broken)
            broken = e;
    }
    // Comes before the throw, so the restored year width and zero-kopecks flag take effect even
    // when a broken setting is about to be reported.
    FormStorage1RestorePlacement();
    if (broken)
        throw *broken;
}

void TPropsForm::storeSettings()
{
    // Starts from the file as it is now, overwrites the placement and each listed item with the
    // controls' current values, then saves. Nothing is caught here, so a FileError goes to the
    // caller.
    IniFile ini(PropsStorage::filePath());
    ini.writePlacement(PropsStorage::section(), placementOf(*this, false));
    for (const PropsStorage::Item& item : PropsStorage::items())
        PropsStorage::write(ini, item, controlValue(item));
    ini.save();
}

void TPropsForm::setDefaults()
{
    for (const PropsStorage::Item& item : PropsStorage::items()) {
        // The search covers nested children, so controls on the tab pages are found as well as
        // DefLab.
        QWidget* control = findChild<QWidget*>(item.control);
        Q_ASSERT(control);
        // Appended in the order of items(), which makes the position in m_controls equal to the
        // item's index. control() depends on this, so the method must run exactly once per form,
        // before any value is read or set.
        m_controls.push_back(control);
        // The range must come before the value, since a spin box clamps what it is given: with
        // Qt's initial range of 0 to 99, a default of 120 would become 99.
        if (auto* spin = qobject_cast<QSpinBox*>(control))
            spin->setRange(item.low, item.high);
        // An item's upper bound must be its last button: three choices give a count of 3 and a
        // high of 2.
        Q_ASSERT(item.kind != PropsStorage::Kind::ItemIndex ||
                 qobject_cast<RadioGroup*>(control)->count() - 1 == item.high);
        setControlValue(item, item.initial);
    }
}

// Gets the index from the item's address, so the argument must refer to an element of
// PropsStorage::items() itself; for the third element the difference is 2. A copy of an item has
// an unrelated address and must not be passed.
QWidget* TPropsForm::control(const PropsStorage::Item& item) const
{
    return m_controls.at(size_t(&item - PropsStorage::items().data()));
}

// Shared by defaults and restoring. The item's kind decides the cast, and the result is not
// checked, so kind and control class must agree: a Text item needs a QLineEdit, a Lines item a
// QPlainTextEdit. Once connectHandlers has run, a change made here fires the handlers as an edit
// by the user would.
void TPropsForm::setControlValue(const PropsStorage::Item& item, const QVariant& value)
{
    using Kind = PropsStorage::Kind;
    QWidget* w = control(item);
    switch (item.kind) {
    case Kind::Text:
        qobject_cast<QLineEdit*>(w)->setText(value.toString());
        break;
    case Kind::Caption:
        qobject_cast<QLabel*>(w)->setText(value.toString());
        break;
    case Kind::Checked:
        qobject_cast<QCheckBox*>(w)->setChecked(value.toBool());
        break;
    case Kind::ItemIndex:
        qobject_cast<RadioGroup*>(w)->setItemIndex(value.toInt());
        break;
    case Kind::Value:
        qobject_cast<QSpinBox*>(w)->setValue(value.toInt());
        break;
    case Kind::Lines:
        setMemoLines(qobject_cast<QPlainTextEdit*>(w), value.toStringList());
        break;
    }
}

// The inverse of setControlValue, used both for storing and for value(). A new kind needs a case
// in both switches, or it would be stored and read as an invalid QVariant.
QVariant TPropsForm::controlValue(const PropsStorage::Item& item) const
{
    using Kind = PropsStorage::Kind;
    const QWidget* w = control(item);
    switch (item.kind) {
    case Kind::Text:
        return qobject_cast<const QLineEdit*>(w)->text();
    case Kind::Caption:
        return qobject_cast<const QLabel*>(w)->text();
    case Kind::Checked:
        return qobject_cast<const QCheckBox*>(w)->isChecked();
    case Kind::ItemIndex:
        return qobject_cast<const RadioGroup*>(w)->itemIndex();
    case Kind::Value:
        return qobject_cast<const QSpinBox*>(w)->value();
    case Kind::Lines:
        return memoLines(qobject_cast<const QPlainTextEdit*>(w));
    }
    return {};
}

QStringList TPropsForm::memoLines(const QPlainTextEdit* memo)
{
    const QString text = memo->toPlainText();
    // Splitting an empty string would give a list with one empty line, so an empty memo is handled
    // apart. Empty lines elsewhere are kept: "a\n" gives "a" and "".
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

void TPropsForm::setMemoLines(QPlainTextEdit* memo, const QStringList& lines)
{
    // memoLines reads the same list back, except that a list holding one empty line comes back as
    // no lines.
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

// ---- reading ----

QVariant TPropsForm::value(SettingId id) const
{
    return controlValue(PropsStorage::item(id));
}
QString TPropsForm::aliasLab() const
{
    return AliasLab->text();
}
void TPropsForm::setAliasLab(const QString& folder)
{
    AliasLab->setText(folder);
}

void TPropsForm::setDefLab(const QString& shortName)
{
    // The label is changed first because storeSettings reads the name from it. The call writes all
    // settings, not only the payer, and is not guarded: on a FileError the caller gets the
    // exception while the label already shows the new name.
    DefLab->setText(shortName);
    storeSettings();
}

} // namespace kestrel
