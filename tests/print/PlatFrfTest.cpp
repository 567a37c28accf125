// The shipped payment order form: its file, where every field lands on the sheet (read back from
// the PDF), its rules (read from a picture), long values, and the command-line print.
#include "FailingDevice.h"
#include "PrintFixture.h"
#include "TestSupport.h"
#include "cli/PrintCommand.h"
#include "data/Currency.h"
#include "data/Dirs.h"
#include "data/Schema.h"
#include "data/Table.h"
#include "print/TReportForm.h"
#include "print/engine/Barcode.h"
#include "print/engine/ReportPainter.h"
#include "print/engine/TemplateFile.h"
#include "words/DateUtilities.h"
#include "words/Dig2Str.h"
#include "words/NumbSpell.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <ZXing/ReadBarcode.h>
#include <map>

using namespace kestrel;
using namespace kestrel::print;
using namespace kestrel::report;
using namespace kestrel::test;
using namespace Qt::StringLiterals;

namespace {

constexpr double Tolerance = 0.5; // mm

using Values = std::map<QString, QVariant>;

QString shippedForm()
{
    return QStringLiteral(KESTREL_SOURCE_DIR "/src/print/Forms/Plat.frf");
}

// A budget payment with every field of the form filled.
Values budgetPayment()
{
    // Keys are columns of PLAT. A fresh map is returned, so a test can change or erase entries
    // before it adds the row; PlatKind is left out because it needs the ID of another row.
    return {{u"No"_s, 417},
            {u"Date"_s, QDate(2024, 3, 5)},
            {u"Total"_s, 1234.56},
            {u"OpKind"_s, u"01"_s},
            {u"PlatDate"_s, QDate(2024, 3, 6)},
            {u"PlatOrder"_s, u"5"_s},
            {u"PlatNazn"_s, u"3"_s},
            {u"Rem"_s, u"Налог на доходы физических лиц за февраль 2024"_s},
            {u"NDSSTR"_s, u"Без налога (НДС)"_s},
            {u"SrcName"_s, u"ООО \"Ромашка\""_s},
            {u"SrcINN"_s, u"7707083893"_s},
            {u"SrcKPP"_s, u"770701001"_s},
            {u"SrcBank"_s, u"ПАО Сбербанк г. Москва"_s},
            {u"SrcBIK"_s, u"044525225"_s},
            {u"SrcAcc"_s, u"40702810938000012345"_s},
            {u"SrcKorAcc"_s, u"30101810400000000225"_s},
            {u"DstName"_s, u"УФК по г. Москве (ИФНС России № 27)"_s},
            {u"DstINN"_s, u"7727406020"_s},
            {u"DstKPP"_s, u"772701001"_s},
            {u"DstBank"_s, u"ГУ Банка России по ЦФО г. Москва"_s},
            {u"DstBik"_s, u"004525988"_s},
            {u"DstAcc"_s, u"03100643000000017300"_s},
            {u"DstKorAcc"_s, u"40102810545370000003"_s},
            {u"PayerStatus"_s, u"02"_s},
            {u"KBK"_s, u"18210102010011000110"_s},
            {u"OKATO"_s, u"45375000"_s},
            {u"PayBase"_s, u"ТП"_s},
            {u"TaxPeriod"_s, u"МС.02.2024"_s},
            {u"DocNo"_s, u"77"_s},
            {u"DocDate"_s, QDate(2024, 2, 29)},
            {u"PayType"_s, u"1"_s}};
}

// The spelling rules in the user's folder of this suite, where the command-line print finds them.
struct SpellingRules
{
    SpellingRules() { writeFile(file, readFile(QStringLiteral(KESTREL_SOURCE_DIR "/src/words/Numb.ini"))); }
    ~SpellingRules() { QFile::remove(file); }
    // Copying is barred because the copy's destructor would remove the file while the other object
    // still needs it.
    SpellingRules(const SpellingRules&) = delete;
    SpellingRules& operator=(const SpellingRules&) = delete;
    const QString file = QDir(UserDir()).filePath(u"Numb.ini"_s);
};

// Gives a test its own temporary folder with a new database in DB, a Russian locale and the
// built-in words and months. The usual path is addOrder, then laidOut, then a look at the laid
// items, the PDF or a picture.
class PlatFrfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = freshDatabase(dbFolder());
        // Number words, spelling defaults and month names are settings of the whole process; they
        // are put back so that an earlier test cannot change the expected texts.
        restoreBuiltInWords();
        restoreDig2StrDefaults();
        setMonthes([] { return builtInMonthes(); });
    }
    // Drops the month source and the database while the temporary folder still exists; the folder
    // goes later, with the fixture's members.
    void TearDown() override
    {
        setMonthes(nullptr);
        m_db.reset();
    }

    QString dbFolder() const { return m_dir.filePath(u"DB"_s); }
    // Closes the file but keeps the object, which TearDown releases; needed before the command
    // opens the database itself or the file is locked.
    void closeDatabase() { m_db->close(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    int addOrder(const Values& values) { return addRow(u"PLAT"_s, QVariantMap(values)); }
    int addPlatKind(const QString& name) { return addRow(u"PlatKind"_s, {{u"PK_Name"_s, name}}); }

    // Goes from IDs to laid pages in three steps that build on one another: set the list, open the
    // data, prepare. Tests pass another file to try an edited form.
    LaidReport laidOut(const QList<qint64>& ids, const QString& formFile = shippedForm())
    {
        TReportForm form(formFile);
        form.setList(TReportForm::idList(ids));
        form.open();
        return form.prepare();
    }

private:
    // Declared first, so it takes effect before the other members and is undone after them.
    ScopedLocale m_locale{QLocale(QLocale::Russian, QLocale::Russia)};
    QTemporaryDir m_dir;
    std::unique_ptr<data::Database> m_db;
};

// The occurrence of `text` on the first page closest to `near`.
const PdfWord* closest(const PdfText& pdf, const QString& text, QPointF near)
{
    // Words such as ИНН and КПП stand on the form more than once, so the expected place picks the
    // one meant. A tie keeps the earlier word. The pointer is into pdf.words and lives as long as
    // pdf; a missing word is reported here and gives null, which callers skip.
    const PdfWord* best = nullptr;
    auto distance = [&](const PdfWord& w) { return QLineF(w.boxMm.center(), near).length(); };
    for (const PdfWord& w : pdf.words)
        if (w.page == 0 && w.text == text && (!best || distance(w) < distance(*best)))
            best = &w;
    if (!best)
        ADD_FAILURE() << "no word \"" << text.toStdString() << "\": " << pdf.pageText(0).toStdString();
    return best;
}

// Returns a reference into page, so page must outlive it. A missing object throws, which ends the
// test as a failure, because there is no item to return.
const DrawItem& item(const LaidPage& page, const QString& name)
{
    for (const DrawItem& d : page.items)
        if (d.objectName == name)
            return d;
    throw std::runtime_error("no object " + name.toStdString());
}

// Wrapping turns blanks into line breaks; with both removed, the laid text and the source can be
// compared letter by letter.
QString squeezed(QString s)
{
    s.remove(u' ');
    s.remove(u'\n');
    return s;
}

} // namespace

