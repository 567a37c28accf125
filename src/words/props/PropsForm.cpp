/*
 * Builds the settings dialog in code, keeps its controls in step with the ini file and passes
 * money words, genders and month names on as they change. The constructor creates the pages,
 * connects the handlers, turns the PropsStorage items into pairs of restore and store functions,
 * and then restores. Restoring sets the controls, whose signals run the same handlers as typing
 * does. The file is read again at each show and written when the dialog is done, when it is
 * destroyed and when setDefLab() is called. Other code reads the current settings through the
 * getters at the end, straight from the widgets.
 */
#include "words/props/PropsForm.h"

#include "controls/DateEdit.h"
#include "controls/FramePosition.h"
#include "controls/Prompter.h"
#include "controls/WindowCaption.h"
#include "data/Clock.h"
#include "data/IniFile.h"
#include "words/DateUtilities.h"
#include "words/Dig2Str.h"
#include "words/PropsStorage.h"
#include "words/props/RadioGroup.h"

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
#include <cmath>
#include <optional>

namespace kestrel {

// The destructor resets this pointer if it refers to the form being destroyed, so it does not
// dangle.
TPropsForm* PropsForm = nullptr;

namespace {

// The form whose Monthes memo is the installed month-name list.
TPropsForm* g_monthesOwner = nullptr;

// Fetched once at program start. A new form shows these names until a stored list replaces them.
const QStringList kBuiltInMonthes = builtInMonthes();

// Gives a widget its object name and returns it with its own type, so creation and naming fit in
// one expression. For stored controls the name is essential: keep() finds them by it, and it must
// match PropsStorage::items().
template <typename W> W* named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

// The text passed in is also the default: it stays when the ini file has no key for the edit.
QLineEdit* lineEdit(const QString& name, const QString& text, QWidget* parent)
{
    auto* edit = named(new QLineEdit(text, parent), name);
    return edit;
}

// Anything but 1 counts as Male, including -1 for no choice, so the callers test for a negative
// index first.
Gender genderOf(int itemIndex)
{
    return itemIndex == 1 ? Gender::Female : Gender::Male;
}

} // namespace

TPropsForm::TPropsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PropsForm"));
    setCaption(*this, QStringLiteral("Параметры"));
    keepFramePosition(*this); // shown again and again during a run

    // A label that stays hidden and serves as storage: its caption travels to and from the file as
    // "DefLab_Caption".
    DefLab = named(new QLabel(this), QStringLiteral("DefLab"));
    DefLab->hide();

    // The build functions create their pages without a parent; addTab() takes them into the form's
    // widget tree. That must happen before defineStoredItems(), whose findChild() searches this
    // tree.
    Pages = named(new QTabWidget(this), QStringLiteral("Pages"));
    Pages->addTab(buildLayoutPage(), QStringLiteral("Макет"));
    Pages->addTab(buildViewPage(), QStringLiteral("Вид"));
    Pages->addTab(buildNewOrderPage(), QStringLiteral("Новая платежка"));
    Pages->addTab(buildToolsPage(), QStringLiteral("Инструменты"));
    Pages->addTab(buildCurrencyPage(), QStringLiteral("Валюта"));
    Pages->addTab(buildVatPage(), QStringLiteral("НДС"));
    Pages->setCurrentIndex(0);

