/*
 * Checks the data behind a printed payment order. A test stores orders in a temporary database,
 * opens a TReportForm on some of their IDs and compares the resulting fields, pages or errors with
 * fixed text. Values are read in two ways: field() takes what the query holds, shown() takes what
 * the report displays, and the two can differ for one field. The formats live in the fixture and
 * are reached through callbacks, so a test can change them while a form is open.
 */
#include "PrintFixture.h"
#include "TestSupport.h"
#include "data/Table.h"
#include "print/TReportForm.h"
#include "print/engine/TemplateFile.h"
#include "words/DateUtilities.h"
#include "words/Dig2Str.h"
#include "words/NumbSpell.h"

#include <QLocale>
#include <QTemporaryDir>
#include <map>
#include <optional>

using namespace kestrel;
using namespace kestrel::print;
using namespace kestrel::report;
using namespace kestrel::test;
using namespace Qt::StringLiterals;

namespace {

using Values = std::map<QString, QVariant>;

// The settings capture this fixture, so a form that calls them must not outlive the test. Forms
// are therefore held in locals of the test body.
class PrintDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but still runs TearDown, which copes because
        // resetting an empty pointer or optional does nothing.
        ASSERT_TRUE(m_dir.isValid());
        m_db = freshDatabase(m_dir.filePath(u"DB"_s));
        // Held in an optional so that the locale starts here and ends in TearDown, not with the
        // fixture's constructor and destructor.
        m_locale.emplace(QLocale(QLocale::Russian, QLocale::Russia));
        restoreBuiltInWords();
        restoreDig2StrDefaults();
        // The names are in the genitive, January first, because a date reads «27 ноября 2001», not
        // «27 ноябрь 2001».
        setMonthes([] {
            return QStringList{u"января"_s,   u"февраля"_s, u"марта"_s,  u"апреля"_s,
                               u"мая"_s,      u"июня"_s,    u"июля"_s,   u"августа"_s,
                               u"сентября"_s, u"октября"_s, u"ноября"_s, u"декабря"_s};
        });
        // The lambda reads the member when it is called, so a later assignment to totalFmt takes
        // effect without touching settings.
        settings.totalFmt = [this] { return totalFmt; };
        settings.prnDateFmt = [this] { return prnDateFmt; };
        writeTemplate(
            orderTemplate(u"[Plats.\"DateText\"] [Plats.Total] [Plats.\"SrcFullName\"] [Plats.PK_Name]"_s));
    }
    void TearDown() override
    {
        // The month callback was installed through a free function, so it would otherwise stay in
        // force after this fixture is gone.
        setMonthes(nullptr);
        m_locale.reset();
        m_db.reset();
    }

    // Stores an order with `values` over a dated, summed one and returns its ID.
    int addOrder(const Values& values)
    {
        // Defaults let a test name just the fields it is about: No 5, 27.11.2001 and a total of
        // 100.
        Values all{{u"No"_s, 5}, {u"Date"_s, QDate(2001, 11, 27)}, {u"Total"_s, 100.0}};
        // Assignment replaces a default, where insert would keep it. A null QVariant therefore
        // clears the field: {Total, QVariant()} stores no amount instead of 100.
        for (const auto& [k, v] : values)
            all[k] = v;
        return addRow(u"PLAT"_s, QVariantMap(all));
    }

    // Returns the ID to put into an order's PlatKind, which the query joins to PK_ID.
    int addPlatKind(const QString& name) { return addRow(u"PlatKind"_s, {{u"PK_Name"_s, name}}); }

    // Puts all the text into one object on one band, so items.at(0) of a laid page is the whole
    // line of that page's order.
    static ReportTemplate orderTemplate(const QString& text)
    {
        ReportTemplate t;
        ReportPage p = a4Page();
        Band master = band(BandKind::MasterData, u"Order"_s, 20_mm,
                           {textObject(u"Line"_s, text, 0_mm, 0_mm, 180_mm, 10_mm)});
        master.dataSet = u"Plats"_s;
        // Gives each order its own page, so page numbers in the tests follow the order of the
        // rows.
        master.newPagePerRow = true;
        p.bands.push_back(master);
        t.pages.push_back(p);
        return t;
    }
    // Overwrites the file that SetUp wrote. A test must call this before it creates the form,
    // since the form reads the template in its constructor.
    void writeTemplate(const ReportTemplate& t) { TemplateFile::save(t, templateFile()); }
    QString templateFile() const { return m_dir.filePath(u"Plat.frf"_s); }

    // The print object over the orders `ids`, opened on the first of them.
    std::unique_ptr<TReportForm> opened(const QList<qint64>& ids)
    {
        auto form = std::make_unique<TReportForm>(templateFile(), settings);
        // Has to come before open(): until then the list macro is 0 and the query would not select
        // the wanted orders.
        form->setList(TReportForm::idList(ids));
        form->open();
        return form;
    }
    // Reads the current record of the query, so after opening several orders a test has to locate
    // the one it means.
    static QString field(TReportForm& f, const char* name)
    {
        return f.Qry.fieldByName(QString::fromLatin1(name)).asString();
    }
    // Goes through the data set the template binds to, which applies display rules: a total of
    // 1234.56 comes out as 1234-56.
    static QString shown(TReportForm& f, const char* name)
    {
        return f.Plats().displayText(f.Plats().fieldIndex(QString::fromLatin1(name)));
    }

    PrintSettings settings;
    // Gives 1234-56 for 1234.56 and keeps zero kopecks, as in 1770-00.
    QString totalFmt = u"%Р-%к"_s;
    QString prnDateFmt = u"dd mmmm yyyy"_s;