TEST_F(PlatFrfTest, ShippedFormReadsBackToTheSameBytesAndIsInstalled)
{
    const QByteArray text = readFile(shippedForm());
    const ReportTemplate t = TemplateFile::parse(text, shippedForm());
    // Holds while the form is kept in exactly the serializer's formatting; a hand edit that
    // changes an indent or the order of keys fails here.
    EXPECT_EQ(TemplateFile::serialize(t), text);
    EXPECT_EQ(t.title, u"Платежка"_s);
    ASSERT_EQ(t.pages.size(), 1u);
    EXPECT_EQ(t.pages[0].sheetMm(), QSizeF(210, 297));
    EXPECT_EQ(readFile(QStringLiteral(KESTREL_BIN_DIR "/Forms/Plat.frf")), text);
}

TEST_F(PlatFrfTest, EveryFieldOfABudgetPaymentStandsOnTheGrid)
{
    Values v = budgetPayment();
    v[u"PlatKind"_s] = addPlatKind(u"электронно"_s);
    const int id = addOrder(v);
    const LaidReport laid = laidOut({id});
    ASSERT_EQ(laid.pages.size(), 1u);
    EXPECT_TRUE(laid.warnings.isEmpty()) << laid.warnings.join(u'\n').toStdString();
    const QString pdfFile = path(u"order.pdf"_s);
    writePdf(laid, pdfFile);
    const PdfText pdf = readPdf(pdfFile);
    ASSERT_EQ(pdf.pagesMm.size(), 1u);

    // Values sit 0.5 mm inside their cells, labels 1 mm further in.
    enum Anchor { LeftTop, LeftBottom, CenterTop, CenterBottom, CenterMiddle };
    // The anchor tells which point of the word's box x and y describe. An x of 0 means that the
    // word follows others in its line and has no fixed x; its height is still checked.
    struct Case
    {
        const char16_t* word;
        Anchor anchor;
        double x, y;
    };
    // Numbers follow from the grid: the amount 1234-56 starts at 135.2 + 0.5 = 135.7 beside the
    // rule at 135.2, its label Сумма at 120.2 + 1.5 = 121.7, and both at 51.3 + 0.5 = 51.8 from
    // the top. A bottom anchor subtracts, as Плательщик does: 81.1 - 0.5 = 80.6.
    const Case cases[] = {
        {u"0401060", CenterMiddle, 192.4, 14.2},
        {u"ПЛАТЕЖНОЕ", LeftBottom, 20.5, 29.7},
        {u"417", LeftBottom, 0, 29.7},
        {u"электронно", CenterBottom, 167.65, 29.7},
        {u"02", CenterMiddle, 196.4, 26.95},
        {u"Одна", LeftTop, 40.6, 37.4},
        {u"ИНН", LeftTop, 21.5, 51.8},
        {u"КПП", LeftTop, 71.6, 51.8},
        {u"770701001", LeftTop, 0, 51.8},
        {u"Сумма", LeftTop, 121.7, 51.8},
        {u"1234-56", LeftTop, 135.7, 51.8},
        {u"\"Ромашка\"", LeftTop, 0, 56.5},
        {u"Плательщик", LeftBottom, 21.5, 80.6},
        {u"40702810938000012345", LeftTop, 135.7, 66.7},
        {u"ПАО", LeftTop, 20.5, 81.6},
        {u"плательщика", LeftBottom, 0, 95.1},
        {u"БИК", LeftTop, 121.7, 81.6},
        {u"044525225", LeftTop, 135.7, 81.6},
        {u"30101810400000000225", LeftTop, 135.7, 86.5},
        {u"ГУ", LeftTop, 20.5, 96.1},
        {u"получателя", LeftBottom, 0, 110.7},
        {u"004525988", LeftTop, 135.7, 96.1},
        {u"40102810545370000003", LeftTop, 135.7, 101.2},
        {u"ИНН", LeftTop, 21.5, 111.7},
        {u"772701001", LeftTop, 0, 111.7},
        {u"03100643000000017300", LeftTop, 135.7, 111.7},
        {u"7727406020", LeftTop, 20.5, 116.4},
        {u"Получатель", LeftBottom, 21.5, 139.9},
        {u"Вид", LeftTop, 121.7, 126.3},
        {u"01", LeftTop, 135.7, 126.3},
        {u"Срок", LeftTop, 156.7, 126.3},
        {u"06.03.2024", LeftTop, 175.7, 126.3},
        {u"Наз.", LeftTop, 121.7, 131.2},
        {u"3", LeftTop, 135.7, 131.2},
        {u"Очер.", LeftTop, 156.7, 131.2},
        {u"5", LeftTop, 175.7, 131.2},
        {u"Код", LeftTop, 121.7, 136.1},
        {u"Рез.", LeftTop, 156.7, 136.1},
        {u"18210102010011000110", CenterBottom, 42.55, 144.5},
        {u"45375000", CenterBottom, 80.1, 144.5},
        {u"ТП", CenterBottom, 100.1, 144.5},
        {u"МС.02.2024", CenterBottom, 117.65, 144.5},
        {u"77", CenterBottom, 147.7, 144.5},
        {u"29.02.2024", CenterBottom, 177.7, 144.5},
        {u"1", CenterBottom, 195.1, 144.5},
        {u"Налог", LeftTop, 20.5, 145.5},
        {u"Без", LeftTop, 20.5, 149.6},
        {u"Назначение", LeftBottom, 21.5, 173.9},
        {u"Подписи", CenterTop, 110.35, 174.6},
        {u"М.П.", CenterTop, 50.15, 189.0},
    };
    for (const Case& c : cases) {
        const QString word = QString::fromUtf16(c.word);
        // Without a known x the search centres on 60 mm, in the left half of the sheet, where the
        // words listed with 0 stand.
        const PdfWord* w = closest(pdf, word, {c.x == 0 ? 60 : c.x, c.y});
        if (!w)
            continue;
        const QRectF& b = w->boxMm;
        const bool left = c.anchor == LeftTop || c.anchor == LeftBottom;
        if (c.x != 0) {
            EXPECT_NEAR(left ? b.left() : b.center().x(), c.x, Tolerance) << word.toStdString() << " x";
        }
        const double y = c.anchor == LeftTop || c.anchor == CenterTop         ? b.top()
                         : c.anchor == LeftBottom || c.anchor == CenterBottom ? b.bottom()
                                                                              : b.center().y();
        EXPECT_NEAR(y, c.y, Tolerance) << word.toStdString() << " y";
    }
    // The date, a line of three words, is centred over its rule.
    const PdfWord* day = closest(pdf, u"05"_s, {115, 28});
    // The purpose text also holds 2024 as a word of its own, so the search is aimed at the date.
    const PdfWord* year = closest(pdf, u"2024"_s, {140, 28});
    if (day && year) {
        // The rule under the date runs from 110.0 to 145.2, so its middle is 127.6; it lies at
        // 30.2, which puts the text's bottom at 29.7.
        EXPECT_NEAR((day->boxMm.left() + year->boxMm.right()) / 2, 127.6, Tolerance);
        EXPECT_NEAR(year->boxMm.bottom(), 29.7, Tolerance);
    }
    const QString text = pdf.pageText(0);
    for (const QString& phrase :
         {u"Поступ. в банк плат."_s, u"Списано со сч. плат."_s, u"Отметки банка"_s, u"Вид платежа"_s,
          u"Дата"_s, u"Сумма прописью"_s, u"Одна тысяча двести тридцать четыре рубля 56 копеек"_s,
          u"ПЛАТЕЖНОЕ ПОРУЧЕНИЕ № 417"_s, u"05 марта 2024"_s, u"7707083893 ООО \"Ромашка\""_s,
          u"ПАО Сбербанк г. Москва"_s, u"Банк плательщика"_s, u"Банк получателя"_s,
          u"7727406020 УФК по г. Москве (ИФНС России № 27)"_s, u"Очер. плат."_s, u"Рез. поле"_s,
          u"Налог на доходы физических лиц за февраль 2024"_s, u"Без налога (НДС)"_s,
          u"Назначение платежа"_s})
        EXPECT_TRUE(text.contains(phrase)) << phrase.toStdString() << " in " << text.toStdString();
}

