// The designer's window and the form design command: the mouse and keys on the page, the panel,
// the clipboard between two designers, and DesignReport over stored orders with its question on
// closing, the saved form and what later print commands make of it.
#include "print/designer/DesignerWindow.h"

#include "GuiSupport.h"
#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "data/Dirs.h"
#include "data/Error.h"
#include "data/Table.h"
#include "print/FormFile.h"
#include "print/TReportForm.h"
#include "print/designer/DesignReport.h"
#include "print/engine/TemplateFile.h"
#include "print/preview/Reportf.h"
#include "print/preview/TPreviewForm.h"
#include "words/DateUtilities.h"
#include "words/Dig2Str.h"
#include "words/NumbSpell.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::designer;
using namespace kestrel::report;
using namespace kestrel::test;
using namespace Qt::StringLiterals;

namespace {

// Two texts in a single band that reaches from 10 to 110 mm down the sheet. With the margins
// added, T0 covers 30..60 and T1 80..110 across, both 20..26 down; the mouse tests aim at these
// places.
ReportTemplate oneText()
{
    ReportTemplate t;
    ReportPage& p = t.pages.emplace_back();
    p.margins = {20_mm, 10_mm, 10_mm, 10_mm};
    Band& b = p.bands.emplace_back();
    b.kind = BandKind::MasterData;
    b.name = u"Order"_s;
    b.dataSet = u"Plats"_s;
    b.height = 100_mm;
    for (int i = 0; i < 2; ++i) {
        ReportObject ob;
        ob.name = u"T%1"_s.arg(i);
        ob.text = u"[Plats.\"No\"]"_s;
        ob.x = Mm::fromMm(10 + 50 * i);
        ob.y = 10_mm;
        ob.width = 30_mm;
        ob.height = 6_mm;
        b.objects.push_back(ob);
    }
    return t;
}

// Looks through the direct items of each menu in the bar and returns the first match, or null. The
// start of the text is enough, because the undo item carries the name of the step after its own
// word.
QAction* menuAction(QWidget& w, const QString& text)
{
    for (QAction* a : w.findChild<QMenuBar*>()->actions())
        for (QAction* item : a->menu()->actions())
            if (item->text() == text || item->text().startsWith(text))
                return item;
    return nullptr;
}

class WindowTest : public ::testing::Test
{
protected:
    // The window gets a template, no file name, the data set and its field names. The field names
    // fill the lists from which the tests insert.
    WindowTest() : w(oneText(), QString(), u"Plats"_s, {u"No"_s, u"SrcINN"_s})
    {
        // Mouse and focus events need a window that is really on the screen, so the fixture waits
        // for it. The fixed zoom keeps the pixel distances the same from test to test.
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.canvas().setZoom(1);
    }
    // Turns millimetres on the sheet into a whole pixel of the canvas. The rounding shifts a point
    // slightly, so the drags below end where the grid absorbs it.
    QPoint px(double xMm, double yMm) { return w.canvas().toPx({xMm, yMm}).toPoint(); }
    DesignDocument& doc() { return w.document(); }

    // Declared before the window, so it is built first and destroyed last: it is there for
    // whatever the window asks during its whole life.
    ScriptedPrompter prompter;
    DesignerWindow w;
};

} // namespace