private:
    // Declared before the database so that it is destroyed after it: the directory deletes its
    // files when it goes.
    QTemporaryDir m_dir;
    std::unique_ptr<data::Database> m_db;
    std::optional<ScopedLocale> m_locale;
};

} // namespace

TEST_F(PrintDataTest, QueryFetchesTheListedOrdersWithTheirPaymentKind)
{
    EXPECT_EQ(TReportForm(templateFile()).Qry.sql(), u"SELECT \n  *\nFROM \n  Plat \n  LEFT OUTER JOIN\n  "
                                                     u"PlatKind \n  ON\n  Plat.PlatKind=PlatKind.PK_ID\n"
                                                     "WHERE \n  ID in (%LIST)"_s);
    // The macro starts as 0, which leaves the statement well formed before a list is set.
    EXPECT_EQ(TReportForm(templateFile()).Qry.macro(u"LIST"_s), u"0"_s);

    const int kind = addPlatKind(u"почтой"_s);
    const int a = addOrder({{u"No"_s, 1}, {u"PlatKind"_s, kind}});
    // Has no payment kind. The outer join must still return this order, with a blank PK_Name; an
    // inner join would drop it.
    const int b = addOrder({{u"No"_s, 2}});
    auto one = opened({b});
    EXPECT_EQ(one->Qry.recordCount(), 1);
    EXPECT_EQ(field(*one, "No"), u"2"_s);
    EXPECT_EQ(field(*one, "PK_Name"), u""_s);

    auto both = opened({a, b});
    EXPECT_EQ(both->Qry.recordCount(), 2);
    // The query has no ORDER BY, so the test looks the row up by number instead of relying on its
    // position.
    both->Qry.locate(u"No"_s, 1);
    EXPECT_EQ(field(*both, "PK_Name"), u"почтой"_s);

    // IDs beyond the last one stored give an empty result, not an error.
    EXPECT_EQ(opened({b + 100, b + 101})->Qry.recordCount(), 0);
}

