#include "settings/window/PropsForm.h"

#include "controls/DateEdit.h"
#include "controls/FramePosition.h"
#include "controls/Prompter.h"
#include "controls/RadioGroup.h"
#include "controls/WindowCaption.h"
#include "data/Clock.h"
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

namespace kestrel {

TPropsForm* PropsForm = nullptr;

namespace {

// The form whose Monthes memo is the installed month-name list.
TPropsForm* g_monthesOwner = nullptr;

template <typename W> W* named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

QLineEdit* lineEdit(const QString& name, QWidget* parent)
{
    return named(new QLineEdit(parent), name);
}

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

    DefLab = named(new QLabel(this), QStringLiteral("DefLab"));
    DefLab->hide();

    Pages = named(new QTabWidget(this), QStringLiteral("Pages"));
    Pages->addTab(buildLayoutPage(), QStringLiteral("Макет"));
    Pages->addTab(buildViewPage(), QStringLiteral("Вид"));
    Pages->addTab(buildNewOrderPage(), QStringLiteral("Новая платежка"));
    Pages->addTab(buildToolsPage(), QStringLiteral("Инструменты"));
    Pages->addTab(buildCurrencyPage(), QStringLiteral("Валюта"));
    Pages->addTab(buildVatPage(), QStringLiteral("НДС"));
    Pages->setCurrentIndex(0);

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
    guarded([this] { storeSettings(); }, this);
    if (g_monthesOwner == this) {
        setMonthes(nullptr);
        g_monthesOwner = nullptr;
    }
    if (PropsForm == this)
        PropsForm = nullptr;
    if (settingsInForce(this))
        setSettings(nullptr);
}

// ---- pages ----

QWidget* TPropsForm::buildLayoutPage()
{
    auto* page = new QWidget;
    PrnDateFmt = lineEdit(QStringLiteral("PrnDateFmt"), page);
    SPDateFormat = lineEdit(QStringLiteral("SPDateFormat"), page);
    Monthes = named(new QPlainTextEdit(page), QStringLiteral("Monthes"));

    auto* legend = new QGridLayout;
    legend->addWidget(new QLabel(QStringLiteral("Формат даты:"), page), 0, 0, 1, 2);
    const QStringList codes = {QStringLiteral("mm"), QStringLiteral("mmmm"), QStringLiteral("yy"),
                               QStringLiteral("yyyy")};
    const QStringList meanings = {QStringLiteral("- номер месяца (две цифры)"),
                                  QStringLiteral("- название месяца"), QStringLiteral("- год (две цифры)"),
                                  QStringLiteral("- год (четыре цифры)")};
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
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(YearDigits);
    layout->addStretch();
    return page;
}

QWidget* TPropsForm::buildNewOrderPage()
{
    auto* page = new QWidget;
    DefOpKind = lineEdit(QStringLiteral("DefOpKind"), page);
    DefPlatDate = named(new QSpinBox(page), QStringLiteral("DefPlatDate"));
    DefPlatOrder = lineEdit(QStringLiteral("DefPlatOrder"), page);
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
    ArcEdit = lineEdit(QStringLiteral("ArcEdit"), page);
    m_browseArchiver = ArcEdit->addAction(QIcon(), QLineEdit::TrailingPosition);
    connect(m_browseArchiver, &QAction::triggered, this, &TPropsForm::chooseArchiver);
    ArcParamsEdit = lineEdit(QStringLiteral("ArcParamsEdit"), page);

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
    const QStringList sexes = {QStringLiteral("Мужской"), QStringLiteral("Женский")};

    auto* rouble = new QGroupBox(QStringLiteral("\"Рубль\""), page);
    rub1 = lineEdit(QStringLiteral("rub1"), rouble);
    rub2 = lineEdit(QStringLiteral("rub2"), rouble);
    rub3 = lineEdit(QStringLiteral("rub3"), rouble);
    RubSex = named(new RadioGroup(QStringLiteral(" Род "), sexes, rouble), QStringLiteral("RubSex"));
    auto* roubleForms = new QFormLayout;
    roubleForms->addRow(QStringLiteral("Форма 1:"), rub1);
    roubleForms->addRow(QStringLiteral("Форма 2:"), rub2);
    roubleForms->addRow(QStringLiteral("Форма 3:"), rub3);
    auto* roubleLayout = new QHBoxLayout(rouble);
    roubleLayout->addLayout(roubleForms, 1);
    roubleLayout->addWidget(RubSex);

    auto* kopeck = new QGroupBox(QStringLiteral("\"Копейка\""), page);
    kop1 = lineEdit(QStringLiteral("kop1"), kopeck);
    kop2 = lineEdit(QStringLiteral("kop2"), kopeck);
    kop3 = lineEdit(QStringLiteral("kop3"), kopeck);
    kopSex = named(new RadioGroup(QStringLiteral(" Род "), sexes, kopeck), QStringLiteral("kopSex"));
    PrintZeroKops =
        named(new QCheckBox(QStringLiteral("00 копеек"), kopeck), QStringLiteral("PrintZeroKops"));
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

    TotalFmt = lineEdit(QStringLiteral("TotalFmt"), page);
    TestEd = named(new QDoubleSpinBox(page), QStringLiteral("TestEd"));
    TestEd->setDecimals(2);
    TestEd->setRange(0, 999999999999999.99);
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
    NDSFmtEd = lineEdit(QStringLiteral("NDSFmtEd"), page);
    EmptyNDSFmtEd = lineEdit(QStringLiteral("EmptyNDSFmtEd"), page);
    CalcNDSBySum = named(new QCheckBox(QStringLiteral("Форматировать NDS по выражению"), page),
                         QStringLiteral("CalcNDSBySum"));
    NDSLang = lineEdit(QStringLiteral("NDSLang"), page);
    NDSLang->setText(PropsStorage::ndsLanguage());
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
    if (!name.isEmpty())
        ArcEdit->setText(name);
}

// ---- creation and handlers ----

void TPropsForm::connectHandlers()
{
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
    connect(PrnDateFmt, &QLineEdit::textChanged, this, &TPropsForm::TestDateChange);
    connect(BitBtn2, &QPushButton::clicked, this, &TPropsForm::BitBtn2Click);
}

void TPropsForm::FormCreate()
{
    setMonthes([memo = Monthes] { return memoLines(memo); });
    g_monthesOwner = this;
    TestDate->setDate(today());
    TestDateChange();
    guarded([this] { restoreSettings(); }, this);
}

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
    guarded([this] { TestPanel->setText(fmtDateTime(PrnDateFmt->text(), TestDate->date())); }, this);
}