TEST_F(WindowTest, TheMouseSelectsMovesOnTheGridAndResizes)
{
    DesignCanvas& c = w.canvas();
    // T0 stands at 30..60 x 20..26 mm on the sheet. A drag of 5.3 mm lands on the 1 mm grid.
    QTest::mousePress(&c, Qt::LeftButton, {}, px(35, 22));
    // The drag covers 40.3 - 35 = 5.3 across and 24.2 - 22 = 2.2 down. Rounded to the grid that is
    // 5 and 2, so T0 goes from (10, 10) to (15, 12) in the band.
    QTest::mouseMove(&c, px(37, 23));
    QTest::mouseMove(&c, px(40.3, 24.2));
    QTest::mouseRelease(&c, Qt::LeftButton, {}, px(40.3, 24.2));
    EXPECT_EQ(doc().selection(), (Selection{{0, 0}}));
    EXPECT_EQ(doc().object({0, 0}).x, 15_mm);
    EXPECT_EQ(doc().object({0, 0}).y, 12_mm);
    // The undo item names the last step, which shows that the whole drag was recorded as a move.
    EXPECT_EQ(menuAction(w, u"Отменить"_s)->text(), u"Отменить перемещение"_s);

    // Shift adds the other; the right middle handle of a selected object widens it.
    QTest::mouseClick(&c, Qt::LeftButton, Qt::ShiftModifier, px(85, 22));
    EXPECT_EQ(doc().selection().size(), 2u);
    // The point lies below the band, which ends at 110 mm, so there is nothing under the mouse.
    QTest::mouseClick(&c, Qt::LeftButton, {}, px(150, 150));
    EXPECT_TRUE(doc().selection().empty()) << "a click on empty paper clears the selection";
    // T0 must be selected alone again, because the handles belong to a selected object. After the
    // drag it covers 35..65 by 22..28.
    QTest::mouseClick(&c, Qt::LeftButton, {}, px(40, 24));
    const QPoint handle = px(65, 25); // right edge of T0 (35..65), its middle at 25
    QTest::mousePress(&c, Qt::LeftButton, {}, handle);
    // The distance is the difference of two converted points, so the place of the sheet on the
    // canvas cancels out and exactly 10 mm in pixels remain.
    QTest::mouseMove(&c, handle + QPoint(int(c.toPx({10, 0}).x() - c.toPx({0, 0}).x()), 0));
    QTest::mouseRelease(&c, Qt::LeftButton, {},
                        handle + QPoint(int(c.toPx({10, 0}).x() - c.toPx({0, 0}).x()), 0));
    EXPECT_EQ(doc().object({0, 0}).width, 40_mm);
    // Pulling the right handle changes the width, 30 + 10 = 40, and must leave the left edge
    // alone.
    EXPECT_EQ(doc().object({0, 0}).x, 15_mm);

    // A rubber band over both.
    QTest::mousePress(&c, Qt::LeftButton, {}, px(25, 15));
    // The press came on empty paper, so this draws a frame and moves nothing. The frame ends at
    // 90, inside T1 (80..110), so touching it is enough.
    QTest::mouseMove(&c, px(90, 40));
    QTest::mouseRelease(&c, Qt::LeftButton, {}, px(90, 40));
    EXPECT_EQ(doc().selection().size(), 2u);
}

// A form's fields stand at tenths of a millimetre; a drag moves them by whole grid steps and keeps
// those tenths, and so does pulling a handle or a band's edge.
TEST_F(WindowTest, ADragOnTheGridMovesByWholeStepsAndKeepsTheTenths)
{
    // T1 is put off the grid, at 80.3 by 20.7 mm on the sheet. Setting the geometry takes a
    // reference and needs no selection.
    doc().setGeometry({0, 1}, 60.3_mm, 10.7_mm, 30_mm, 6_mm);
    DesignCanvas& c = w.canvas();
    QTest::mousePress(&c, Qt::LeftButton, {}, px(85, 23));
    QTest::mouseMove(&c, px(86, 23));
    QTest::mouseMove(&c, px(87.1, 23.1));
    QTest::mouseRelease(&c, Qt::LeftButton, {}, px(87.1, 23.1));
    // The grid applies to the distance and not to the position: 2.1 mm becomes 2 and gives 62.3,
    // where rounding the position would give 62. The 0.1 mm downwards becomes 0.
    EXPECT_EQ(doc().object({0, 1}).x, 62.3_mm);
    EXPECT_EQ(doc().object({0, 1}).y, 10.7_mm);
    // The bottom edge of the band (110 mm down the sheet) pulled 4.9 mm lower.
    QTest::mousePress(&c, Qt::LeftButton, {}, px(100, 110));
    // 4.9 mm is rounded to 5, so the band grows from 100 to 105.
    QTest::mouseMove(&c, px(100, 114.9));
    QTest::mouseRelease(&c, Qt::LeftButton, {}, px(100, 114.9));
    EXPECT_EQ(doc().band(0).height, 105_mm);
}