TEST_F(PlatFrfTest, EveryRuleIsDrawnWhereTheGridHasIt)
{
    const LaidReport laid = laidOut({addOrder(budgetPayment())});
    ASSERT_EQ(laid.pages.size(), 1u);
    // 0.25 mm is 3 pixels at this resolution, so inked looks at 7 pixels across a rule.
    constexpr int Dpi = 300;
    const QImage page = renderPage(laid.pages[0], Dpi);
    auto px = [](double mm) { return int(std::lround(mm * Dpi / 25.4)); };
    // Dark within 0.25 mm across the line at a point.
    auto inked = [&](double xMm, double yMm, bool horizontal) {
        for (int d = -px(0.25); d <= px(0.25); ++d) {
            const int x = px(xMm) + (horizontal ? 0 : d), y = px(yMm) + (horizontal ? d : 0);
            if (qGray(page.pixel(x, y)) < 128)
                return true;
        }
        return false;
    };
    // `at` is the coordinate the rule keeps, y for a horizontal and x for a vertical one; `from`
    // and `to` bound the other.
    struct Rule
    {
        double at, from, to;
    };
    const Rule horizontal[] = {
        {16.3, 20.0, 55.1},    {16.3, 67.6, 102.7},   {30.2, 110.0, 145.2},  {30.2, 150.1, 185.2},
        {36.9, 20.0, 200.0},   {51.3, 20.0, 200.0},   {56.0, 20.0, 120.2},   {66.2, 120.2, 200.0},
        {81.1, 20.0, 135.2},   {86.0, 120.2, 135.2},  {95.6, 20.0, 200.0},   {100.7, 120.2, 135.2},
        {111.2, 20.0, 135.2},  {115.9, 20.0, 120.2},  {125.8, 120.2, 200.0}, {130.7, 120.2, 135.2},
        {130.7, 155.2, 175.2}, {135.6, 120.2, 135.2}, {135.6, 155.2, 175.2}, {140.4, 20.0, 200.0},
        {145.0, 20.0, 200.0},  {174.4, 20.0, 200.0},  {188.8, 80.3, 140.4},  {203.4, 80.3, 140.4},
        {12.1, 184.9, 199.9},  {23.7, 192.9, 199.9}};
    const Rule vertical[] = {{40.1, 36.9, 51.3},    {70.1, 51.3, 56.0},    {70.1, 111.2, 115.9},
                             {120.2, 51.3, 140.4},  {135.2, 51.3, 140.4},  {155.2, 125.8, 140.4},
                             {175.2, 125.8, 140.4}, {65.1, 140.4, 145.0},  {95.1, 140.4, 145.0},
                             {105.1, 140.4, 145.0}, {130.2, 140.4, 145.0}, {165.2, 140.4, 145.0},
                             {190.2, 140.4, 145.0}, {184.9, 12.1, 16.3},   {192.9, 23.7, 30.2}};
    // Three points along a rule, so that a gap or a short end is found: the first rule is probed
    // at x 23.51, 37.55 and 51.59.
    for (const Rule& r : horizontal)
        for (double t : {0.1, 0.5, 0.9}) {
            const double x = r.from + (r.to - r.from) * t;
            EXPECT_TRUE(inked(x, r.at, true)) << "rule at y " << r.at << ", x " << x;
        }
    // Starts further in than above because these rules can be short: on the shortest, 4.2 mm, 0.2
    // is 0.84 mm, which keeps the probe clear of the rule crossing at its end.
    for (const Rule& r : vertical)
        for (double t : {0.2, 0.5, 0.8}) {
            const double y = r.from + (r.to - r.from) * t;
            EXPECT_TRUE(inked(r.at, y, false)) << "rule at x " << r.at << ", y " << y;
        }
    // The value column of the accounts has no rules between its lines, nor the sheet's edges.
    for (double y : {81.1, 86.0, 100.7, 111.2})
        EXPECT_FALSE(inked(160, y, true)) << "no rule in the value column at y " << y;
    EXPECT_FALSE(inked(20.0, 70, false)) << "the form has no left edge";
}

