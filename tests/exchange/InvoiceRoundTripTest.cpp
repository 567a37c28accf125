// An order printed with its payment QR code, read back by kestrel-cli from-qr from the PDF and from a
// 150-dpi picture, and stored again as a new order to the same recipient.
#include "TestSupport.h"
#include "data/Statement.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace kestrel;
using namespace kestrel::test;

namespace {

// What one run of the program leaves behind: exit code and both outputs, kept apart so that the
// test can look for results in one and reasons for refusal in the other. The test prints a stored
// order through such runs, reads the files back with from-qr, and checks the database directly
// with count().
struct CliRun
{
    int code = -1;
    QString out, err;
};

// Starts the built program as a separate process, so argument handling and exit codes are tested
// too. A run that does not finish within a minute is reported as a failure.
CliRun cli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(KESTREL_BIN_DIR "/kestrel-cli"), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The shipped form with its payment QR code switched on, as the users' read-me tells.
QByteArray formWithCode()
{
    // The form is edited as text: the object is found by its name, then the first "visible": false
    // after it is removed. This relies on the name standing before the flag in the file. indexOf
    // gives -1 when nothing is found, which both checks catch.
    QByteArray form = readFile(QStringLiteral(KESTREL_BIN_DIR "/Forms/Plat.frf"));
    const qsizetype object = form.indexOf("\"name\": \"PaymentQR\"");
    EXPECT_GT(object, 0);
    const qsizetype at = form.indexOf("\"visible\": false,", object);
    EXPECT_GT(at, object);
    form.remove(at, qsizetype(strlen("\"visible\": false,")));
    return form;
}

// For queries that give one number: a single step reaches the only row.
qint64 count(data::Database& db, const QString& sql)
{
    data::Statement st(data::rawHandle(db.sql()), sql);
    st.step();
    const qint64 n = st.columnInt(0);
    st.reset();
    return n;
}

} // namespace