TEST_F(WindowTest, ArrowKeysMoveByATenthAndWithShiftByAMillimetre)
{
    doc().select({{0, 1}});
    // Keys go to the widget with the focus, and the arrows are meant for the canvas, not for a
    // field of the panel.
    w.canvas().setFocus();
    QTest::keyClick(&w.canvas(), Qt::Key_Right);
    QTest::keyClick(&w.canvas(), Qt::Key_Right);
    QTest::keyClick(&w.canvas(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(doc().object({0, 1}).x, 60.2_mm);
    EXPECT_EQ(doc().object({0, 1}).y, 11_mm);
    // Three key presses in two directions and of two lengths leave one step to undo.
    EXPECT_EQ(doc().undoStack().count(), 1);
    // Escape closes a QDialog by default. Here it must only clear the selection, with no question
    // about saving.
    QTest::keyClick(&w.canvas(), Qt::Key_Escape);
    EXPECT_TRUE(doc().selection().empty());
    EXPECT_TRUE(w.isVisible()) << "Escape does not close the designer";
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST_F(WindowTest, PlacingFromThePaletteAndTheFieldListOnTheGrid)
{
    w.canvas().setGrid(0.5_mm);
    w.canvas().setPlacing(ObjectKind::Rectangle);
    // Both corners are rounded to the 0.5 mm grid: (30.1, 50.1) becomes (30, 50) and (50.1, 59.9)
    // becomes (50, 60). Less the margins that is (10, 40) in the band, 20 by 10 in size.
    QTest::mousePress(&w.canvas(), Qt::LeftButton, {}, px(30.1, 50.1));
    QTest::mouseMove(&w.canvas(), px(50.1, 59.9));
    QTest::mouseRelease(&w.canvas(), Qt::LeftButton, {}, px(50.1, 59.9));
    ASSERT_EQ(doc().band(0).objects.size(), 3u);
    // Read in full before the field is inserted, since adding to the same list may move its
    // objects and leave this reference dangling.
    const ReportObject& r = doc().band(0).objects[2];
    EXPECT_EQ(r.kind, ObjectKind::Rectangle);
    EXPECT_EQ(r.x, 10_mm);
    EXPECT_EQ(r.y, 40_mm);
    EXPECT_EQ(r.width, 20_mm);
    EXPECT_EQ(r.height, 10_mm);
    EXPECT_FALSE(w.canvas().placing().has_value()) << "one object per palette click";

    // The rectangle just placed is still selected, so the field goes 1 mm below it: 40 + 10 + 1 =
    // 51. The window adds the data set it was opened with.
    w.insertField(u"SrcINN"_s);
    const ReportObject& f = doc().band(0).objects.back();
    EXPECT_EQ(f.text, u"[Plats.\"SrcINN\"]"_s);
    EXPECT_EQ(f.y, 51_mm) << "below the selected object";
}

TEST_F(WindowTest, ThePanelEditsSeveralObjectsAtOnce)
{
    doc().selectAll();
    // Lets pending events run, so that the panel shows the new selection before its fields are
    // read.
    QApplication::processEvents();
    // The editors in the panel are found by the number of their property, so the object names
    // follow the order of the Prop values.
    auto* y = w.findChild<QLineEdit*>(u"Prop_%1"_s.arg(int(Prop::Y)));
    ASSERT_TRUE(y);
    EXPECT_EQ(y->text(), u"10"_s);
    y->setText(u"12,5"_s);
    // Setting the text from code clears the modified flag of a QLineEdit. It is set again, and the
    // signal sent by hand, to stand for a user who typed and left the field.
    y->setModified(true);
    emit y->editingFinished();
    EXPECT_EQ(doc().object({0, 0}).y, 12.5_mm);
    EXPECT_EQ(doc().object({0, 1}).y, 12.5_mm);
    auto* x = w.findChild<QLineEdit*>(u"Prop_%1"_s.arg(int(Prop::X)));
    ASSERT_TRUE(x);
    EXPECT_TRUE(x->text().isEmpty()) << "10 and 60 differ";
    // Letters in a number field are answered with a message through the prompter, not with an
    // exception.
    x->setText(u"abc"_s);
    x->setModified(true);
    emit x->editingFinished();
    EXPECT_EQ(prompter.informed, QStringList{u"«abc» — недопустимое число"_s});
}

TEST_F(WindowTest, ObjectsGoFromOneDesignerToAnotherThroughTheClipboard)
{
    // The second designer holds the same form with no fields to offer; pasting does not depend on
    // its list.
    DesignerWindow other(ReportTemplate(oneText()), QString(), u"Plats"_s, {});
    doc().select({{0, 1}});
    w.copy();
    other.document().select({});
    other.paste();
    ASSERT_EQ(other.document().band(0).objects.size(), 3u);
    // T1 already stands at 60 in the other form, so the copy is moved aside to 62.
    EXPECT_EQ(other.document().band(0).objects[2].x, 62_mm);
    // Cutting removes the object from the first designer only after the paste is done, so the two
    // steps are checked apart.
    w.cut();
    EXPECT_EQ(doc().band(0).objects.size(), 1u);
}

TEST_F(WindowTest, AFailedSaveIsToldAndTheDesignStaysWithItsChanges)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"Plat.frf"_s);
    const QDateTime at(QDate(2026, 12, 21), QTime(19, 5, 7));
    ScopedNow now(at);
    // A folder takes the name the backup will get at this fixed time, so the save fails before it
    // reaches the form.
    QDir().mkdir(print::backupName(file, at));
    writeFile(file, TemplateFile::serialize(oneText()));
    // Answers the file question of one save; the second attempt below needs an answer of its own.
    prompter.answerFile(file);
    doc().select({{0, 0}});
    doc().moveSelection(1_mm, 0_mm);
    EXPECT_FALSE(w.saveAs());
    ASSERT_EQ(prompter.informed.size(), 1);
    EXPECT_TRUE(prompter.informed[0].contains(u"Plat.frf.bak"_s)) << prompter.informed[0].toStdString();
    // A failed save must not count as saved: the change stays in the document, still marked as
    // modified, and the file still reads as the old form.
    EXPECT_TRUE(doc().isModified());
    EXPECT_TRUE(TemplateFile::load(file) == oneText());
    QDir().rmdir(print::backupName(file, at));
    prompter.answerFile(file);
    EXPECT_TRUE(w.saveAs()) << "the same file, now that it can be written";
    // The window takes on the file name and clears the modified mark once the file has been
    // written.
    EXPECT_EQ(w.fileName(), file);
    EXPECT_FALSE(doc().isModified());
    EXPECT_TRUE(TemplateFile::load(file) == doc().tmpl());
}

TEST_F(WindowTest, PageSetUpAndTheTextEditorWithItsFieldList)
{
    // The hook stands in for the user: it is given the dialog about to run, fills it in and
    // returns its result.
    prompter.onExec = [](QDialog& d) {
        d.findChild<QComboBox*>(u"Paper"_s)->setCurrentText(u"A5"_s);
        // The fields come in the order they were added to the dialog, so a new one placed before
        // the margins would shift these indexes.
        const auto edits = d.findChildren<QLineEdit*>();
        edits[2]->setText(u"15,5"_s); // the left margin, after the custom width and height
        return int(QDialog::Accepted);
    };
    w.pageSetup();
    EXPECT_EQ(doc().page().paper, u"A5"_s);
    EXPECT_EQ(doc().page().margins.left, 15.5_mm);
    EXPECT_EQ(doc().page().margins.top, 10_mm);
    prompter.onExec = [](QDialog& d) {
        d.findChildren<QLineEdit*>()[3]->setText(u"200"_s); // a top margin taller than an A5 sheet
        return int(QDialog::Accepted);
    };
    // The refusal reaches the caller as an exception, and the page keeps the top margin of 10 it
    // had after the first dialog.
    EXPECT_THROW(w.pageSetup(), Error);
    EXPECT_EQ(doc().page().margins.top, 10_mm);

    prompter.onExec = [](QDialog& d) {
        auto* text = d.findChild<QPlainTextEdit*>(u"Text"_s);
        text->setPlainText(u"ИНН "_s);
        // Setting the text leaves the cursor at the start. It goes to the end first, because the
        // field is inserted at the cursor.
        text->moveCursor(QTextCursor::End);
        auto* fields = d.findChild<QListWidget*>(u"Fields"_s);
        // Sends the signal of a double click on the second field, SrcINN, without looking for its
        // place on the screen.
        emit fields->itemDoubleClicked(fields->item(1));
        return int(QDialog::Accepted);
    };
    w.editText({0, 1});
    EXPECT_EQ(doc().object({0, 1}).text, u"ИНН [Plats.\"SrcINN\"]"_s);
    EXPECT_EQ(doc().undoStack().undoText(), u"изменение свойства «Текст»"_s);
}

TEST_F(WindowTest, ZoomFitsThePageOrItsWidth)
{
    w.resize(1200, 800);
    QApplication::processEvents();
    // Fitting the page is limited by the height in a window wider than tall, so fitting the width
    // must give the larger zoom.
    w.fitPage();
    const double page = w.canvas().zoom();
    w.fitWidth();
    EXPECT_GT(w.canvas().zoom(), page) << "an A4 sheet is taller than wide";
    EXPECT_LE(w.canvas().toPx({297, 0}).x(), 1200 * 2) << "sanity";
}

// ---------------------------------------------------------------- the design command

namespace {

// DesignReport over the storage, with the shipped form beside the test program for the run.
class DesignReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets its own database, the built-in words and month names, and a fresh copy of
        // the form, so nothing an earlier test changed can reach it.
        ASSERT_TRUE(m_dir.isValid());
        m_db = freshDatabase(m_dir.filePath(u"DB"_s));
        restoreBuiltInWords();
        restoreDig2StrDefaults();
        setMonthes([] { return builtInMonthes(); });
        m_form = OriginDirFile(print::TReportForm::templateName());
        // QFile::copy does not overwrite, so a form or backups left by a broken run have to go
        // first.
        QFile::remove(m_form);
        removeBackups();
        QDir().mkpath(QFileInfo(m_form).absolutePath());
        ASSERT_TRUE(QFile::copy(QStringLiteral(KESTREL_SOURCE_DIR "/src/print/Forms/Plat.frf"), m_form));
        // The copy takes over the permissions of its source. The tests save over it, so it must be
        // writable even if the source tree is read-only.
        QFile(m_form).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        m_shipped = readFile(m_form);
    }
    void TearDown() override
    {
        QFile::remove(m_form);
        removeBackups();
        // One test puts a folder where the backup belongs, and removing files does not take it
        // away. The form's own folder goes last, as rmdir removes it only when it is empty.
        QDir().rmdir(backup());
        QDir().rmdir(QFileInfo(m_form).absolutePath());
        setMonthes(nullptr);
        // The database is released while the temporary folder that holds it still exists.
        m_db.reset();
    }
    // Stores an order with just a number and a total, and returns the ID the commands are called
    // with.
    static int addOrder(int no) { return addRow(u"PLAT"_s, {{u"No"_s, no}, {u"Total"_s, 100.0}}); }
    // The backup a save makes now.
    QString backup() const { return m_form + u".bak-20261221-190507"_s; }
    void removeBackups()
    {
        for (const QString& b : print::backupsOf(m_form))
            QFile::remove(b);
    }

    QString m_form;
    QByteArray m_shipped;
    ScriptedPrompter prompter;

private:
    // Both are in force before SetUp runs, since members are built with the fixture. The fixed
    // time is the one spelled out in backup(); the two have to change together.
    ScopedLocale m_locale{QLocale(QLocale::Russian, QLocale::Russia)};
    ScopedNow m_now{QDateTime(QDate(2026, 12, 21), QTime(19, 5, 7))};
    QTemporaryDir m_dir;
    std::unique_ptr<data::Database> m_db;
};