TEST_F(PlatFrfTest, PlainOrderLeavesTheBudgetCellsEmpty)
{
    Values v = budgetPayment();
    // Erasing leaves the columns unset in the row instead of storing empty strings. PlatKind is
    // not in the map, and erasing a missing key does nothing.
    for (const char* f :
         {"PayerStatus", "KBK", "OKATO", "PayBase", "TaxPeriod", "DocNo", "DocDate", "PayType", "PlatKind"})
        v.erase(QString::fromLatin1(f));
    const LaidReport laid = laidOut({addOrder(v)});
    ASSERT_EQ(laid.pages.size(), 1u);
    // item throws for an absent object, so the cells must still be laid out, with no text and no
    // leftover field name.
    for (const char* name :
         {"PayerStatus", "KBK", "OKATO", "PayBase", "TaxPeriod", "DocNo", "DocDate", "PayType", "PlatKind"})
        EXPECT_EQ(item(laid.pages[0], QString::fromLatin1(name)).text(), QString()) << name;
    EXPECT_EQ(item(laid.pages[0], u"Total"_s).text(), u"1234-56"_s);
    EXPECT_EQ(item(laid.pages[0], u"Title"_s).text(), u"ПЛАТЕЖНОЕ ПОРУЧЕНИЕ № 417"_s);
}