    // The box is still empty here; addThemedParts() adds the OK button at the first show.
    m_buttons = new QDialogButtonBox(this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addWidget(m_buttons);

    // The order of these three calls matters. Handlers come first, so that restored texts reach
    // the Dig2Str setters through textChanged; the stored items come next, because the restore in
    // FormCreate() runs through that list. The default texts were set before connecting and
    // therefore trigger no handler.
    connectHandlers();
    defineStoredItems();
    FormCreate();
}

TPropsForm::~TPropsForm()
{
    // Saves while the controls still exist: the child widgets are deleted later, by the base class
    // destructor, and the store functions read from them.
    guarded([this] { storeSettings(); }, this);
    // The installed month-name function holds a pointer to this form's memo, so it must be
    // withdrawn before the memo dies. If a form created later has installed its own, that one is
    // left in place.
    if (g_monthesOwner == this) {
        setMonthes(nullptr);
        g_monthesOwner = nullptr;
    }
    if (PropsForm == this)
        PropsForm = nullptr;
    // The same rule for the shared settings: they are withdrawn only if this form is the one in
    // force.
    if (settingsInForce(this))
        setSettings(nullptr);
}

// ---- pages ----

QWidget* TPropsForm::buildLayoutPage()
{
    auto* page = new QWidget;
    PrnDateFmt = lineEdit(QStringLiteral("PrnDateFmt"), QStringLiteral("dd mmmm yyyy"), page);
    SPDateFormat = lineEdit(QStringLiteral("SPDateFormat"), QStringLiteral("dd.mm.yyyy"), page);
    Monthes = named(new QPlainTextEdit(page), QStringLiteral("Monthes"));
    setMemoLines(Monthes, kBuiltInMonthes);

    auto* legend = new QGridLayout;
    legend->addWidget(new QLabel(QStringLiteral("Формат даты:"), page), 0, 0, 1, 2);
    const QStringList codes = {QStringLiteral("mm"), QStringLiteral("mmmm"), QStringLiteral("yy"),
                               QStringLiteral("yyyy")};
    const QStringList meanings = {QStringLiteral("- номер месяца (две цифры)"),
                                  QStringLiteral("- название месяца"), QStringLiteral("- год (две цифры)"),
                                  QStringLiteral("- год (четыре цифры)")};
    // Row 0 holds the heading across both columns, so pair i goes to row i + 1: "yyyy" with i = 3
    // lands in row 4. Both lists must keep the same length and order.
    for (int i = 0; i < codes.size(); ++i) {
        legend->addWidget(new QLabel(codes.at(i), page), i + 1, 0);
        legend->addWidget(new QLabel(meanings.at(i), page), i + 1, 1);
    }

    auto* test = new QGroupBox(QStringLiteral(" Тест "), page);
    TestDate = named(new DateEdit(test), QStringLiteral("TestDate"));
    TestPanel = named(new QLabel(test), QStringLiteral("TestPanel"));
    TestPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    TestPanel->setAlignment(Qt::AlignCenter);
    TestPanel->setMinimumHeight(24);
    auto* testLayout = new QVBoxLayout(test);
    testLayout->addWidget(TestDate);
    testLayout->addWidget(TestPanel);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Формат даты:"), PrnDateFmt);
    form->addRow(QStringLiteral("...для срока платежа:"), SPDateFormat);
    form->addRow(QStringLiteral("Месяцы:"), Monthes);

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
    YearDigits = named(new RadioGroup(QStringLiteral(" Количество знаков года в редакторах даты "),
                                      {QStringLiteral("По умолчанию"), QStringLiteral("Два знака (01.01.99)"),
                                       QStringLiteral("Четыре знака (01.01.1999)")},
                                      page),
                       QStringLiteral("YearDigits"));
    // The item order is relied on by YearDigitsClick() and by the stored index: 0 is the default,
    // 1 means two digits, 2 means four.
    YearDigits->setItemIndex(0);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(YearDigits);
    layout->addStretch();
    return page;
}

QWidget* TPropsForm::buildNewOrderPage()
{
    auto* page = new QWidget;
    DefOpKind = lineEdit(QStringLiteral("DefOpKind"), QString(), page);
    DefPlatDate = named(new QSpinBox(page), QStringLiteral("DefPlatDate"));
    // The spin box clamps to this range, so a restored number outside it becomes the nearest
    // limit.
    DefPlatDate->setRange(0, 9999);
    DefPlatDate->setValue(0);
    DefPlatOrder = lineEdit(QStringLiteral("DefPlatOrder"), QString(), page);
    RefreshContragentsAttributesWhenCopy =
        named(new QCheckBox(QStringLiteral("Обновлять атрибуты контрагентов при копировании"), page),
              QStringLiteral("RefreshContragentsAttributesWhenCopy"));
    RefreshContragentsAttributesWhenCopy->setToolTip(
        QStringLiteral("При копировании платежки обновлять реквизиты контрагентов из справочника"));
    CopyMakesNewPlat =
        named(new QCheckBox(QStringLiteral("При копировании из списка заводить новую платежку"), page),
              QStringLiteral("CopyMakesNewPlat"));

    auto* due = new QHBoxLayout;
    due->addWidget(new QLabel(QStringLiteral("= дата выписки +"), page));
    due->addWidget(DefPlatDate);
    due->addWidget(new QLabel(QStringLiteral("дней"), page));
    due->addStretch();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Вид оплаты:"), DefOpKind);
    form->addRow(QStringLiteral("Срок платежа:"), due);
    form->addRow(QStringLiteral("Очередность платежа:"), DefPlatOrder);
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
    AliasLab = named(new QLabel(page), QStringLiteral("AliasLab"));
    AliasLab->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ArcEdit = lineEdit(QStringLiteral("ArcEdit"), QStringLiteral("rar"), page);
    // Created with an empty icon; addThemedParts() supplies the real one from the widget style.
    m_browseArchiver = ArcEdit->addAction(QIcon(), QLineEdit::TrailingPosition);
    connect(m_browseArchiver, &QAction::triggered, this, &TPropsForm::chooseArchiver);
    ArcParamsEdit = lineEdit(QStringLiteral("ArcParamsEdit"), QStringLiteral("a A:\\platdb %s\\*.*"), page);

    auto* note =
        new QLabel(QStringLiteral("Здесь необходимо написать строчку, выполняющуюся при архивации. \n"
                                  "Вместо %s будет подставлен полный путь к каталогу в котором хранится\n"
                                  "база данных"),
                   page);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Путь к базе данных:"), AliasLab);
    form->addRow(new QLabel(QStringLiteral("Архивация:"), page));
    form->addRow(QStringLiteral("Имя файла:"), ArcEdit);
    form->addRow(QStringLiteral("Параметры:"), ArcParamsEdit);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addStretch();
    return page;
}

QWidget* TPropsForm::buildCurrencyPage()
{
    auto* page = new QWidget;
    // The order is part of the stored format: index 0 is read as Male and 1 as Female, both by
    // genderOf() and by PropsStorage when it loads the words without this window.
    const QStringList sexes = {QStringLiteral("Мужской"), QStringLiteral("Женский")};

    auto* rouble = new QGroupBox(QStringLiteral("\"Рубль\""), page);
    rub1 = lineEdit(QStringLiteral("rub1"), QStringLiteral("рубль"), rouble);
    rub2 = lineEdit(QStringLiteral("rub2"), QStringLiteral("рубля"), rouble);
    rub3 = lineEdit(QStringLiteral("rub3"), QStringLiteral("рублей"), rouble);
    RubSex = named(new RadioGroup(QStringLiteral(" Род "), sexes, rouble), QStringLiteral("RubSex"));
    RubSex->setItemIndex(0);
    auto* roubleForms = new QFormLayout;
    roubleForms->addRow(QStringLiteral("Форма 1:"), rub1);
    roubleForms->addRow(QStringLiteral("Форма 2:"), rub2);
    roubleForms->addRow(QStringLiteral("Форма 3:"), rub3);
    auto* roubleLayout = new QHBoxLayout(rouble);
    roubleLayout->addLayout(roubleForms, 1);
    roubleLayout->addWidget(RubSex);

    auto* kopeck = new QGroupBox(QStringLiteral("\"Копейка\""), page);
    kop1 = lineEdit(QStringLiteral("kop1"), QStringLiteral("копейка"), kopeck);
    kop2 = lineEdit(QStringLiteral("kop2"), QStringLiteral("копейки"), kopeck);
    kop3 = lineEdit(QStringLiteral("kop3"), QStringLiteral("копеек"), kopeck);
    kopSex = named(new RadioGroup(QStringLiteral(" Род "), sexes, kopeck), QStringLiteral("kopSex"));
    // The default kopeck forms are feminine, so the second item is preselected, unlike the
    // rouble's group.
    kopSex->setItemIndex(1);
    PrintZeroKops =
        named(new QCheckBox(QStringLiteral("00 копеек"), kopeck), QStringLiteral("PrintZeroKops"));
    PrintZeroKops->setChecked(true);
    PrintZeroKops->setToolTip(
        QStringLiteral("Печатать \"00 копеек\", когда в сумме нет копеек; без галочки сумма без копеек "
                       "заканчивается словом \"рублей\""));
    auto* kopeckForms = new QFormLayout;
    kopeckForms->addRow(QStringLiteral("Форма 1:"), kop1);
    kopeckForms->addRow(QStringLiteral("Форма 2:"), kop2);
    kopeckForms->addRow(QStringLiteral("Форма 3:"), kop3);
    auto* kopeckRight = new QVBoxLayout;
    kopeckRight->addWidget(kopSex);
    kopeckRight->addWidget(PrintZeroKops);
    auto* kopeckLayout = new QHBoxLayout(kopeck);
    kopeckLayout->addLayout(kopeckForms, 1);
    kopeckLayout->addLayout(kopeckRight);

    TotalFmt = lineEdit(QStringLiteral("TotalFmt"), QStringLiteral("%Р-%к"), page);
    TestEd = named(new QDoubleSpinBox(page), QStringLiteral("TestEd"));
    TestEd->setDecimals(2);
    // The top value is the largest whole number NumberToWords() accepts, 999 999 999 999 999, plus
    // 99 kopecks.
    TestEd->setRange(0, 999999999999999.99);
    // The separators become part of the shown text, so BitBtn2Click() has to strip them before
    // parsing.
    TestEd->setGroupSeparatorShown(true);
    BitBtn2 = named(new QPushButton(QStringLiteral("Проверить"), page), QStringLiteral("BitBtn2"));
    TestLab = named(new QLabel(QStringLiteral("Текст"), page), QStringLiteral("TestLab"));
    TestLab->setWordWrap(true);

    auto* sample = new QHBoxLayout;
    sample->addWidget(TestEd, 1);
    sample->addWidget(BitBtn2);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Формат суммы:"), TotalFmt);
    form->addRow(QStringLiteral("Образец:"), sample);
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
    NDSFmtEd = lineEdit(QStringLiteral("NDSFmtEd"), QStringLiteral("НДС %1.0f%%"), page);
    EmptyNDSFmtEd = lineEdit(QStringLiteral("EmptyNDSFmtEd"), QStringLiteral("Нет НДС"), page);
    CalcNDSBySum = named(new QCheckBox(QStringLiteral("Форматировать NDS по выражению"), page),
                         QStringLiteral("CalcNDSBySum"));
    // Shown for information. The control is not among the stored items, so a new form starts with
    // this text.
    NDSLang = lineEdit(QStringLiteral("NDSLang"), QStringLiteral("VBScript"), page);
    NDSLang->setReadOnly(true);
    NDSExpr = named(new QPlainTextEdit(page), QStringLiteral("NDSExpr"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Формат НДС"), NDSFmtEd);
    form->addRow(QStringLiteral("Если НДС=0"), EmptyNDSFmtEd);
    form->addRow(CalcNDSBySum);
    form->addRow(QStringLiteral("Язык"), NDSLang);
    form->addRow(QStringLiteral("Выражение"), NDSExpr);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    return page;
}

void TPropsForm::chooseArchiver()
{
    const QString name =
        Prompter::instance().openFileName(this, QStringLiteral("Имя файла"), ArcEdit->text(), QString());
    // An empty result leaves the file name already entered untouched.
    if (!name.isEmpty())
        ArcEdit->setText(name);
}

// ---- creation and handlers ----

void TPropsForm::connectHandlers()
{
    // textChanged is emitted for setText() as well as for typing, which is how restored forms of
    // the nouns get to Dig2Str without extra code.
    connect(rub1, &QLineEdit::textChanged, this, &TPropsForm::rub1Change);
    connect(rub2, &QLineEdit::textChanged, this, &TPropsForm::rub2Change);
    connect(rub3, &QLineEdit::textChanged, this, &TPropsForm::rub3Change);
    connect(kop1, &QLineEdit::textChanged, this, &TPropsForm::kop1Change);
    connect(kop2, &QLineEdit::textChanged, this, &TPropsForm::kop2Change);
    connect(kop3, &QLineEdit::textChanged, this, &TPropsForm::kop3Change);
    connect(RubSex, &RadioGroup::itemClicked, this, &TPropsForm::RubSexClick);
    connect(kopSex, &RadioGroup::itemClicked, this, &TPropsForm::kopSexClick);
    // toggled is emitted only when the state really changes, so restoring an equal state is
    // silent; FormStorage1RestorePlacement() makes up for that.
    connect(PrintZeroKops, &QCheckBox::toggled, this, &TPropsForm::PrintZeroKopsClick);
    connect(YearDigits, &RadioGroup::itemClicked, this, &TPropsForm::YearDigitsClick);
    connect(TestDate, &DateEdit::dateChanged, this, &TPropsForm::TestDateChange);
    // Format and date share one handler, so the sample follows a change to either of them.
    connect(PrnDateFmt, &QLineEdit::textChanged, this, &TPropsForm::TestDateChange);
    connect(BitBtn2, &QPushButton::clicked, this, &TPropsForm::BitBtn2Click);
}

void TPropsForm::FormCreate()
{
    // What is installed is a function that reads the memo each time it is called, not a copy of
    // the list, so edited month names need no handler of their own. It is set before the sample
    // date is formatted, as the default format contains "mmmm".
    setMonthes([memo = Monthes] { return memoLines(memo); });
    g_monthesOwner = this;
    TestDate->setDate(today());
    // Called directly so that the panel is filled even if setting the date emitted no change.
    TestDateChange();
    guarded([this] { restoreSettings(); }, this);
}

// Like its five siblings below, this runs on each change of the text, so a half-typed or empty
// form is passed on at once; closing the dialog is not needed for it to take effect.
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
    // With no item chosen the index is negative and the gender in force is kept; without the test
    // genderOf() would turn it into Male.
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
    // "По умолчанию" leaves the width as it is until the program starts again.
    if (YearDigits->itemIndex() == 1)
        DateEdit::setYearDigits(2);
    else if (YearDigits->itemIndex() == 2)
        DateEdit::setYearDigits(4);
}

void TPropsForm::TestDateChange()
{
    // If formatting throws, setText() is not reached and the panel goes on showing the previous
    // sample.
    guarded([this] { TestPanel->setText(fmtDateTime(PrnDateFmt->text(), TestDate->date())); }, this);
}

void TPropsForm::BitBtn2Click()
{
    // From the shown text: the spin box's double would lose the kopecks of the largest amounts.
    guarded(
        [this] {
            // The group separator comes from the spin box's own locale, the one it used for
            // display. With an English locale "1,234.56" becomes "1234.56", which
            // Currency::parse() then reads exactly.
            const QString text = TestEd->cleanText().remove(TestEd->locale().groupSeparator());
            TestLab->setText(CurToString(Currency::parse(text)));
        },
        this);
}

void TPropsForm::FormStorage1RestorePlacement()
{
    // Applies by hand two settings whose signals may not have fired. If the file says "True" and
    // the box is already checked, toggled stays silent, yet the switch still has to be pushed.
    YearDigitsClick();
    PrintZeroKopsClick();
}

// ---- showing and closing ----

void TPropsForm::showEvent(QShowEvent* event)
{
    // Must come before the base class handler, so that the OK button exists when the dialog
    // appears.
    addThemedParts();
    QDialog::showEvent(event);
    // Read again at each show event, so values from the file replace what the controls hold; a
    // setting without a key keeps its present value.
    guarded([this] { restoreSettings(); }, this);
}

void TPropsForm::addThemedParts()
{
    // The button box doubles as the "already done" mark: once it has a button, later shows skip
    // the icon too.
    if (!m_buttons->buttons().isEmpty())
        return;
    m_buttons->setStandardButtons(QDialogButtonBox::Ok);
    m_browseArchiver->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
}

void TPropsForm::done(int result)
{
    // The result is not looked at, so leaving with Escape saves just as OK does. There is no
    // cancelling here, which fits the handlers having applied their changes already.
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
    // Only BrokenSettingError is held back, and the first one is kept. Another exception, such as
    // ConvertError from an unreadable number, leaves the function at once: later items keep their
    // values and FormStorage1RestorePlacement() does not run.
    for (const StoredItem& item : m_stored) {
        try {
            item.restore(ini);
        } catch (const BrokenSettingError& e) {
            if (!broken)
                broken = e;
        }
    }
    FormStorage1RestorePlacement();
    if (broken)
        throw *broken;
}

void TPropsForm::storeSettings()
{
    // One IniFile collects the values of the whole pass and save() comes last, so an exception
    // from a store function means that save() is not called.
    IniFile ini(PropsStorage::filePath());
    for (const StoredItem& item : m_stored)
        item.store(ini);
    ini.save();
}

void TPropsForm::defineStoredItems()
{
    // The window state goes in first, which makes it the first thing restored and stored; the
    // items follow in PropsStorage order.
    keepWindowState();
    for (const PropsStorage::Item& item : PropsStorage::items())
        keep(item);
}

// Turns one stored item into a pair of functions, the first restoring the control from the file,
// the second storing it. They capture section, key and widget pointer by value, because they run
// long after this call has returned. The pointers stay good as the widgets belong to the form,
// which makes its last store before its children are deleted.
void TPropsForm::keep(const PropsStorage::Item& item)
{
    using Kind = PropsStorage::Kind;
    // Searches the whole widget tree by object name. A new entry in PropsStorage::items()
    // therefore needs a control of that name, or the assertion below fails in a debug build.
    QWidget* control = findChild<QWidget*>(item.control);
    Q_ASSERT(control);
    const QString section = item.section();
    const QString key = item.key();
    switch (item.kind) {
    case Kind::Text: {
        // The item's Kind must fit the widget's class here and in the cases below: qobject_cast
        // gives null for any other class, and the functions use the pointer as it is.
        auto* edit = qobject_cast<QLineEdit*>(control);
        m_stored.push_back({[=](const IniFile& ini) {
                                // A missing key yields no value and the default stays, while a key
                                // stored with empty text does clear the edit.
                                if (const auto text = ini.value(section, key))
                                    edit->setText(*text);
                            },
                            [=](IniFile& ini) { ini.writeString(section, key, edit->text()); }});
        break;
    }
    case Kind::Caption: {
        auto* label = qobject_cast<QLabel*>(control);
        m_stored.push_back({[=](const IniFile& ini) {
                                if (const auto text = ini.value(section, key))
                                    label->setText(*text);
                            },
                            [=](IniFile& ini) { ini.writeString(section, key, label->text()); }});
        break;
    }
    case Kind::Checked: {
        auto* box = qobject_cast<QCheckBox*>(control);
        m_stored.push_back({[=](const IniFile& ini) {
                                // Tested first, so that a missing key leaves the box alone.
                                if (ini.contains(section, key))
                                    box->setChecked(ini.readBool(section, key, box->isChecked()));
                            },
                            [=](IniFile& ini) { ini.writeBool(section, key, box->isChecked()); }});
        break;
    }
    case Kind::ItemIndex: {
        auto* group = qobject_cast<RadioGroup*>(control);
        m_stored.push_back({[=](const IniFile& ini) {
                                // A stored index without its key leaves the current choice, which
                                // is also the fallback handed to readInteger().
                                if (ini.contains(section, key))
                                    group->setItemIndex(ini.readInteger(section, key, group->itemIndex()));
                            },
                            [=](IniFile& ini) { ini.writeInteger(section, key, group->itemIndex()); }});
        break;
    }
    case Kind::Value: {
        auto* spin = qobject_cast<QSpinBox*>(control);
        m_stored.push_back({[=](const IniFile& ini) {
                                // Read as a real number although stored as an integer, then
                                // rounded with halves going away from zero and clamped by the spin
                                // box: 2.5 gives 3 and -4 gives 0.
                                if (ini.contains(section, key))
                                    spin->setValue(int(std::lround(ini.readFloat(section, key, 0))));
                            },
                            [=](IniFile& ini) { ini.writeInteger(section, key, spin->value()); }});
        break;
    }
    case Kind::Lines: {
        auto* memo = qobject_cast<QPlainTextEdit*>(control);
        m_stored.push_back({[=](const IniFile& ini) {
                                // A broken list throws here, before the memo is touched, so the
                                // memo keeps its lines and restoreSettings() goes on with the next
                                // item.
                                const QStringList lines = ini.readStrings(section);
                                // An empty or absent list changes nothing, so a new form keeps the
                                // built-in month names.
                                if (!lines.isEmpty())
                                    setMemoLines(memo, lines);
                            },
                            [=](IniFile& ini) { ini.writeStrings(section, memoLines(memo)); }});
        break;
    }
    }
}

void TPropsForm::keepWindowState()
{
    // Bypasses keep() because a placement belongs to the form itself and has neither a control
    // name nor a Kind. With no placement in the file the window stays where it is.
    m_stored.push_back(
        {[this](const IniFile& ini) {
             if (const auto placement = ini.readPlacement(PropsStorage::section()))
                 applyPlacement(*this, *placement);
         },
         [this](IniFile& ini) { ini.writePlacement(PropsStorage::section(), placementOf(*this, false)); }});
}

QStringList TPropsForm::memoLines(const QPlainTextEdit* memo)
{
    const QString text = memo->toPlainText();
    // Splitting an empty text would give a list with one empty string; an empty memo has to count
    // as no lines. A trailing line break does yield a last empty line: "a" followed by a break
    // gives two entries.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

void TPropsForm::setMemoLines(QPlainTextEdit* memo, const QStringList& lines)
{
    // The reverse of memoLines() with one exception: a list holding a single empty line becomes an
    // empty text and is read back as no lines.
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

// ---- typed reading ----

QString TPropsForm::prnDateFmt() const
{
    // The getters take their values from the widgets with no copy in between, so callers see edits
    // that have not been saved yet.
    return PrnDateFmt->text();
}
QString TPropsForm::spDateFormat() const
{
    return SPDateFormat->text();
}
QStringList TPropsForm::monthes() const
{
    // Split the same way as for the installed month-name function, so both give the same list.
    return memoLines(Monthes);
}
int TPropsForm::yearDigits() const
{
    // This is the item index, not a number of digits: 2 stands for four-digit years.
    return YearDigits->itemIndex();
}
QString TPropsForm::defOpKind() const
{
    return DefOpKind->text();
}
int TPropsForm::defPlatDate() const
{
    // A number of days, 0 to 9999, which the page describes as added to the date of issue.
    return DefPlatDate->value();
}
QString TPropsForm::defPlatOrder() const
{
    return DefPlatOrder->text();
}
bool TPropsForm::refreshContragentsAttributesWhenCopy() const
{
    return RefreshContragentsAttributesWhenCopy->isChecked();
}
bool TPropsForm::copyMakesNewPlat() const
{
    return CopyMakesNewPlat->isChecked();
}
QString TPropsForm::arcEdit() const
{
    return ArcEdit->text();
}
QString TPropsForm::arcParamsEdit() const
{
    return ArcParamsEdit->text();
}
QString TPropsForm::aliasLab() const
{
    return AliasLab->text();
}
void TPropsForm::setAliasLab(const QString& folder)
{
    // The label is not a stored item: the folder is only displayed and has to be set again for
    // each new form.
    AliasLab->setText(folder);
}
QString TPropsForm::rub1Text() const
{
    return rub1->text();
}
QString TPropsForm::rub2Text() const
{
    return rub2->text();
}
QString TPropsForm::rub3Text() const
{
    return rub3->text();
}
int TPropsForm::rubSex() const
{
    // The raw index, 0 for Male and 1 for Female; a caller must allow for a negative value when
    // nothing is chosen.
    return RubSex->itemIndex();
}
QString TPropsForm::kop1Text() const
{
    return kop1->text();
}
QString TPropsForm::kop2Text() const
{
    return kop2->text();
}
QString TPropsForm::kop3Text() const
{
    return kop3->text();
}
int TPropsForm::kopSexIndex() const
{
    return kopSex->itemIndex();
}
bool TPropsForm::printZeroKops() const
{
    return PrintZeroKops->isChecked();
}
QString TPropsForm::totalFmt() const
{
    return TotalFmt->text();
}
QString TPropsForm::ndsFmtEd() const
{
    return NDSFmtEd->text();
}
QString TPropsForm::emptyNdsFmtEd() const
{
    return EmptyNDSFmtEd->text();
}
bool TPropsForm::calcNdsBySum() const
{
    return CalcNDSBySum->isChecked();
}
QString TPropsForm::ndsLang() const
{
    return NDSLang->text();
}
QString TPropsForm::ndsExpr() const
{
    // Returned as one text with its line breaks, unlike monthes(), which gives a list of lines.
    return NDSExpr->toPlainText();
}
QString TPropsForm::defLab() const
{
    return DefLab->text();
}

void TPropsForm::setDefLab(const QString& shortName)
{
    DefLab->setText(shortName);
    // Saved at once rather than at closing. This writes the whole set of stored items, including
    // edits made in the window so far, and it is not wrapped in guarded(), so an exception from
    // saving reaches the caller.
    storeSettings();
}

} // namespace kestrel