// Where the object `name` was drawn on the first page of a preview of `ids`.
QRectF previewed(ScriptedPrompter& prompter, const QString& ids, const QString& name)
{
    // Stays null if nothing of that name was drawn; if several items carry it, the last one
    // counts.
    QRectF found;
    // Replaces whatever hook was set and refers to locals of this function, so a caller has to set
    // its own before the next dialog runs.
    prompter.onExec = [&](QDialog& d) {
        for (const DrawItem& item : static_cast<print::TPreviewForm&>(d).page(0).items)
            if (item.objectName == name)
                found = item.rectMm;
        return int(QDialog::Rejected);
    };
    print::PreviewReport(ids);
    return found;
}

} // namespace

TEST_F(DesignReportTest, TheQuestionComesEveryTimeAndNoWritesNothing)
{
    const QString id = QString::number(addOrder(5));
    QStringList fields;
    prompter.onExec = [&](QDialog& d) {
        auto& w = static_cast<DesignerWindow&>(d);
        // Read while the designer exists and checked after the command is over.
        for (int i = 0; i < w.findChild<QListWidget*>(u"FieldList"_s)->count(); ++i)
            fields << w.findChild<QListWidget*>(u"FieldList"_s)->item(i)->text();
        w.document().selectAll();
        // Everything is moved, so a form written in spite of the No would differ from the shipped
        // bytes.
        w.document().moveSelection(3_mm, 0_mm);
        // Closing is what brings up the question; the answer was queued before the command
        // started.
        w.reject();
        return int(QDialog::Rejected);
    };
    prompter.answer(QMessageBox::No);
    DesignReport(id);
    EXPECT_EQ(prompter.asked, QStringList{u"Сохранить изменения?"_s});
    EXPECT_EQ(readFile(m_form), m_shipped);
    EXPECT_TRUE(print::backupsOf(m_form).isEmpty());
    for (const char* name :
         {"ID", "No", "SrcINN", "DstKorAcc", "KBK", "PK_Name", "SrcFullName", "DstFullName", "TotalText",
          "DateText", "PlatDateText", "DocDateOr0", "TotalByWords"})
        EXPECT_TRUE(fields.contains(QString::fromLatin1(name), Qt::CaseInsensitive)) << name;

    // Nothing changed, the question all the same; Yes then writes nothing, and keeps no backup of
    // the same form: the backups keep earlier forms.
    prompter.onExec = [&](QDialog& d) {
        d.reject();
        return int(QDialog::Rejected);
    };
    prompter.answer(QMessageBox::Yes);
    DesignReport(id);
    // The prompter keeps all questions asked, so 2 means one for each run.
    EXPECT_EQ(prompter.asked.size(), 2);
    EXPECT_EQ(readFile(m_form), m_shipped) << "nothing moves by itself";
    EXPECT_TRUE(print::backupsOf(m_form).isEmpty());
}