TEST_F(PlatFrfTest, LongValuesShrinkThenWrapAndAreNeverCut)
{
    Values v = budgetPayment();
    const QString name = u"Общество с ограниченной ответственностью «Научно-производственное объединение "
                         u"специальных строительных и монтажных работ Северо-Западного федерального округа "
                         u"имени первого директора предприятия» (филиал в городе Великий Новгород)"_s;
    const QString bank = u"Северо-Западный банк ПАО Сбербанк, отделение № 8629 по Новгородской области, "
                         u"г. Великий Новгород"_s;
    const QString purpose = u"Оплата по договору поставки № 12/345-ПР от 01.02.2024 за оборудование, "
                            u"монтаж, пусконаладочные работы и обучение персонала заказчика согласно "
                            u"счету № 5678 от 15.02.2024 и акту сверки взаимных расчетов на 29.02.2024 г."_s;
    v[u"SrcName"_s] = name;
    v[u"DstName"_s] = name;
    v[u"SrcBank"_s] = bank.left(100);
    v[u"DstBank"_s] = bank.left(100);
    v[u"Rem"_s] = purpose;
    // Twelve digits of roubles give a long spelling. The expected words come from a Currency
    // parsed from text, so the double in the row must not cost a kopeck.
    v[u"Total"_s] = 987654321987.99;
    const LaidReport laid = laidOut({addOrder(v)});
    ASSERT_EQ(laid.pages.size(), 1u);
    EXPECT_TRUE(laid.warnings.isEmpty()) << laid.warnings.join(u'\n').toStdString();
    const LaidPage& page = laid.pages[0];
    // One cell can join several columns: number and name for the payer and the payee, purpose and
    // tax line with a break between.
    const std::pair<const char*, QString> cells[] = {
        {"SrcFullName", u"7707083893 "_s + name},
        {"DstFullName", u"7727406020 "_s + name},
        {"SrcBank", bank.left(100)},
        {"DstBank", bank.left(100)},
        {"Purpose", purpose + u"\nБез налога (НДС)"_s},
        {"TotalByWords", CurToString(Currency::parse(u"987654321987.99"))}};
    for (const auto& [object, full] : cells) {
        const DrawItem& d = item(page, QString::fromLatin1(object));
        EXPECT_EQ(squeezed(d.text()), squeezed(full)) << object;
        // More than one line proves that the value was wrapped; the next two checks keep it inside
        // its cell, with 0.01 mm for rounding, and in a font of 6 points or more.
        EXPECT_GT(d.lines.size(), 1u) << object;
        EXPECT_LE(d.textRectMm.bottom(), d.rectMm.bottom() + 0.01) << object;
        EXPECT_GE(d.font.sizePt, 6) << object;
    }
    EXPECT_LT(item(page, u"SrcFullName"_s).font.sizePt, 10) << "a payer name of 250 letters is shrunk";
}

TEST_F(PlatFrfTest, PaymentQrIsShippedHiddenAndPrintsOnceSwitchedOnAsTheReadMeSays)
{
    const int id = addOrder(budgetPayment());
    const LaidReport shipped = laidOut({id});
    for (const DrawItem& d : shipped.pages.at(0).items)
        EXPECT_NE(d.kind, ObjectKind::Barcode) << "the form 0401060 has no QR code";

    // The read-me: delete the line "visible": false, of the object PaymentQR.
    QByteArray form = readFile(shippedForm());
    // The file is edited as raw bytes, as a user would do in a text editor, so the line must match
    // down to its indentation.
    const qsizetype object = form.indexOf("\"name\": \"PaymentQR\"");
    ASSERT_GT(object, 0);
    const QByteArray line = "\n                            \"visible\": false,";
    // Searched from the object's name onward, since other objects could hold the same line; the
    // brace check then keeps the match from belonging to a later one.
    const qsizetype at = form.indexOf(line, object);
    ASSERT_GT(at, object);
    ASSERT_LT(at, form.indexOf('}', object)) << "the line belongs to that object";
    form.remove(at, line.size());
    const QString switchedOn = path(u"Plat.frf"_s);
    writeFile(switchedOn, form);

    const LaidReport laid = laidOut({id}, switchedOn);
    EXPECT_TRUE(laid.warnings.isEmpty()) << laid.warnings.join(u'\n').toStdString();
    const DrawItem& qr = item(laid.pages.at(0), u"PaymentQR"_s);
    EXPECT_EQ(qr.rectMm.topLeft(), QPointF(20, 210)) << "under the form, at the left margin";
    EXPECT_GE(qr.rectMm.width(), 30);
    EXPECT_TRUE(qr.barcodeData.startsWith(u"ST00012|Name="_s)) << qr.barcodeData.toStdString();
    EXPECT_TRUE(qr.barcodeData.contains(u"|CBC=18210102010011000110|"_s)) << qr.barcodeData.toStdString();
    EXPECT_EQ(qr.barcode.rows, qr.barcode.columns);
    // 21 modules a side is the smallest QR symbol, too small for this payload.
    EXPECT_GT(qr.barcode.rows, 21);
    // Drawn: dark modules inside its square, none beside it.
    const QImage page = renderPage(laid.pages[0], 150);
    // Samples a rectangle at 0.2 mm steps and counts the dark points. Inside a 30 mm code less 2
    // mm a side that is about 130 x 130 = 16900 points, of which more than 1000 must be dark.
    auto ink = [&](double x0, double y0, double x1, double y1) {
        int n = 0;
        for (double x = x0; x < x1; x += 0.2)
            for (double y = y0; y < y1; y += 0.2)
                n += qGray(page.pixel(int(x * 150 / 25.4), int(y * 150 / 25.4))) < 128;
        return n;
    };
    const QRectF r = qr.rectMm;
    EXPECT_GT(ink(r.left() + 2, r.top() + 2, r.right() - 2, r.bottom() - 2), 1000);
    EXPECT_EQ(ink(r.right() + 1, r.top(), r.right() + 10, r.bottom()), 0);
}

