// The designer's operations as commands on its document, driven without a window: each changes
// the template as a bookkeeper would expect, every one is undone back to the loaded template and
// redone to the same result, and what is saved reads back to the same geometry.
#include "print/designer/DesignDocument.h"

#include "FailingDevice.h"
#include "TestSupport.h"
#include "print/FormFile.h"
#include "print/engine/TemplateFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::designer;
using namespace kestrel::report;
using kestrel::test::ScopedNow;
using kestrel::test::writeFile;
using namespace Qt::StringLiterals;
using kestrel::test::readFile;

namespace {

// The form is read straight from the source tree, whose path the build supplies, so the tests
// compare with the very file kept there. Nothing below writes to this path.
const QString shippedForm = QStringLiteral(KESTREL_SOURCE_DIR "/src/print/Forms/Plat.frf");

// The name doubles as the text, which makes an object easy to recognise in a failed comparison.
// The kind is not set, so the default of ReportObject has to be a text for the templates built
// here to hold.
ReportObject text(const QString& name, Mm x, Mm y, Mm w, Mm h)
{
    ReportObject ob;
    ob.name = name;
    ob.text = name;
    ob.x = x;
    ob.y = y;
    ob.width = w;
    ob.height = h;
    return ob;
}

// Two bands of 50 and 40 mm on an A4 page with margins 20/10/10/10; three texts and a line.
ReportTemplate twoBands()
{
    ReportTemplate t;
    t.title = u"Тест"_s;
    ReportPage& p = t.pages.emplace_back();
    // Left comes first, then top, so the header covers 10 to 60 mm down the sheet and the body 60
    // to 100, and positions in a band count from 20 mm in. The hit tests below depend on these
    // sums.
    p.margins = {20_mm, 10_mm, 10_mm, 10_mm};
    Band& head = p.bands.emplace_back();
    head.kind = BandKind::PageHeader;
    head.name = u"Head"_s;
    head.height = 50_mm;
    head.objects = {text(u"A"_s, 10_mm, 5_mm, 30_mm, 5_mm), text(u"B"_s, 50_mm, 12_mm, 20_mm, 8_mm),
                    text(u"C"_s, 100_mm, 20_mm, 10_mm, 4_mm)};
    // The line spans the 180 mm between the margins (210 - 20 - 10) and is given no height. It has
    // index 3 in the header, which the property and clipboard tests use to mix a line with texts.
    ReportObject line;
    line.kind = ObjectKind::Line;
    line.name = u"Rule"_s;
    line.x = 0_mm;
    line.y = 30_mm;
    line.width = 180_mm;
    head.objects.push_back(line);
    Band& body = p.bands.emplace_back();
    body.kind = BandKind::MasterData;
    body.name = u"Body"_s;
    body.dataSet = u"Plats"_s;
    body.height = 40_mm;
    return t;
}

// Band and index both count from zero. An index changes when objects are sent to the back or pass
// to another band, so a check must use the place the object has at that moment.
const ReportObject& at(const DesignDocument& d, int band, int index)
{
    return d.object({band, index});
}

} // namespace