void TPropsForm::BitBtn2Click()
{
    // From the shown text: the spin box's double would lose the kopecks of the largest amounts.
    guarded(
        [this] {
            const QString text = TestEd->cleanText().remove(TestEd->locale().groupSeparator());
            TestLab->setText(CurToString(Currency::parse(text)));
        },
        this);
}

void TPropsForm::FormStorage1RestorePlacement()
{
    YearDigitsClick();
    PrintZeroKopsClick();
}

// ---- showing and closing ----

void TPropsForm::showEvent(QShowEvent* event)
{
    addThemedParts();
    QDialog::showEvent(event);
    guarded([this] { restoreSettings(); }, this);
}

void TPropsForm::addThemedParts()
{
    if (!m_buttons->buttons().isEmpty())
        return;
    m_buttons->setStandardButtons(QDialogButtonBox::Ok);
    m_browseArchiver->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
}

void TPropsForm::done(int result)
{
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
    try {
        if (const auto placement = ini.readPlacement(PropsStorage::section()))
            applyPlacement(*this, *placement);
    } catch (const BrokenSettingError& e) {
        broken = e;
    }
    try {
        PropsStorage::readAll(ini, [this](const PropsStorage::Item& item, const QVariant& value) {
            setControlValue(item, value);
        });
    } catch (const BrokenSettingError& e) {
        if (!broken)
            broken = e;
    }
    FormStorage1RestorePlacement();
    if (broken)
        throw *broken;
}

void TPropsForm::storeSettings()
{
    IniFile ini(PropsStorage::filePath());
    ini.writePlacement(PropsStorage::section(), placementOf(*this, false));
    for (const PropsStorage::Item& item : PropsStorage::items())
        PropsStorage::write(ini, item, controlValue(item));
    ini.save();
}

void TPropsForm::setDefaults()
{
    for (const PropsStorage::Item& item : PropsStorage::items()) {
        QWidget* control = findChild<QWidget*>(item.control);
        Q_ASSERT(control);
        m_controls.push_back(control);
        if (auto* spin = qobject_cast<QSpinBox*>(control))
            spin->setRange(item.low, item.high);
        Q_ASSERT(item.kind != PropsStorage::Kind::ItemIndex ||
                 qobject_cast<RadioGroup*>(control)->count() - 1 == item.high);
        setControlValue(item, item.initial);
    }
}

QWidget* TPropsForm::control(const PropsStorage::Item& item) const
{
    return m_controls.at(size_t(&item - PropsStorage::items().data()));
}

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
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

void TPropsForm::setMemoLines(QPlainTextEdit* memo, const QStringList& lines)
{
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

// ---- typed reading ----

QString TPropsForm::prnDateFmt() const
{
    return PrnDateFmt->text();
}
QString TPropsForm::spDateFormat() const
{
    return SPDateFormat->text();
}
QStringList TPropsForm::monthes() const
{
    return memoLines(Monthes);
}
int TPropsForm::yearDigits() const
{
    return YearDigits->itemIndex();
}
QString TPropsForm::defOpKind() const
{
    return DefOpKind->text();
}
int TPropsForm::defPlatDate() const
{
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
    return NDSExpr->toPlainText();
}
QString TPropsForm::defLab() const
{
    return DefLab->text();
}

void TPropsForm::setDefLab(const QString& shortName)
{
    DefLab->setText(shortName);
    storeSettings();
}

} // namespace kestrel