// The list goes into the SQL text as it is, so setList takes nothing but unsigned numbers
// separated by single commas. Blanks, a sign, an empty item and an empty list are all refused.
TEST_F(PrintDataTest, ListIsMadeOfIdentifiersOnly)
{
    TReportForm form(templateFile());
    for (const QString& bad :
         {u""_s, u"1, 2"_s, u"1;DELETE FROM Plat"_s, u"1) OR (1=1"_s, u"-1"_s, u"1,,2"_s, u"1,"_s}) {
        EXPECT_THROW(form.setList(bad), Error) << bad.toStdString();
        // A refused list must leave the macro as it was. The valid list is set after the loop, so
        // 0 is the expected value on each pass.
        EXPECT_EQ(form.Qry.macro(u"LIST"_s), u"0"_s);
    }
    form.setList(u"12,15,17"_s);
    EXPECT_EQ(form.Qry.macro(u"LIST"_s), u"12,15,17"_s);
    EXPECT_EQ(TReportForm::idList({12, 15, 17}), u"12,15,17"_s);
}

TEST_F(PrintDataTest, FullNamesAreBlankWhenTheInnOrTheNameIs)
{
    const int both = addOrder({{u"SrcINN"_s, u"7707083893"_s},
                               {u"SrcName"_s, u"ООО \"Ромашка\""_s},
                               {u"DstINN"_s, u"500100732259"_s},
                               {u"DstName"_s, u"ИП Иванов"_s}});
    // One order covers both halves of the rule: the payer has a name without an INN, the payee an
    // INN without a name.
    const int noInn = addOrder({{u"SrcName"_s, u"ООО \"Ромашка\""_s}, {u"DstINN"_s, u"500100732259"_s}});
    auto f = opened({both});
    EXPECT_EQ(field(*f, "SrcFullName"), u"7707083893 ООО \"Ромашка\""_s);
    EXPECT_EQ(field(*f, "DstFullName"), u"500100732259 ИП Иванов"_s);
    f = opened({noInn});
    EXPECT_EQ(field(*f, "SrcFullName"), u""_s);
    EXPECT_EQ(field(*f, "DstFullName"), u""_s);
}

// A document date is printed when there is one. Without it the field is 0 if the order has a KBK
// and blank if it has none.
TEST_F(PrintDataTest, DocumentDateOrZero)
{
    const int kbkOnly = addOrder({{u"KBK"_s, u"1821010201"_s}});
    const int neither = addOrder({});
    const int dated = addOrder({{u"KBK"_s, u"1821010201"_s}, {u"DocDate"_s, QDate(2024, 2, 5)}});
    // 30.12.1899 is day zero of the TDateTime count and is treated as no date, so without a KBK
    // the field stays blank.
    const int zeroDate = addOrder({{u"DocDate"_s, QDate(1899, 12, 30)}});
    EXPECT_EQ(field(*opened({kbkOnly}), "DocDateOr0"), u"0"_s);
    EXPECT_EQ(field(*opened({neither}), "DocDateOr0"), u""_s);
    EXPECT_EQ(field(*opened({dated}), "DocDateOr0"), u"05.02.2024"_s);
    EXPECT_EQ(field(*opened({zeroDate}), "DocDateOr0"), u""_s);
}

// Date follows the print format from the settings, while PlatDate comes out as dd.mm.yyyy although
// the same settings are in force.
TEST_F(PrintDataTest, DatesInThePrintFormats)
{
    const int id = addOrder({{u"Date"_s, QDate(2001, 11, 27)}, {u"PlatDate"_s, QDate(2001, 11, 27)}});
    const int undated = addOrder({{u"PlatDate"_s, QVariant()}});
    auto f = opened({id});
    EXPECT_EQ(field(*f, "DateText"), u"27 ноября 2001"_s);
    EXPECT_EQ(field(*f, "PlatDateText"), u"27.11.2001"_s);
    EXPECT_EQ(shown(*f, "Date"), u"27 ноября 2001"_s);
    // The name is in lower case on purpose: the data set finds its fields whatever their case.
    EXPECT_EQ(f->Plats().textOf(u"platdatetext"_s), u"27.11.2001"_s);
    EXPECT_EQ(shown(*f, "PlatDate"), u"27.11.2001"_s);
    EXPECT_EQ(field(*opened({undated}), "PlatDateText"), u""_s);
    EXPECT_EQ(shown(*opened({undated}), "PlatDate"), u""_s);
}