TEST(InvoiceRoundTrip, APrintedCodeReadsBackFromPdfAndPictureAndStoresTheSameOrder)
{
    QTemporaryDir dir;
    const QString folder = databasePath(dir.filePath(u"DB"_s));
    auto db = freshDatabase(folder);
    const int bank = addRow(u"BANK"_s, {{u"Name"_s, u"ПАО Сбербанк г. Москва"_s},
                                        {u"BIK"_s, u"044525225"_s},
                                        {u"KorAcc"_s, u"30101810400000000225"_s}});
    // The recipient must be in the directory with both INN and account for --store to accept the
    // code; the refusal further down names these two.
    const int payee = addRow(u"Enterprise"_s, {{u"ShortName"_s, u"Кедр"_s},
                                               {u"Name"_s, u"ООО «Кедр»"_s},
                                               {u"INN"_s, u"7707083893"_s},
                                               {u"KPP"_s, u"770701001"_s},
                                               {u"Bank"_s, bank},
                                               {u"IsDst"_s, true}});
    addRow(u"Account"_s, {{u"Enterprise"_s, payee}, {u"No"_s, u"40702810938000012345"_s}});
    const QString purpose = u"Оплата по счету № 77 от 14.12.2026 за бумагу офисную"_s;
    // The recipient is entered twice, as a link in Dst and as text in the Dst... fields. The
    // purpose and the tax line are separate fields here, but come back from the code as one text
    // joined by a blank.
    const int order = addRow(u"PLAT"_s, {{u"No"_s, 5},
                                         {u"Date"_s, QDate(2026, 12, 15)},
                                         {u"Total"_s, 15300.40},
                                         {u"Rem"_s, purpose},
                                         {u"NDSSTR"_s, u"В т.ч. НДС 20% 2550,07"_s},
                                         {u"Dst"_s, payee},
                                         {u"DstName"_s, u"ООО «Кедр»"_s},
                                         {u"DstINN"_s, u"7707083893"_s},
                                         {u"DstKPP"_s, u"770701001"_s},
                                         {u"DstBank"_s, u"ПАО Сбербанк г. Москва"_s},
                                         {u"DstBik"_s, u"044525225"_s},
                                         {u"DstAcc"_s, u"40702810938000012345"_s},
                                         {u"DstKorAcc"_s, u"30101810400000000225"_s}});
    const QString form = dir.filePath(u"Plat.frf"_s);
    // The changed form goes to the temporary folder, so the shipped one stays as it is.
    writeFile(form, formWithCode());
    const QString pdf = dir.filePath(u"order.pdf"_s), pngs = dir.filePath(u"png"_s);
    // Shared by both runs, so the PDF and the picture show the same order on the same form.
    const QStringList print{u"print"_s, folder, u"--ids"_s, QString::number(order), u"--template"_s, form};
    ASSERT_EQ(cli(print + QStringList{u"--pdf"_s, pdf}).code, 0);
    ASSERT_EQ(cli(print + QStringList{u"--png"_s, pngs, u"--dpi"_s, u"150"_s}).code, 0);
    const QStringList pictures = QDir(pngs).entryList({u"*.png"_s});
    // One order on one page gives one picture. ASSERT, because pictures[0] is used below.
    ASSERT_EQ(pictures.size(), 1);

    for (const QString& file : {pdf, QDir(pngs).filePath(pictures[0])}) {
        SCOPED_TRACE(file.toStdString());
        const CliRun read = cli({u"from-qr"_s, folder, file});
        ASSERT_EQ(read.code, 0) << read.err.toStdString();
        // Each line is searched for with its line break, so the value must match to its end:
        // "Total=15300.40" would not be found in a longer number.
        for (const QString& line : {u"  DstName=ООО «Кедр»"_s, u"  DstAcc=40702810938000012345"_s,
                                    u"  DstBik=044525225"_s, u"  DstINN=7707083893"_s, u"  Total=15300.40"_s,
                                    u"  Rem="_s + purpose + u" В т.ч. НДС 20% 2550,07"_s})
            EXPECT_TRUE(read.out.contains(line + u'\n')) << line.toStdString() << "\n"
                                                         << read.out.toStdString();
    }

    const CliRun stored = cli({u"from-qr"_s, folder, pdf, u"--store"_s});
    ASSERT_EQ(stored.code, 0) << stored.err.toStdString();
    EXPECT_TRUE(stored.out.contains(u"записана платежка"_s)) << stored.out.toStdString();
    // Total is stored in ten-thousandths: 15300.40 × 10000 = 153004000. The original order meets
    // the other conditions too, so its ID is left out and exactly one new order must remain.
    EXPECT_EQ(count(*db, u"SELECT count(*) FROM PLAT WHERE Dst = %1 AND Total = 153004000 AND "
                         u"DstAcc = '40702810938000012345' AND ID <> %2"_s.arg(payee)
                             .arg(order)),
              1);

    // Without the recipient in the directory nothing is stored, and the exit code says why.
    db.reset();
    // The database was closed just above so that its files can be removed. The PDF lies beside the
    // folder, not in it, and survives. The new database has no recipients.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    db = freshDatabase(folder);
    const CliRun refused = cli({u"from-qr"_s, folder, pdf, u"--store"_s});
    // Exit code 4 means the code was read but its recipient is unknown; the last check of the test
    // expects 1 for a file in which no code could be read.
    EXPECT_EQ(refused.code, 4);
    EXPECT_TRUE(refused.err.contains(u"получателя с ИНН «7707083893» и счетом «40702810938000012345» нет"_s))
        << refused.err.toStdString();
    // A refused order must leave nothing behind, not even a partly filled row.
    EXPECT_EQ(count(*db, u"SELECT count(*) FROM PLAT"_s), 0);

    // The form is a text file, neither PDF nor picture, so there is no code to read in it.
    const CliRun none = cli({u"from-qr"_s, folder, form});
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.contains(u"не прочитан"_s)) << none.err.toStdString();
}