// Every operation in turn on the shipped form; then all undone, the template is the loaded one
// byte for byte, and all redone, it is the changed one again.
TEST(DesignDocument, EveryOperationUndoesToTheLoadedFormAndRedoesToTheSameResult)
{
    const ReportTemplate loaded = TemplateFile::load(shippedForm);
    DesignDocument d(loaded);
    ASSERT_FALSE(d.isModified());
    // Taken before anything is added: new objects go to the end of the band, so the rectangle gets
    // index n, the field n + 1 and the duplicate n + 2.
    const int n = int(d.band(0).objects.size());

    // The rectangle is measured from the corner of the band, not of the sheet: x 5 moved by 2
    // gives 7, and y 150 less 0.1 gives 149.9. Placing also selects the new object, which the move
    // after it relies on.
    const ObjRef placed = d.place(ObjectKind::Rectangle, 0, QRectF(5, 150, 30, 10));
    EXPECT_EQ(placed, (ObjRef{0, n}));
    EXPECT_EQ(at(d, 0, n).kind, ObjectKind::Rectangle);
    EXPECT_EQ(at(d, 0, n).name, u"Rectangle1"_s);
    EXPECT_EQ(d.selection(), Selection{placed});

    d.moveSelection(2_mm, Mm::fromMm(-0.1));
    EXPECT_EQ(at(d, 0, n).x, 7_mm);
    EXPECT_EQ(at(d, 0, n).y, 149.9_mm);

    d.setGeometry(placed, 7_mm, 149.9_mm, 40.5_mm, 12_mm);
    EXPECT_EQ(at(d, 0, n).width, 40.5_mm);

    const ObjRef field = d.insertField(u"Plats"_s, u"SrcINN"_s, 0, QPointF(60, 150));
    EXPECT_EQ(at(d, field.band, field.index).text, u"[Plats.\"SrcINN\"]"_s);
    // The order of the selection matters for the size but not for the edge: the rectangle comes
    // first and gives its width of 40.5, while the left edge is the smaller of 7 and 60.
    d.select({placed, field});
    d.align(Align::Left);
    EXPECT_EQ(at(d, 0, field.index).x, 7_mm) << "both at the leftmost edge";
    d.makeSameSize(Size::Width);
    EXPECT_EQ(at(d, 0, field.index).width, 40.5_mm) << "the first selected gives the width";

    EXPECT_TRUE(d.setProperty(Prop::Fill, u"#ffeecc"_s));
    EXPECT_EQ(at(d, 0, n).fill, QColor(u"#ffeecc"_s));
    EXPECT_EQ(at(d, 0, field.index).fill, QColor(u"#ffeecc"_s));
    // The call succeeds as soon as one selected object can take the value; the rectangle beside
    // the text does not make it fail.
    EXPECT_TRUE(d.setProperty(Prop::Bold, true)) << "applies to the text only";
    EXPECT_TRUE(at(d, 0, field.index).font.bold);

    d.select({placed});
    // The back is index 0. Objects that stood before the rectangle each move up by one, the field
    // keeps n + 1, and the selection follows the rectangle to its new index.
    d.sendToBack();
    EXPECT_EQ(at(d, 0, 0).kind, ObjectKind::Rectangle);
    EXPECT_EQ(d.selection(), (Selection{{0, 0}}));
    d.duplicate();
    EXPECT_EQ(at(d, 0, n + 2).name, u"Rectangle2"_s);
    EXPECT_EQ(at(d, 0, n + 2).x, 9_mm) << "a duplicate is moved aside";
    d.deleteSelection();
    d.setBandHeight(0, 200_mm);
    // This is the last operation, so its name is the one the undo stack shows below.
    d.setPageSetup(u"A4"_s, {}, {}, Orientation::Portrait, {25_mm, 12_mm, 10_mm, 10_mm});
    EXPECT_EQ(d.page().margins.left, 25_mm);

    // Kept before the undoing starts, because the redo at the end has to arrive at these same
    // bytes.
    const QByteArray changed = TemplateFile::serialize(d.tmpl());
    EXPECT_TRUE(d.isModified());
    const QString lastStep = d.undoStack().undoText();
    EXPECT_EQ(lastStep, u"параметры страницы"_s);

    while (d.undoStack().canUndo())
        d.undoStack().undo();
    // The first comparison is in memory, the second against the file, which also requires the
    // serializer to reproduce the layout of the shipped form exactly.
    EXPECT_TRUE(d.tmpl() == loaded);
    EXPECT_EQ(TemplateFile::serialize(d.tmpl()), readFile(shippedForm));
    // Being back at the opened state clears the modified mark, although the stack still holds
    // steps to redo.
    EXPECT_FALSE(d.isModified());
    while (d.undoStack().canRedo())
        d.undoStack().redo();
    EXPECT_EQ(TemplateFile::serialize(d.tmpl()), changed);
}

TEST(DesignDocument, ArrowKeyStepsMergeIntoOneStepAndStayExactToATenthOfAMillimetre)
{
    DesignDocument d(twoBands());
    d.select({{0, 0}});
    // The third argument lets a move join the step before it. The lengths compare exactly because
    // they are kept to the hundredth: 10 + 7 × 0.1 is 10.7, with no rounding error gathered on the
    // way.
    for (int i = 0; i < 7; ++i)
        d.moveSelection(0.1_mm, 0_mm, true);
    // A move along the other axis joins the same step too, so the count stays at 1.
    d.moveSelection(0_mm, 1_mm, true);
    EXPECT_EQ(at(d, 0, 0).x, 10.7_mm);
    EXPECT_EQ(at(d, 0, 0).y, 6_mm);
    EXPECT_EQ(d.undoStack().count(), 1);
    EXPECT_EQ(d.undoStack().undoText(), u"перемещение"_s);
    d.moveSelection(Mm::fromMm(-0.7), Mm::fromMm(-1)); // a drag is a step of its own
    EXPECT_EQ(d.undoStack().count(), 2);
    EXPECT_TRUE(d.tmpl() == twoBands()) << "back where it was, to the hundredth";
}