TEST_F(PrintDataTest, AmountAsTextAndInWords)
{
    const int id = addOrder({{u"Total"_s, 1234.56}});
    // A missing amount is printed as 0-00 in figures but left blank in words.
    const int blank = addOrder({{u"Total"_s, QVariant()}});
    auto f = opened({id});
    EXPECT_EQ(field(*f, "TotalText"), u"1234-56"_s);
    EXPECT_EQ(shown(*f, "Total"), u"1234-56"_s);
    EXPECT_EQ(field(*f, "TotalByWords"), u"Одна тысяча двести тридцать четыре рубля 56 копеек"_s);
    f = opened({blank});
    EXPECT_EQ(field(*f, "TotalText"), u"0-00"_s);
    EXPECT_EQ(field(*f, "TotalByWords"), u""_s);
    EXPECT_EQ(shown(*f, "No"), u"5"_s) << "fields without a display rule give their plain value";
}

TEST_F(PrintDataTest, AmountTooLargeOrNegativeFails)
{
    // An amount beyond the currency range is refused when stored, so it never reaches the print.
    EXPECT_THROW(addOrder({{u"Total"_s, 1e15}}), InvalidOperationError);
    // Unlike the oversized amount, a negative one is stored, and the error comes while the form is
    // being opened, before a field is read.
    const int negative = addOrder({{u"Total"_s, -5.0}});
    EXPECT_THROW(opened({negative}), RangeError);
}

TEST_F(PrintDataTest, SettingsAreReadAtEachComputationButTheDateFormatAtCreation)
{
    const int id = addOrder({{u"Total"_s, 1770.0}, {u"Date"_s, QDate(2001, 11, 27)}});
    auto f = opened({id});
    // Shows that the case of the last letter matters: for 1770.00 this format gives 1770= with the
    // kopecks left out, where %к would print 00.
    totalFmt = u"%Р=%К"_s;
    prnDateFmt = u"dd.mm.yyyy"_s;
    // Makes the open query compute its fields again. The total then follows the new format, but
    // DateText keeps the one the form was created with; a new form picks up the new date format.
    f->Qry.refresh();
    EXPECT_EQ(field(*f, "TotalText"), u"1770="_s);
    EXPECT_EQ(shown(*f, "Total"), u"1770="_s);
    EXPECT_EQ(field(*f, "DateText"), u"27 ноября 2001"_s);
    EXPECT_EQ(field(*opened({id}), "DateText"), u"27.11.2001"_s);
}

TEST_F(PrintDataTest, TemplateThatCannotBeReadStopsCreation)
{
    // Replaces the template with the opening bytes of a PNG file, so the constructor has to fail
    // before there is a form to open.
    writeFile(templateFile(), "\x89PNG\r\n\x1a\n");
    EXPECT_THROW(TReportForm(templateFile(), settings), TemplateError);
}

TEST_F(PrintDataTest, OrdersPrintOnePerPageInListOrder)
{
    const int kind = addPlatKind(u"электронно"_s);
    const int a = addOrder({{u"Total"_s, 1234.56},
                            {u"SrcINN"_s, u"7707083893"_s},
                            {u"SrcName"_s, u"Ромашка"_s},
                            {u"PlatKind"_s, kind}});
    // Has neither payer nor payment kind, so the last two references are empty and the blanks
    // before them must not show in the page text.
    const int b = addOrder({{u"Total"_s, 1770.0}, {u"Date"_s, QDate(2024, 3, 1)}});
    auto f = opened({a, b});
    const LaidReport r = f->prepare();
    // Fatal, because the next lines index both pages.
    ASSERT_EQ(r.pages.size(), 2u);
    EXPECT_EQ(r.pages[0].items.at(0).text(), u"27 ноября 2001 1234-56 7707083893 Ромашка электронно"_s);
    EXPECT_EQ(r.pages[1].items.at(0).text(), u"01 марта 2024 1770-00"_s);

    // The misspelt field does not stop the template from being saved. The error appears when the
    // form is used, and its message must name the object, the reference and the data set.
    writeTemplate(orderTemplate(u"[Plats.\"SrcINNN\"]"_s));
    try {
        opened({a})->prepare();
        ADD_FAILURE() << "a missing field was bound";
    } catch (const BindError& e) {
        EXPECT_EQ(
            e.message(),
            u"Объект «Line»: в ссылке [Plats.\"SrcINNN\"] поле «SrcINNN» в наборе данных «Plats» не найдено."_s);
    }
}