// The longest payload the order's fields give (names, bank and purpose at their limits, in Cyrillic:
// some 950 bytes): its symbol grows so that every module is at least 0.4 mm, and a 150-dpi picture
// of the page, as an office scanner makes, reads back to the very bytes. A short one keeps its size.
TEST_F(PlatFrfTest, ThePaymentQrCodeGrowsWithItsPayloadAndReadsBackAt150Dpi)
{
    Values longest = budgetPayment();
    longest[u"DstName"_s] = QString(u"Общество с ограниченной ответственностью «Северо-Западная "_s
                                    u"торгово-промышленная компания» "_s)
                                .repeated(3)
                                .left(160);
    longest[u"DstBank"_s] = u"ПАО «Северо-Западный банк» г. Санкт-Петербург"_s;
    longest[u"Rem"_s] = u"Оплата по счету № 1234 от 01.03.2024 за поставку товаров по договору поставки "_s
                        u"№ 56/78-ДП от 15.01.2024, в том числе НДС 20 % — 205,76 руб. "_s
                        u"Назначение платежа указано полностью, без сокращений, до предела длины поля."_s;
    QByteArray form = readFile(shippedForm());
    // Replaces the line wherever it stands with this indentation, so other hidden objects at that
    // depth would be switched on too.
    form.replace("\n                            \"visible\": false,", "");
    const QString switchedOn = path(u"Plat.frf"_s);
    writeFile(switchedOn, form);

    const struct
    {
        const char* what;
        Values order;
        bool grows;
    } cases[] = {{"the longest payload", longest, true},
                 {"a short payload",
                  Values{{u"DstName"_s, u"ООО Кедр"_s},
                         {u"DstAcc"_s, u"40702810900000000001"_s},
                         {u"DstBank"_s, u"АО Банк"_s},
                         {u"DstBik"_s, u"044525225"_s}},
                  false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LaidReport laid = laidOut({addOrder(c.order)}, switchedOn);
        EXPECT_TRUE(laid.warnings.isEmpty()) << laid.warnings.join(u'\n').toStdString();
        const DrawItem& qr = item(laid.pages.at(0), u"PaymentQR"_s);
        const QByteArray payload = qr.barcodeData.toUtf8();
        // Keeps the sample long: a shorter text could pass without the symbol having to grow. A
        // Cyrillic letter is two bytes in UTF-8, so the payee's name alone gives some 300.
        if (c.grows) {
            EXPECT_GT(payload.size(), 900);
        }
        // Side of one module in millimetres, with the quiet zone counted on both sides, in the
        // tighter direction. At 0.4 mm a 30 mm square has room for 75 modules; a larger symbol has
        // to widen.
        const double module = std::min(qr.rectMm.width() / (qr.barcode.columns + 2 * qr.barcode.quietZone),
                                       qr.rectMm.height() / (qr.barcode.rows + 2 * qr.barcode.quietZone));
        EXPECT_GE(module, MinModuleMm - 1e-9);
        // Checks both ways: the long payload must exceed 30 mm and the short one must not.
        EXPECT_EQ(qr.rectMm.width() > 30, c.grows) << qr.rectMm.width();
        EXPECT_EQ(qr.rectMm.topLeft(), QPointF(20, 210));
        // From its top at 210 the code may take 77 mm before it comes within 10 mm of the sheet's
        // edge.
        EXPECT_LE(qr.rectMm.bottom(), 297 - 10) << "on the sheet";

        // One byte a pixel, as the Lum format expects. The view refers to the image's memory and
        // does not copy it, so page must live until the decoding is done; bytesPerLine is passed
        // because QImage may pad its rows.
        const QImage page = renderPage(laid.pages[0], 150).convertToFormat(QImage::Format_Grayscale8);
        const ZXing::ImageView view(page.constBits(), page.width(), page.height(), ZXing::ImageFormat::Lum,
                                    int(page.bytesPerLine()));
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        const ZXing::Result read = ZXing::ReadBarcode(view, hints);
        ASSERT_TRUE(read.isValid()) << "not read from the 150-dpi page";
        // Raw bytes are compared, not decoded text, so no guess at a character set can hide or
        // cause a difference.
        const QByteArray bytes(reinterpret_cast<const char*>(read.bytes().data()),
                               qsizetype(read.bytes().size()));
        EXPECT_EQ(bytes, payload);
    }
}

TEST_F(PlatFrfTest, CommandLinePrintsTheListedOrdersInListOrder)
{
    const int a = addOrder({{u"No"_s, 11},
                            {u"Total"_s, 10.0},
                            {u"Date"_s, QDate(2024, 1, 9)},
                            {u"KBK"_s, u"1821010201"_s},
                            {u"DocDate"_s, QDate(2024, 2, 29)}});
    const int b = addOrder({{u"No"_s, 12}, {u"Total"_s, 20.0}, {u"Date"_s, QDate(2024, 1, 9)}});
    // Runs the built program in a process of its own, so its arguments, exit code and stderr are
    // tested, and the settings made by the fixture do not reach it. A run that does not end in 30
    // seconds fails.
    auto cli = [&](const QStringList& args, QString* err = nullptr) {
        QProcess p;
        p.setProgram(QStringLiteral(KESTREL_BIN_DIR "/kestrel-cli"));
        p.setArguments(QStringList{u"print"_s, dbFolder()} + args);
        p.start();
        EXPECT_TRUE(p.waitForFinished(30000));
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    const QString pdf = path(u"out.pdf"_s);
    QString err;
    // The order made second is listed first, so page order has to come from the list and not from
    // the ID. The ID between them has no row: it costs exit code 1 and a message, but the other
    // two are still printed.
    EXPECT_EQ(cli({u"--ids"_s, u"%1,%2,%3"_s.arg(b).arg(b + 50).arg(a), u"--pdf"_s, pdf}, &err), 1);
    EXPECT_TRUE(err.contains(u"платежки с ID=%1 нет в базе данных"_s.arg(b + 50))) << err.toStdString();
    const PdfText text = readPdf(pdf);
    ASSERT_EQ(text.pagesMm.size(), 2u);
    EXPECT_TRUE(text.pageText(0).contains(u"ПОРУЧЕНИЕ № 12"_s));
    EXPECT_TRUE(text.pageText(1).contains(u"ПОРУЧЕНИЕ № 11"_s));
    EXPECT_TRUE(text.pageText(1).contains(u"29.02.2024"_s))
        << "dates as the program prints them, whatever the shell's locale: "
        << text.pageText(1).toStdString();

    const QString none = path(u"none.pdf"_s);
    EXPECT_EQ(cli({u"--ids"_s, u"%1"_s.arg(b + 50), u"--pdf"_s, none}, &err), 1);
    EXPECT_TRUE(err.contains(u"ничего не записано"_s)) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(none));

    // Exit code 2 marks a call that is malformed, against 1 for orders that are not there. Tried
    // are a letter, a wrong separator, a sign, a blank, an empty list and a number beyond 32 bits.
    for (const QString& bad : {u"1,x"_s, u"1;2"_s, u"-1"_s, u"1, 2"_s, u""_s, u"99999999999"_s}) {
        EXPECT_EQ(cli({u"--ids"_s, bad, u"--pdf"_s, none}), 2) << bad.toStdString();
        EXPECT_FALSE(QFileInfo::exists(none));
    }

    const QString pngDir = path(u"png"_s);
    EXPECT_EQ(cli({u"--ids"_s, u"%1,%2"_s.arg(a).arg(b), u"--png"_s, pngDir, u"--dpi"_s, u"50"_s}), 0);
    EXPECT_EQ(QDir(pngDir).entryList({u"*.png"_s}), (QStringList{u"Plat-001.png"_s, u"Plat-002.png"_s}));
    // At 50 dpi the sheet is 413.4 by 584.6 pixels, rounded.
    EXPECT_EQ(QImage(QDir(pngDir).filePath(u"Plat-001.png"_s)).size(), QSize(413, 585));

    // The other formats, each read back.
    const QString ids = u"%1,%2"_s.arg(b).arg(a);
    EXPECT_EQ(cli({u"--ids"_s, ids, u"--text"_s, path(u"out.txt"_s)}), 0);
    // A form feed stands between pages and not after the last, or there would be three parts here.
    const QStringList pages = QString::fromUtf8(readFile(path(u"out.txt"_s))).split(u'\f');
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(u"ПЛАТЕЖНОЕ ПОРУЧЕНИЕ № 12"_s)) << pages[0].toStdString();
    EXPECT_TRUE(pages[1].contains(u"ПЛАТЕЖНОЕ ПОРУЧЕНИЕ № 11"_s));
    EXPECT_LT(pages[1].indexOf(u"ПЛАТЕЖНОЕ"_s), pages[1].indexOf(u"Сумма"_s)) << "top to bottom";
    EXPECT_EQ(cli({u"--ids"_s, ids, u"--csv"_s, path(u"out.csv"_s)}), 0);
    const QString csv = QString::fromUtf8(readFile(path(u"out.csv"_s)));
    // The leading line break ties the match to the start of a row: page 1, the object Title, its
    // kind, then a number with a decimal comma.
    EXPECT_TRUE(csv.contains(u"\r\n1;Title;text;20,00;"_s)) << csv.left(400).toStdString();
    EXPECT_TRUE(csv.contains(u";ПЛАТЕЖНОЕ ПОРУЧЕНИЕ № 11\r\n"_s));
    EXPECT_TRUE(csv.contains(u"\r\n2;KBK;text;"_s));
    EXPECT_EQ(cli({u"--ids"_s, ids, u"--html"_s, path(u"out.html"_s)}), 0);
    const QString html = QString::fromUtf8(readFile(path(u"out.html"_s)));
    EXPECT_EQ(html.count(u"<div class=\"page\""_s), 2);
    EXPECT_TRUE(html.contains(u">ПЛАТЕЖНОЕ ПОРУЧЕНИЕ № 12</div>"_s));
    EXPECT_EQ(cli({u"--ids"_s, ids, u"--html"_s, path(u"x.html"_s), u"--csv"_s, path(u"x.csv"_s)}), 2)
        << "one output at a time";
    EXPECT_FALSE(QFileInfo::exists(path(u"x.html"_s)));
}