TEST(DesignDocument, AnObjectMovedIntoAnotherBandBelongsToIt)
{
    DesignDocument d(twoBands());
    d.select({{0, 1}, {0, 2}});   // B at y 12, C at y 20 of the 50 mm header
    // The band is chosen by the object's top. B comes to 12 + 35 = 47 and stays in the 50 mm
    // header, although its bottom at 55 hangs over the edge.
    d.moveSelection(0_mm, 35_mm); // C's top goes to 55: 5 mm into the body
    ASSERT_EQ(d.band(1).objects.size(), 1u);
    EXPECT_EQ(d.band(1).objects[0].name, u"C"_s);
    EXPECT_EQ(d.band(1).objects[0].y, 5_mm);
    EXPECT_EQ(at(d, 0, 1).name, u"B"_s);
    EXPECT_EQ(at(d, 0, 1).y, 47_mm);
    // The references are renewed with the move: B keeps its index in the header, and C, now the
    // first object of the body, is selected there.
    EXPECT_EQ(d.selection(), (Selection{{0, 1}, {1, 0}}));
    // One undo restores the positions, the band C came from and its place in the list.
    d.undoStack().undo();
    EXPECT_TRUE(d.tmpl() == twoBands());
}

TEST(DesignDocument, AlignmentsAndDistributionUseTheBoxAroundTheSelection)
{
    // A at x 10..40, y 5..10; B at 50..70, 12..20; C at 100..110, 20..24 (band top 10 mm on the sheet).
    struct Case
    {
        // The operation to run, then the top left corners expected afterwards for A, B and C,
        // measured in the band.
        std::function<void(DesignDocument&)> op;
        Mm ax, ay, bx, by, cx, cy;
    };
    // The box around the three is x 10..110, y 5..24. Right puts A at 110 - 30 = 80, Bottom puts
    // it at 24 - 5 = 19. The centres are x 60 and y 14.5, so HCenter gives A 60 - 15 = 45 and
    // VCenter gives B 14.5 - 4 = 10.5.
    const Case cases[] = {
        {[](DesignDocument& d) { d.align(Align::Left); }, 10_mm, 5_mm, 10_mm, 12_mm, 10_mm, 20_mm},
        {[](DesignDocument& d) { d.align(Align::Right); }, 80_mm, 5_mm, 90_mm, 12_mm, 100_mm, 20_mm},
        {[](DesignDocument& d) { d.align(Align::Top); }, 10_mm, 5_mm, 50_mm, 5_mm, 100_mm, 5_mm},
        {[](DesignDocument& d) { d.align(Align::Bottom); }, 10_mm, 19_mm, 50_mm, 16_mm, 100_mm, 20_mm},
        {[](DesignDocument& d) { d.align(Align::HCenter); }, 45_mm, 5_mm, 50_mm, 12_mm, 55_mm, 20_mm},
        {[](DesignDocument& d) { d.align(Align::VCenter); }, 10_mm, 12_mm, 50_mm, 10.5_mm, 100_mm, 12.5_mm},
        // Gaps: 100 span - 60 of widths = 40, 20 each.
        {[](DesignDocument& d) { d.distribute(Spread::Horizontal); }, 10_mm, 5_mm, 60_mm, 12_mm, 100_mm,
         20_mm},
        // Heights 5 + 8 + 4 in 19 mm: gaps 1 mm.
        {[](DesignDocument& d) { d.distribute(Spread::Vertical); }, 10_mm, 5_mm, 50_mm, 11_mm, 100_mm, 20_mm},
    };
    int i = 0;
    for (const Case& c : cases) {
        // The rows have no names, so a failure is traced by its row in the table, counted from
        // zero.
        SCOPED_TRACE(i++);
        DesignDocument d(twoBands());
        d.select({{0, 0}, {0, 1}, {0, 2}});
        c.op(d);
        EXPECT_EQ(at(d, 0, 0).x, c.ax);
        EXPECT_EQ(at(d, 0, 0).y, c.ay);
        EXPECT_EQ(at(d, 0, 1).x, c.bx);
        EXPECT_EQ(at(d, 0, 1).y, c.by);
        EXPECT_EQ(at(d, 0, 2).x, c.cx);
        EXPECT_EQ(at(d, 0, 2).y, c.cy);
        // The three objects move as one command, so a single undo must bring all of them back.
        d.undoStack().undo();
        EXPECT_TRUE(d.tmpl() == twoBands());
    }
}