TEST_F(DesignReportTest, AFieldMovedAndSavedIsWhereLaterCommandsPrintIt)
{
    const QString id = QString::number(addOrder(5));
    // Measured before the form is changed, as the place both the inner and the later previews are
    // compared with.
    const QRectF before = previewed(prompter, id, u"Title"_s);
    ASSERT_FALSE(before.isNull());
    bool previewShown = false;
    prompter.onExec = [&](QDialog& d) {
        auto& w = static_cast<DesignerWindow&>(d);
        DesignDocument& doc = w.document();
        for (int i = 0; i < int(doc.band(0).objects.size()); ++i)
            if (doc.band(0).objects[size_t(i)].name == u"Title"_s)
                doc.select({{0, i}});
        doc.moveSelection(2_mm, 0.5_mm);
        // The preview from inside the designer shows the change before it is saved.
        prompter.onExec = [&](QDialog& p) {
            for (const DrawItem& item : static_cast<print::TPreviewForm&>(p).page(0).items)
                if (item.objectName == u"Title"_s)
                    previewShown = std::abs(item.rectMm.left() - before.left() - 2) < 0.005;
            return int(QDialog::Rejected);
        };
        menuAction(w, u"Предварительный просмотр"_s)->trigger();
        // The change is saved only here, by the Yes to the question, after the preview has already
        // shown it.
        w.reject();
        return int(QDialog::Rejected);
    };
    prompter.answer(QMessageBox::Yes);
    DesignReport(id);
    EXPECT_TRUE(previewShown);
    EXPECT_EQ(readFile(backup()), m_shipped);
    // Two commands in a row, so the saved position must last and not just show once.
    for (int command = 0; command < 2; ++command) {
        const QRectF after = previewed(prompter, id, u"Title"_s);
        EXPECT_NEAR(after.left() - before.left(), 2, 0.005);
        EXPECT_NEAR(after.top() - before.top(), 0.5, 0.005);
    }
}