TEST_F(PrintDataTest, SaveWritesTheTemplateBack)
{
    TReportForm f(templateFile(), settings);
    // The title is changed in memory and saved over the file the form came from; a second form
    // reading that file must see it.
    f.Report.title = u"Платежка"_s;
    f.Save(templateFile());
    EXPECT_EQ(TReportForm(templateFile(), settings).Report.title, u"Платежка"_s);
}

// Three orders share one payee: a budget payment with all requisites, one without a correspondent
// account or amount, and one without a BIC.
TEST_F(PrintDataTest, PaymentQrCarriesThePayeeTheAmountAndTheBudgetRequisites)
{
    const Values payee{{u"DstName"_s, u"УФК по г. Москве (ИФНС России № 27)"_s},
                       {u"DstAcc"_s, u"03100643000000017300"_s},
                       {u"DstBank"_s, u"ГУ Банка России по ЦФО//УФК по г. Москве г. Москва"_s},
                       {u"DstBik"_s, u"004525988"_s},
                       {u"DstKorAcc"_s, u"40102810545370000003"_s},
                       {u"DstINN"_s, u"7727406020"_s},
                       {u"DstKPP"_s, u"772701001"_s}};
    Values budget = payee;
    // insert leaves existing keys alone, which is enough here because none of these fields is in
    // payee.
    budget.insert({{u"Total"_s, 1234.56},
                   {u"Rem"_s, u"Налог на доходы\nза январь"_s},
                   {u"NDSSTR"_s, u"Без налога (НДС)"_s},
                   {u"SrcINN"_s, u"500100732259"_s},
                   {u"PayerStatus"_s, u"01"_s},
                   {u"KBK"_s, u"18210102010011000110"_s},
                   {u"OKATO"_s, u"45397000"_s},
                   {u"PayBase"_s, u"ТП"_s},
                   {u"TaxPeriod"_s, u"МС.01.2024"_s},
                   {u"DocNo"_s, u"0"_s},
                   {u"DocDate"_s, QDate(2024, 2, 5)}});
    const int full = addOrder(budget);
    Values plain = payee;
    plain.erase(u"DstKorAcc"_s);
    // An explicit zero is needed, since addOrder would otherwise fill in its default of 100.
    plain[u"Total"_s] = 0.0;
    const int noCorrespondent = addOrder(plain);
    Values noBic = payee;
    noBic.erase(u"DstBik"_s);
    const int incomplete = addOrder(noBic);

    // The sum is in kopecks, 1234.56 becoming 123456. The line break in Rem turns into a blank and
    // NDSSTR follows it. The bank name has 50 characters; cutting at a word's end within 45 leaves
    // 43.
    EXPECT_EQ(
        field(*opened({full}), "PaymentQR"),
        u"ST00012|Name=УФК по г. Москве (ИФНС России № 27)|PersonalAcc=03100643000000017300"
        u"|BankName=ГУ Банка России по ЦФО//УФК по г. Москве г.|BIC=004525988"
        u"|CorrespAcc=40102810545370000003|Sum=123456|Purpose=Налог на доходы за январь Без налога (НДС)"
        u"|PayeeINN=7727406020|PayerINN=500100732259|DrawerStatus=01|KPP=772701001"
        u"|CBC=18210102010011000110|OKTMO=45397000|PaytReason=ТП|TaxPeriod=МС.01.2024|DocNo=0"
        u"|DocDate=05.02.2024"_s)
        << "the bank name is cut to 45 characters at a word's end";
    EXPECT_EQ(field(*opened({noCorrespondent}), "PaymentQR"),
              u"ST00012|Name=УФК по г. Москве (ИФНС России № 27)|PersonalAcc=03100643000000017300"
              u"|BankName=ГУ Банка России по ЦФО//УФК по г. Москве г.|BIC=004525988|CorrespAcc=0"
              u"|PayeeINN=7727406020|KPP=772701001"_s)
        << "no correspondent account is 0; a zero amount has no Sum";
    EXPECT_EQ(field(*opened({incomplete}), "PaymentQR"), QString()) << "no BIC, no code";
}