TEST(DesignDocument, PropertiesOfSeveralObjectsAreSharedOrLeftOpen)
{
    DesignDocument d(twoBands());
    d.select({{0, 0}, {0, 1}, {0, 3}});
    // An invalid QVariant stands for values that differ. Objects without the property are passed
    // over instead of counting as different, which is why the font size below is still shared.
    EXPECT_FALSE(d.sharedValue(Prop::X).isValid()) << "10 and 50 and 0";
    EXPECT_EQ(d.sharedValue(Prop::FontSize), QVariant(10.0)) << "the line has no font";
    EXPECT_TRUE(d.appliesToSelection(Prop::LineWidth));
    EXPECT_TRUE(d.setProperty(Prop::Y, 3.3));
    for (int i : {0, 1, 3})
        EXPECT_EQ(at(d, 0, i).y, 3.3_mm);
    // An edge of the frame is optional and comes into being when it is switched on. The width set
    // next reaches that edge, and reading it through the pointer below relies on this order.
    EXPECT_TRUE(d.setProperty(Prop::FrameBottom, true));
    EXPECT_TRUE(at(d, 0, 0).frame.bottom.has_value());
    EXPECT_FALSE(at(d, 0, 3).frame.bottom.has_value()) << "a line has no frame";
    EXPECT_TRUE(d.setProperty(Prop::FrameWidth, 0.5));
    EXPECT_EQ(at(d, 0, 1).frame.bottom->width, 0.5_mm);
    const int steps = d.undoStack().count();
    // Each value fails for its own reason: a font too small, a negative width with texts selected,
    // a word QColor does not know, and letters where a number belongs. The unchanged count shows
    // that a refusal pushes no empty step.
    for (const auto& [prop, bad] : std::vector<std::pair<Prop, QVariant>>{
             {Prop::FontSize, 0.5}, {Prop::Width, -3.0}, {Prop::Fill, u"красный"_s}, {Prop::X, u"abc"_s}})
        EXPECT_FALSE(d.setProperty(prop, bad)) << int(prop);
    EXPECT_EQ(d.undoStack().count(), steps) << "a refused value changes nothing";
    // With the line alone selected, the kind of width refused above is accepted: the range allowed
    // depends on what is selected.
    d.select({{0, 3}});
    EXPECT_FALSE(d.setProperty(Prop::Text, u"x"_s)) << "applies to none of the selection";
    EXPECT_TRUE(d.setProperty(Prop::Width, -20.0)) << "a line may run leftwards";
}

TEST(DesignDocument, ObjectsCopiedInOneDesignerPasteIntoAnother)
{
    DesignDocument from(twoBands()), to(twoBands());
    from.select({{0, 1}, {0, 3}});
    // The mime data belongs to the caller, so the pointer frees it at the end of the test.
    std::unique_ptr<QMimeData> mime(from.mimeForSelection());
    ASSERT_TRUE(mime->hasFormat(QString::fromLatin1(ObjectsMimeType)));
    // Nothing is selected in the target and the band is named, so the objects land in the body at
    // the coordinates they had in the header.
    to.select({});
    to.paste(mime->data(QString::fromLatin1(ObjectsMimeType)), 1);
    ASSERT_EQ(to.band(1).objects.size(), 2u);
    ReportObject b = to.band(1).objects[0], rule = to.band(1).objects[1];
    EXPECT_EQ(b.name, u"B1"_s) << "a name the template has already is made unique";
    EXPECT_EQ(rule.name, u"Rule1"_s);
    // Only the names had to change; putting them back lets one comparison cover all the other
    // members.
    b.name = u"B"_s;
    rule.name = u"Rule"_s;
    EXPECT_EQ(b, from.object({0, 1})) << "everything else as copied, to the 0.01 mm";
    EXPECT_EQ(rule, from.object({0, 3}));
    EXPECT_EQ(to.selection(), (Selection{{1, 0}, {1, 1}}));

    // A copy already stands at x 50, so this one goes to 50 + 2 = 52. Its index is 2 because
    // pasted objects are appended.
    to.paste(mime->data(QString::fromLatin1(ObjectsMimeType)), 1);
    EXPECT_EQ(to.band(1).objects[2].x, 52_mm) << "pasted over its copy, it is moved aside";
    // JSON of another format and text that is no JSON both end in TemplateError, so foreign
    // clipboard data needs one handler.
    EXPECT_THROW(to.paste("{\"format\": \"other\"}"), TemplateError);
    EXPECT_THROW(to.paste("not json"), TemplateError);
}