TEST_F(DesignReportTest, AFormThatCannotBeWrittenIsToldAndTheDesignerStaysOpen)
{
    const QString id = QString::number(addOrder(5));
    // With the clock fixed, this folder stands exactly where the save will want to put its backup.
    ASSERT_TRUE(QDir().mkdir(backup()));
    int closes = 0;
    bool openAfterFailure = false;
    prompter.onExec = [&](QDialog& d) {
        auto& w = static_cast<DesignerWindow&>(d);
        // The hook runs in place of the dialog's own loop, so the window has to be shown here for
        // the later checks of its visibility to mean anything.
        w.show();
        w.document().selectAll();
        w.document().moveSelection(1_mm, 0_mm);
        // The first Yes leads to a save that fails; the window must then stay open with the
        // changes in it.
        w.reject();
        ++closes;
        openAfterFailure = w.isVisible();
        // With the folder gone the second close asks again, saves and lets the window go.
        QDir().rmdir(backup());
        w.reject();
        ++closes;
        EXPECT_FALSE(w.isVisible());
        return int(QDialog::Rejected);
    };
    // One answer for each of the two closes.
    prompter.answer(QMessageBox::Yes);
    prompter.answer(QMessageBox::Yes);
    DesignReport(id);
    EXPECT_TRUE(openAfterFailure);
    ASSERT_EQ(prompter.informed.size(), 1);
    EXPECT_TRUE(prompter.informed[0].contains(u"Plat.frf.bak"_s)) << prompter.informed[0].toStdString();
    EXPECT_EQ(prompter.asked.size(), 2);
    EXPECT_NE(readFile(m_form), m_shipped) << "saved on the second try, with the changes";
    // The backup holds the shipped form, so the failed attempt had not altered the file before the
    // second one kept it.
    EXPECT_EQ(readFile(backup()), m_shipped);
}