TEST_F(PlatFrfTest, CommandLinePrintOnAFullDiskFailsAndKeepsTheOldFile)
{
    addOrder({{u"No"_s, 11}, {u"Total"_s, 10.0}, {u"Date"_s, QDate(2024, 1, 9)}});
    const QString id = QString::number(addOrder({{u"No"_s, 12}, {u"Date"_s, QDate(2024, 1, 9)}}));
    const SpellingRules rules;
    closeDatabase(); // the command opens it itself
    for (const char* format : {"--pdf", "--html", "--csv", "--text"}) {
        SCOPED_TRACE(format);
        const QString file = path(u"old"_s + QString::fromLatin1(format).mid(1));
        writeFile(file, "the previous printout");
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        // -1 is neither success nor the expected 1, so a callback that was not run fails the
        // check.
        int rc = -1;
        failedWrite(file, 100, [&] {
            // Called as a function and not as a program, because failedWrite has to wrap the write
            // in this process.
            rc = cli::printCommand({dbFolder(), u"--ids"_s, id, QString::fromLatin1(format), file,
                                    u"--template"_s, shippedForm()},
                                   out, err);
        });
        out.flush();
        err.flush();
        EXPECT_EQ(rc, 1);
        EXPECT_FALSE(outText.contains(u"written"_s)) << outText.toStdString();
        EXPECT_TRUE(errText.contains(u"«%1» не записан: на диске нет свободного места."_s.arg(file)))
            << errText.toStdString();
    }
}