TEST(DesignDocument, EveryKindOfTheEngineCanBePlacedAndSaved)
{
    DesignDocument d(twoBands());
    // The kinds come from the engine's own list, so a kind added there is covered here without a
    // change. The body starts empty, and its count must equal the list's.
    for (ObjectKind k : TemplateFile::objectKinds())
        d.place(k, 1, QRectF(1, 1, 10, 5));
    EXPECT_EQ(d.band(1).objects.size(), TemplateFile::objectKinds().size());
    const QByteArray saved = TemplateFile::serialize(d.tmpl());
    EXPECT_TRUE(TemplateFile::parse(saved, u"x"_s) == d.tmpl());
}

TEST(DesignDocument, HitTestingFindsTheTopmostObjectAndTheRubberBandTouchesObjects)
{
    // Points are in millimetres on the sheet. A covers 30..60 by 15..20 there, so (31, 16) lies
    // just inside it.
    DesignDocument d(twoBands());
    // The header starts 10 mm down the sheet, 20 mm in.
    EXPECT_EQ(d.objectAt(QPointF(31, 16)), (ObjRef{0, 0}));
    // The line lies at 10 + 30 = 40 mm and the point 0.2 mm below it; without a tolerance so thin
    // an object could hardly be picked.
    EXPECT_EQ(d.objectAt(QPointF(100, 40.2)), (ObjRef{0, 3})) << "within half a millimetre of a line";
    EXPECT_FALSE(d.objectAt(QPointF(200, 200)).has_value());
    // A lies wholly in the frame and B (70..90 by 22..30) only in part, which is enough. The line
    // at 40 and C from 120 stay out.
    EXPECT_EQ(d.objectsTouching(QRectF(QPointF(25, 14), QPointF(75, 25))), (Selection{{0, 0}, {0, 1}}));
    // The header ends at 60, so 65 is in the body. At 5 mm lies the top margin, where there is no
    // band, and the answer is -1.
    EXPECT_EQ(d.bandAt(65), 1);
    EXPECT_EQ(d.bandAt(5), -1);
}

// ---------------------------------------------------------------- saving

TEST(FormFile, SavingKeepsThePreviousFormAndAFailedSaveLeavesItWhole)
{
    QTemporaryDir dir;
    const QString form = dir.filePath(u"Forms/Plat.frf"_s);
    const QDateTime at(QDate(2026, 12, 21), QTime(19, 5, 7));
    // The clock is held still because a backup is named after the time, and the test has to know
    // that name beforehand.
    ScopedNow now(at);
    ReportTemplate t = twoBands();
    // The folder Forms does not exist yet, so saving has to create it. True means that the form
    // was written.
    EXPECT_TRUE(print::saveForm(t, form));
    EXPECT_TRUE(print::backupsOf(form).isEmpty()) << "nothing to keep the first time";
    const QByteArray first = readFile(form);
    // Each further save needs a change of its own, since a form that would stay the same is not
    // written.
    t.pages[0].bands[0].objects[0].x = 11.1_mm;
    EXPECT_TRUE(print::saveForm(t, form));
    const QString dated = form + u".bak-20261221-190507"_s;
    EXPECT_EQ(print::backupsOf(form), QStringList{dated});
    EXPECT_EQ(readFile(dated), first);
    EXPECT_TRUE(TemplateFile::load(form) == t);

    // The backup cannot be written (a folder stands in its place): the form stays as it was.
    ASSERT_TRUE(QFile::remove(dated));
    ASSERT_TRUE(QDir().mkdir(dated));
    const QByteArray second = readFile(form);
    t.pages[0].bands[0].objects[0].x = 12_mm;
    EXPECT_THROW(print::saveForm(t, form), Error);
    EXPECT_EQ(readFile(form), second);
    EXPECT_EQ(QDir(dir.filePath(u"Forms"_s)).entryList(QDir::Files), QStringList{u"Plat.frf"_s})
        << "no temporary file is left behind";

    // A disk that fills: the backup, written first, fails, and the form and the backups stay as
    // they were, with no part of a new one beside them.
    ASSERT_TRUE(QDir().rmdir(dated));
    EXPECT_TRUE(print::saveForm(t, form));
    const QStringList backups = print::backupsOf(form);
    t.pages[0].bands[0].objects[0].x = 13_mm;
    // The limits stop the writing at once, halfway, and one byte before the end of the backup,
    // which is a copy of the form as it stands.
    for (const qint64 limit : {qint64(0), QFileInfo(form).size() / 2, QFileInfo(form).size() - 1}) {
        SCOPED_TRACE(limit);
        // The save just made has taken the plain dated name, so the next backup needs another. The
        // message must give that name, which shows that the backup failed before the form was
        // touched.
        const QString next = print::backupName(form, at);
        EXPECT_EQ(test::failedWrite(form, limit, [&] { print::saveForm(t, form); }),
                  u"Не удается сохранить файл \"%1\": на диске нет свободного места"_s.arg(next));
        EXPECT_EQ(print::backupsOf(form), backups);
    }
    EXPECT_EQ(QDir(dir.filePath(u"Forms"_s)).entryList(QDir::Files).size(), backups.size() + 1);
}