// Field 22 holds the UIN or «0»; field 105 holds the OKATO only of a budget payment (payer status or
// KBK), although every order keeps the recipient's.
TEST_F(PrintDataTest, UinOrZeroAndTheOkatoOfBudgetPaymentsOnly)
{
    writeTemplate(orderTemplate(u"22=[Plats.\"UIN\"] 105=[Plats.\"OKATO\"]"_s));
    const int ordinary = addOrder({{u"OKATO"_s, u"45378000"_s}});
    const int withUin = addOrder({{u"OKATO"_s, u"45378000"_s}, {u"UIN"_s, u"18209965194320187310"_s}});
    const int byStatus = addOrder({{u"OKATO"_s, u"45378000"_s}, {u"PayerStatus"_s, u"01"_s}});
    const int byKbk = addOrder({{u"OKATO"_s, u"45378000"_s}, {u"KBK"_s, u"18201061201010000510"_s}});
    // The expected values are display texts: a missing UIN shows as 0, and the OKATO shows if the
    // payer status or the KBK is filled.
    const struct
    {
        int id;
        const char16_t* uin;
        const char16_t* okato;
    } cases[] = {{ordinary, u"0", u""},
                 {withUin, u"18209965194320187310", u""},
                 {byStatus, u"0", u"45378000"},
                 {byKbk, u"0", u"45378000"}};
    for (const auto& c : cases) {
        auto form = opened({c.id});
        EXPECT_EQ(shown(*form, "UIN"), QString::fromUtf16(c.uin)) << c.id;
        EXPECT_EQ(shown(*form, "OKATO"), QString::fromUtf16(c.okato)) << c.id;
        // The rule belongs to the display; the query still returns the stored OKATO in all four
        // cases.
        EXPECT_EQ(field(*form, "OKATO"), u"45378000"_s) << "stored as it was copied";
    }
    const Values payee{{u"DstName"_s, u"ООО \"Пример\""_s},
                       {u"DstAcc"_s, u"40702810300000000456"_s},
                       {u"DstBank"_s, u"АО \"ТЕСТБАНК-2\" г. Энск"_s},
                       {u"DstBik"_s, u"049999002"_s},
                       {u"OKATO"_s, u"45378000"_s}};
    // The two orders differ in PayerStatus alone, so that field must account for OKTMO appearing
    // in the second code.
    Values budget = payee;
    budget[u"PayerStatus"_s] = u"01"_s;
    const QString plainQr = field(*opened({addOrder(payee)}), "PaymentQR");
    const QString budgetQr = field(*opened({addOrder(budget)}), "PaymentQR");
    EXPECT_TRUE(plainQr.startsWith(u"ST00012|Name="_s)) << plainQr.toStdString();
    EXPECT_FALSE(plainQr.contains(u"OKTMO"_s)) << plainQr.toStdString();
    EXPECT_TRUE(budgetQr.contains(u"|OKTMO=45378000"_s)) << budgetQr.toStdString();
}