// A file made before amounts were exact, on media that cannot be written: printed with its amounts
// read in their old form.
TEST_F(PlatFrfTest, AnOldFileOnReadOnlyMediaPrintsItsAmounts)
{
    // Total is left out here and set below, once the table has its old column type.
    const int id = addOrder({{u"No"_s, 11}, {u"Date"_s, QDate(2024, 1, 9)}});
    {
        // Scoped so that the query is gone before the database is closed; an open statement could
        // keep the file in use.
        QSqlQuery q(data::Database::byName(u"aKestrel"_s).sql());
        ASSERT_TRUE(q.exec(u"ALTER TABLE PLAT RENAME TO PLAT_new"_s));
        // Rebuilds PLAT from the current schema with one change, the declared type of Total.
        // Statements other than CREATE TABLE are passed over, as the test needs just the table and
        // its rows.
        for (QString statement : data::createStatements(*data::findTable(u"PLAT"_s))) {
            statement.replace(u"\"Total\" "_s + QLatin1String(data::MoneyDeclaredType), u"\"Total\" MONEY"_s);
            if (statement.startsWith(u"CREATE TABLE"_s)) {
                ASSERT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
            }
        }
        ASSERT_TRUE(q.exec(u"INSERT INTO PLAT SELECT * FROM PLAT_new"_s))
            << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(u"DROP TABLE PLAT_new"_s));
        // MONEY gives the column numeric affinity in SQLite, so 1234.56 is stored as a
        // floating-point number.
        ASSERT_TRUE(q.exec(u"UPDATE PLAT SET Total = 1234.56"_s));
        // Marks the file as one of an earlier version, which cannot be brought up to date once it
        // is locked.
        ASSERT_TRUE(q.exec(u"PRAGMA user_version = 1"_s));
    }
    closeDatabase();
    const SpellingRules rules;
    const QString file = data::Database::fileIn(dbFolder());
    // Both are locked because SQLite also writes a journal beside the database, so a writable
    // folder would not be like read-only media. The edits and the closing come first, while
    // writing is still possible.
    const Unwritable lockFile(file), lockFolder(dbFolder());
    ASSERT_TRUE(lockFile.ok() && lockFolder.ok());
    // Lies in the parent folder, which stays writable for the printout.
    const QString text = path(u"old.txt"_s);
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    EXPECT_EQ(cli::printCommand({dbFolder(), u"--ids"_s, QString::number(id), u"--text"_s, text,
                                 u"--template"_s, shippedForm()},
                                out, err),
              0)
        << errText.toStdString();
    const QString printed = QString::fromUtf8(readFile(text));
    EXPECT_TRUE(printed.contains(u"1234-56"_s)) << printed.toStdString();
    EXPECT_TRUE(printed.contains(u"Одна тысяча двести тридцать четыре рубля 56 копеек"_s))
        << printed.toStdString();
    EXPECT_FALSE(printed.contains(u"ОШИБКА"_s));
}