// Every save that changes the form keeps the one before, dated; the last five stay, the oldest
// (the undated backup of earlier versions among them) go. A form that would not change is not
// written, and keeps every backup as it was.
TEST(FormFile, KeepsTheLastFiveGenerationsAndWritesNothingUnchanged)
{
    QTemporaryDir dir;
    const QString form = dir.filePath(u"Plat.frf"_s);
    ReportTemplate t = twoBands();
    writeFile(form, TemplateFile::serialize(t));
    // The plain .bak counts as a backup, older than the dated ones. The notes file only begins
    // like one, so cleaning up must pass it by.
    writeFile(form + u".bak"_s, "the form of an earlier version");
    writeFile(dir.filePath(u"Plat.frf.bak-notes.txt"_s), "the user's own file");
    // forms[k] holds the form after save k, with the starting form at 0, so the backup made by
    // save k has to equal forms[k - 1].
    std::vector<QByteArray> forms{readFile(form)};
    QDateTime at(QDate(2026, 12, 21), QTime(9, 0, 0));
    // The saves fall at 09:01:01, 09:02:02 twice, 09:03:03, 09:04:04 and 09:05:05. With the
    // undated one that makes seven backups for five places, so the undated one and that of
    // 09:01:01 go.
    for (int save = 1; save <= 6; ++save) {
        // Two saves in one second keep both.
        if (save != 3)
            at = at.addSecs(61);
        ScopedNow now(at);
        // The position runs from 10.01 to 10.06 mm: a hundredth is enough to count as a change.
        t.pages[0].bands[0].objects[0].x = Mm::fromHundredths(1000 + save);
        ASSERT_TRUE(print::saveForm(t, form));
        forms.push_back(readFile(form));
    }
    // The list runs from the oldest to the newest, the second backup of one second after the
    // first. It begins with the one made by save 2, so kept[0] is forms[1].
    const QStringList kept = print::backupsOf(form);
    EXPECT_EQ(kept, (QStringList{form + u".bak-20261221-090202"_s, form + u".bak-20261221-090202-2"_s,
                                 form + u".bak-20261221-090303"_s, form + u".bak-20261221-090404"_s,
                                 form + u".bak-20261221-090505"_s}));
    for (int i = 0; i < kept.size(); ++i)
        EXPECT_EQ(readFile(kept[i]), forms[size_t(i + 1)]) << "the form before save " << i + 2;
    EXPECT_FALSE(QFile::exists(form + u".bak"_s)) << "the oldest, gone";
    EXPECT_TRUE(QFile::exists(dir.filePath(u"Plat.frf.bak-notes.txt"_s))) << "no backup of ours";

    const QDateTime written = QFileInfo(form).lastModified();
    // An hour later a backup would get a new name, so an unwanted one would show up in the list.
    ScopedNow later(at.addSecs(3600));
    EXPECT_FALSE(print::saveForm(t, form));
    EXPECT_EQ(print::backupsOf(form), kept);
    EXPECT_EQ(QFileInfo(form).lastModified(), written);

    // The shipped form is laid out by hand: one that reads the same is the same form.
    writeFile(form, "\n  " + TemplateFile::serialize(t).replace("\n", "\n    "));
    // Only white space differs from what the serializer would write. The forms must therefore be
    // compared by content and not by bytes, or saving without a change would destroy the layout
    // made by hand.
    const QByteArray byHand = readFile(form);
    EXPECT_FALSE(print::saveForm(t, form));
    EXPECT_EQ(readFile(form), byHand);
}
