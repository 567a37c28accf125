/*
 * Drives the free query window TQueryForm: the text of SQLMemo is run by ExecButClick, and the
 * result appears in fQuery and the Grid on it. A failure leaves ExecButClick as an exception, with
 * fQuery closed and the grid empty. The file tests go through SaveButClick and OpenButClick, whose
 * dialogs are answered by prompter beforehand.
 */
#include "ListFixture.h"
#include "TestSupport.h"
#include "data/Error.h"
#include "data/TextFile.h"
#include "list/TQueryForm.h"

#include <QPlainTextEdit>
#include <QStringEncoder>

namespace kestrel::test {

namespace {

class QueryFormTest : public ListFixture
{
protected:
    static QStringList names(TQueryForm& form) { return column(form.fQuery, u"Name"_s); }
    // Runs the statement in the memo and gives the text of the exception, read as UTF-8, or an
    // empty string when it went through.
    static QString failureOf(TQueryForm& form)
    {
        try {
            form.ExecButClick();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
};

} // namespace

TEST_F(QueryFormTest, RunsTheStatementAgainEachTime)
{
    addBank(u"Восток"_s);
    addBank(u"Альфа"_s);
    TQueryForm form;
    form.show();
    EXPECT_EQ(form.windowTitle(), u"Запрос - Kestrel"_s);
    EXPECT_EQ(form.SQLMemo->toPlainText(), u"SELECT * FROM Bank"_s);
    // The window opens with a statement in place but does not run it by itself.
    EXPECT_FALSE(form.fQuery.active());
    form.ExecButClick();
    EXPECT_EQ(names(form), (QStringList{u"Восток"_s, u"Альфа"_s}));
    EXPECT_EQ(form.Grid->model()->headerData(1, Qt::Horizontal).toString(), u"Name"_s)
        << "titled by the result's names";
    addBank(u"Заря"_s);
    // The text is unchanged, yet the statement must go to the database again to find the third
    // bank.
    form.ExecButClick();
    EXPECT_EQ(names(form), (QStringList{u"Восток"_s, u"Альфа"_s, u"Заря"_s}));
    EXPECT_EQ(form.Grid->model()->rowCount(), 3);
}

TEST_F(QueryFormTest, FailuresCarryTheEngineMessageAndLeaveTheGridEmpty)
{
    addBank(u"Восток"_s);
    // The UPDATE fails only because it returns no rows to show: it has been carried out by then,
    // so BIK is changed in spite of the error.
    const struct
    {
        QString sql;
        QString message; // SQLite's own text, or a part of it
        bool touches;    // the statement was carried out
    } cases[] = {
        {u""_s, u"No SQL statement available"_s, false},
        {u"  \n "_s, u"No SQL statement available"_s, false},
        {u"UPDATE Bank SET BIK = '044525225'"_s, u"Error creating cursor handle"_s, true},
        {u"SELEKT * FROM Bank"_s, u"syntax error"_s, false},
        // The server's own words for it.
        {u"SELECT * FROM NoSuchTable"_s, test::onServer() ? u"does not exist"_s : u"no such table"_s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        TQueryForm form;
        form.show();
        // A good statement runs first, so there is an open result with one row that the failure
        // has to clear away.
        form.SQLMemo->setPlainText(u"SELECT * FROM Bank"_s);
        form.ExecButClick();
        form.SQLMemo->setPlainText(c.sql);
        const QString failure = failureOf(form);
        EXPECT_TRUE(failure.contains(c.message)) << failure.toStdString();
        EXPECT_FALSE(form.fQuery.active());
        EXPECT_EQ(form.Grid->model()->rowCount(), 0);
        EXPECT_EQ(rows(u"SELECT BIK FROM Bank"_s), QStringList{c.touches ? u"044525225"_s : QString()});
        // The bank is shared by the cases, so the BIK written by the UPDATE is emptied before the
        // next one.
        data::Query reset;
        reset.setSql(u"UPDATE Bank SET BIK = NULL"_s);
        reset.execSql();
    }
}

TEST_F(QueryFormTest, EditsOfALiveResultReachTheTable)
{
    addBank(u"Восток"_s);
    TQueryForm form;
    form.show();
    form.SQLMemo->setPlainText(u"SELECT * FROM Bank WHERE Name = 'Восток'"_s);
    form.ExecButClick();
    ASSERT_TRUE(form.fQuery.canModify());
    form.fQuery.edit();
    form.fQuery.fieldByName(u"BIK"_s).setValue(u"044525225"_s);
    form.fQuery.post();
    EXPECT_EQ(rows(u"SELECT BIK FROM Bank"_s), QStringList{u"044525225"_s});

    form.SQLMemo->setPlainText(u"SELECT b.Name, count(*) AS N FROM Bank b GROUP BY b.Name"_s);
    form.ExecButClick();
    EXPECT_FALSE(form.fQuery.canModify()) << "a grouped result is not live";
}

TEST_F(QueryFormTest, FilesAreWrittenAsUtf8WithCrLfAndReadInEitherCodePage)
{
    const QString path = tempPath(u"query.SQL"_s);
    TQueryForm form;
    // The memo has two "\n" and no break at its end; the file gets "\r\n" for each and one more
    // after the last line.
    form.SQLMemo->setPlainText(u"SELECT *\nFROM Bank\nWHERE Name = 'Восток'"_s);
    prompter.answerFile(tempPath(u"query"_s)); // the extension is added
    form.SaveButClick();
    EXPECT_EQ(prompter.prompts.last(), u"Выберите файл для сохранения"_s);
    EXPECT_EQ(readFile(path), u"SELECT *\r\nFROM Bank\r\nWHERE Name = 'Восток'\r\n"_s.toUtf8());

    // Other text is put in first, so the old statement can only come back from the file.
    form.SQLMemo->setPlainText(u"другое"_s);
    prompter.answerFile(path);
    form.OpenButClick();
    EXPECT_EQ(prompter.prompts.last(), u"Выберите фалй для загрузки"_s);
    EXPECT_EQ(form.SQLMemo->toPlainText(), u"SELECT *\nFROM Bank\nWHERE Name = 'Восток'"_s);

    QStringEncoder cp1251("windows-1251");
    const QString old = tempPath(u"old.sql"_s);
    // The Cyrillic letters in this code page are not valid UTF-8. The lone "\r" must become a line
    // break, and the break at the end is dropped.
    writeFile(old, QByteArray(cp1251(u"SELECT Name\rFROM Bank -- банки\r\n"_s)));
    prompter.answerFile(old);
    form.OpenButClick();
    EXPECT_EQ(form.SQLMemo->toPlainText(), u"SELECT Name\nFROM Bank -- банки"_s);

    // Cancelled dialogs and a file that cannot be read change nothing.
    prompter.answerFile(QString());
    form.OpenButClick();
    prompter.answerFile(QString());
    form.SaveButClick();
    prompter.answerFile(tempPath(u"missing.sql"_s));
    EXPECT_THROW(form.OpenButClick(), FileError);
    EXPECT_EQ(form.SQLMemo->toPlainText(), u"SELECT Name\nFROM Bank -- банки"_s);
}

} // namespace kestrel::test
