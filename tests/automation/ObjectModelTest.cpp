// The automation objects as plugins see them, each case run in VBScript and in JavaScript.

#include "AutomationFixture.h"
#include "automation/model/ModelObject.h"
#include "automation/model/TypeLibrary.h"
#include "data/Query.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

using namespace kestrel;
using namespace kestrel::test;
using automation::MemberFailed;
using namespace Qt::StringLiterals;

namespace {

// One behaviour written as a script in both languages. Each script leaves its answer in the global
// r, which run() turns into text for the comparison.
struct Case
{
    const char* name;
    const char* vbs;
    const char* js;
    const char* expected;             // "%F" stands for the number of a failed member
    // Null means that both languages give the same text. It is set where they name or spell a
    // value differently, such as "False7" and "false7".
    const char* expectedJs = nullptr; // when JavaScript's text of the value differs
};

// Scripts see this number as Err.Number or e.number when a member fails while it runs. Calls
// refused earlier, for an unknown member or a wrong argument count, give 438 and 450 instead.
const QString failed = QString::number(MemberFailed);

// Some expected texts are values run together. "1:7:20263" is the upper bound 1, order number 7,
// then year 2026 and month 3. "87" is order 8 after Next and order 7 after First. "7001" is number
// 70 followed by OpKind "01", while the "70" of the last case is order 7 followed by a plugin
// count of 0.
const std::vector<Case>& cases()
{
    // The order of the cases matters. Between them only No and OpKind are put back, so a Total or
    // UIN that a case stores stays. The first case reads the fixture's Total of 100.5 and must
    // come before the one that stores 123.45 in the same order.
    static const std::vector<Case> all = {
        {"Fields reads the current order",
         "r = App.Current.Fields(\"No\") & \"|\" & TypeName(App.Current.Fields(\"Total\"))",
         "r = App.Current.Fields(\"No\") + '|' + App.Current.Fields(\"Total\")", "7|Currency", "7|100.5"},
        {"names joined by ; give an array, the number first",
         "a = App.Current.Fields(\"No;Date\") : r = UBound(a) & \":\" & a(0) & \":\" & Year(a(1)) & "
         "Month(a(1))",
         "var a = App.Current.Fields(\"No;Date\"); r = (a.length - 1) + ':' + a[0] + ':' + "
         "a[1].getFullYear() + "
         "(a[1].getMonth() + 1)",
         "1:7:20263"},
        {"a SelectSQL walk visits every row once",
         "Set d = App.SelectSQL(\"SELECT No FROM PLAT ORDER BY No DESC\") : d.First\n"
         "Do While Not d.Eof : r = r & d.Fields(\"No\") & \",\" : d.Next : Loop",
         "var d = App.SelectSQL(\"SELECT No FROM PLAT ORDER BY No DESC\"); d.First();\n"
         "while (!d.Eof) { r += d.Fields(\"No\") + ','; d.Next(); }",
         "9,8,7,"},
        {"Eof is true at once on an empty result",
         "r = App.SelectSQL(\"SELECT No FROM PLAT WHERE No < 0\").Eof",
         "r = App.SelectSQL(\"SELECT No FROM PLAT WHERE No < 0\").Eof", "True"},
        {"Edit on a SelectSQL result fails with the engine's message",
         "Set d = App.SelectSQL(\"SELECT No FROM PLAT\")\nOn Error Resume Next\nd.Edit\nr = Err.Number & "
         "\"|\" & "
         "Err.Description",
         "var d = App.SelectSQL(\"SELECT No FROM PLAT\");\ntry { d.Edit(); } catch (e) { r = e.number + '|' "
         "+ e.message; }",
         "%F|READONLY"},
        {"Total set on Current in edit mode is stored by Post",
         "Set p = App.Current : p.Edit : p.Fields(\"Total\") = 123.45 : p.Post\n"
         "r = App.SelectSQL(\"SELECT Total FROM PLAT WHERE No = 7\").Fields(\"Total\") & \"|\" & "
         "p.Fields(\"Total\")",
         "var p = App.Current; p.Edit(); p.Fields(\"Total\", 123.45); p.Post();\n"
         "r = App.SelectSQL(\"SELECT Total FROM PLAT WHERE No = 7\").Fields(\"Total\") + '|' + "
         "p.Fields(\"Total\")",
         "123.45|123.45"},
        {"names joined by ; are written from an array",
         "Set p = App.Current : p.Edit : p.Fields(\"No;OpKind\") = Array(70, \"01\") : p.Post\n"
         "r = p.Fields(\"No\") & p.Fields(\"OpKind\")",
         "var p = App.Current; p.Edit(); p.Fields(\"No;OpKind\", [70, '01']); p.Post();\n"
         "r = '' + p.Fields(\"No\") + p.Fields(\"OpKind\")",
         "7001"},
        {"the UIN of field 22 is a field of the order like any other",
         "Set p = App.Current : p.Edit : p.Fields(\"UIN\") = \"18209965194320187310\" : p.Post\n"
         "r = App.SelectSQL(\"SELECT UIN FROM PLAT WHERE No = 7\").Fields(\"UIN\")",
         "var p = App.Current; p.Edit(); p.Fields(\"UIN\", \"18209965194320187310\"); p.Post();\n"
         "r = App.SelectSQL(\"SELECT UIN FROM PLAT WHERE No = 7\").Fields(\"UIN\")",
         "18209965194320187310"},
        {"Fields put outside edit mode fails",
         "On Error Resume Next\nApp.Current.Fields(\"Total\") = 1\nr = Err.Number & \"|\" & Err.Description",
         "try { App.Current.Fields(\"Total\", 1); } catch (e) { r = e.number + '|' + e.message; }",
         "%F|NOTEDIT"},
        {"a field the data set lacks fails",
         "On Error Resume Next\nx = App.Current.Fields(\"Nope\")\nr = Err.Number & \"|\" & Err.Description",
         "try { App.Current.Fields(\"Nope\"); } catch (e) { r = e.number + '|' + e.message; }", "%F|NOFIELD"},
        {"Next and First move the editor's order",
         "Set p = App.Current : p.Next : r = p.Fields(\"No\") : p.First : r = r & p.Fields(\"No\")",
         "var p = App.Current; p.Next(); r = '' + p.Fields(\"No\"); p.First(); r += p.Fields(\"No\")", "87"},
        {"Add keeps copies, Count and Item read them",
         "Set l = App.PayingOrderClass.Actions : v = 5 : l.Add v : v = 6 : l.Add \"x\"\n"
         "r = l.Count & l.Item(0) & l.Item(1)",
         "var l = App.PayingOrderClass.Actions; l.Add(5); l.Add('x'); r = '' + l.Count + l.Item(0) + "
         "l.Item(1)",
         "25x"},
        {"Item(Count) fails with the index error",
         "Set l = App.Plugins : l.Add 1\nOn Error Resume Next\nx = l.Item(l.Count)\nr = Err.Number & \"|\" & "
         "Err.Description",
         "var l = App.Plugins; l.Add(1);\ntry { l.Item(l.Count); } catch (e) { r = e.number + '|' + "
         "e.message; }",
         "%F|List index out of bounds (1)"},
        {"Item(-1) fails with the index error",
         "On Error Resume Next\nx = App.Plugins.Item(-1)\nr = Err.Description",
         "try { App.Plugins.Item(-1); } catch (e) { r = e.message; }", "List index out of bounds (-1)"},
        {"Current put is accepted and ignored",
         "Set App.Current = Nothing\nApp.Current = 5\nr = (App.Current Is Nothing) & "
         "App.Current.Fields(\"No\")",
         "App.Current = null; r = (App.Current === null) + '' + App.Current.Fields(\"No\")", "False7",
         "false7"},
        {"UnloadPlugins puts the integer 1 into every plugin's App and keeps the list",
         "Class P\nPublic got\nPublic Property Let App(v) : got = got & TypeName(v) & v & \";\" : End "
         "Property\n"
         "End Class\nSet a = New P : Set b = New P : App.Plugins.Add a : App.Plugins.Add b\n"
         "App.UnloadPlugins\nr = a.got & b.got & App.Plugins.Count",
         "var a = { got: '', set App(v) { this.got += typeof v + v + ';'; } };\n"
         "var b = { got: '', set App(v) { this.got += typeof v + v + ';'; } };\n"
         "App.Plugins.Add(a); App.Plugins.Add(b); App.UnloadPlugins(); r = a.got + b.got + App.Plugins.Count",
         "Long1;Long1;2", "number1;number1;2"},
        {"a malformed SelectSQL fails and returns nothing",
         "d = 0\nOn Error Resume Next\nSet d = App.SelectSQL(\"SELEC No FROM PLAT\")\nr = Err.Number & \"|\" "
         "& d & "
         "\"|\" & (InStr(Err.Description, \"SELEC\") > 0 Or InStr(Err.Description, \"syntax\") > 0)",
         "var d = 0;\ntry { d = App.SelectSQL(\"SELEC No FROM PLAT\"); } catch (e) { r = e.number + '|' + d "
         "+ '|' + "
         "(e.message.indexOf('SELEC') >= 0 || e.message.indexOf('syntax') >= 0); }",
         "%F|0|True", "%F|0|true"},
        {"ExecSQL runs a statement without rows",
         "App.ExecSQL \"UPDATE PLAT SET No = 70 WHERE No = 7\"\n"
         "r = App.SelectSQL(\"SELECT COUNT(*) AS c FROM PLAT WHERE No = 70\").Fields(\"c\")",
         "App.ExecSQL(\"UPDATE PLAT SET No = 70 WHERE No = 7\");\n"
         "r = App.SelectSQL(\"SELECT COUNT(*) AS c FROM PLAT WHERE No = 70\").Fields(\"c\")",
         "1"},
        {"a wrong number of arguments is refused",
         "On Error Resume Next\nApp.Msg\nr = Err.Number : Err.Clear\nx = App.Plugins.Item(1, 2)\nr = r & "
         "\"|\" & Err.Number",
         "try { App.Msg(); } catch (e) { r = e.number; }\ntry { App.Plugins.Item(1, 2); } catch (e) { r += "
         "'|' + "
         "e.number; }",
         "450|450"},
        {"an unknown member is refused", "On Error Resume Next\nx = App.Foo\nr = Err.Number",
         "try { App.Foo; } catch (e) { r = e.number; }", "438"},
        {"names ignore letter case", "r = app.current.FIELDS(\"no\") & APP.plugins.count",
         "r = '' + App.current.FIELDS(\"no\") + App.plugins.count", "70"},
    };
    return all;
}

// The engine's messages, as the table engine gives them (filled in by the cases that need them).
QString engineMessage(const QString& marker, FakeEditorHost& host)
{
    // Gives the text of the exception that f throws, or an empty string when f does not throw.
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    if (marker == u"READONLY") {
        // A query of its own, like the one behind a SelectSQL result; asking to edit it gives the
        // message.
        data::Query q;
        q.setSql(u"SELECT No FROM PLAT"_s);
        q.open();
        return message([&] { q.edit(); });
    }
    // Relies on the orders table not being in edit mode, which holds for a table that makeApp has
    // just opened.
    if (marker == u"NOTEDIT")
        return message([&] { host.plat.fieldByName(u"Total"_s).setValue(1); });
    if (marker == u"NOFIELD")
        return message([&] { host.plat.fieldByName(u"Nope"_s); });
    return marker;
}

} // namespace

// Adds the language as a parameter to the shared fixture. Tests that concern one language, or
// none, use AutomationFixture directly and run once.
class ObjectModelTest : public AutomationFixture, public ::testing::WithParamInterface<Language>
{
};

TEST_P(ObjectModelTest, MembersBehaveAlikeInBothLanguages)
{
    const Language language = GetParam();
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // A new editor and application object for each case, so that plugins, actions and an edit
        // state left by one script do not reach the next.
        makeApp();
        // Cases that renumber or retype an order leave the others as they were.
        app->execSql(u"UPDATE PLAT SET No = ID + 6, OpKind = NULL"_s);
        // The table was opened before the UPDATE and has to read the rows again. IDs 1, 2 and 3
        // give the numbers 7, 8 and 9 of the fixture.
        host->plat.refresh();
        QString expected =
            QString::fromUtf8(language == Language::JScript && c.expectedJs ? c.expectedJs : c.expected);
        // Done before the bar is looked for, because the number put in has another length than
        // "%F" and would shift the position.
        expected.replace(u"%F"_s, failed);
        const qsizetype bar = expected.indexOf(u'|');
        if (bar >= 0) {
            // The tail is everything after the first bar and must match a marker as a whole.
            // "%F|NOTEDIT" gets the engine's message; "%F|0|True" has the tail "0|True" and stays
            // as written.
            const QString tail = expected.mid(bar + 1);
            if (tail == u"READONLY" || tail == u"NOTEDIT" || tail == u"NOFIELD")
                expected = expected.left(bar + 1) + engineMessage(tail, *host);
        }
        QString got;
        // An exception that escapes the script becomes the case's result, so it is reported under
        // the case's name and the remaining cases still run.
        try {
            got = run(language, QString::fromUtf8(language == Language::VBScript ? c.vbs : c.js));
        } catch (const std::exception& e) {
            got = u"exception: "_s + QString::fromUtf8(e.what());
        }
        EXPECT_EQ(got.toStdString(), expected.toStdString());
    }
}

// The number 3 is joined to the text by the script, so the editor receives one finished string.
// Quit reaches the editor's exit command exactly once.
TEST_P(ObjectModelTest, MsgAndQuitGoToTheEditor)
{
    const Language language = GetParam();
    run(language, language == Language::VBScript ? u"App.Msg \"Готово: \" & 3\nApp.Quit"_s
                                                 : u"App.Msg('Готово: ' + 3); App.Quit();"_s);
    EXPECT_EQ(host->messages, QStringList{u"Готово: 3"_s});
    EXPECT_EQ(host->closes, 1);
}

TEST_P(ObjectModelTest, AnOrderWhoseWindowIsGoneFailsEveryCall)
{
    const Language language = GetParam();
    // Execution goes on after each error, and Err.Clear between the calls makes sure that each
    // number belongs to its own call. The description is read after the last one.
    const char* vbs =
        "On Error Resume Next\nx = App.Current.Fields(\"No\") : r = r & Err.Number & \";\" : Err.Clear\n"
        "App.Current.First : r = r & Err.Number & \";\" : Err.Clear\n"
        "x = App.Current.Eof : r = r & Err.Number & \";\" & Err.Description";
    // Here "ok;" takes the place of a number when a call succeeds, so the comparison shows which
    // of the three did not fail.
    const char* js = "try { App.Current.Fields('No'); r += 'ok;'; } catch (e) { r += e.number + ';'; }\n"
                     "try { App.Current.First(); r += 'ok;'; } catch (e) { r += e.number + ';'; }\n"
                     "try { App.Current.Eof; r += 'ok;'; } catch (e) { r += e.number + ';' + e.message; }";
    // The host and its table still exist; only the binding between them and the order object is
    // cut. The failure therefore has to come from the object's own check.
    binding.reset(); // the window's orders are gone; the script still holds the object
    const QString expected =
        failed + u";"_s + failed + u";"_s + failed + u";"_s + automation::orderGoneMessage();
    EXPECT_EQ(run(language, QString::fromUtf8(language == Language::VBScript ? vbs : js)), expected);
}

// Runs each TEST_P once for each language. The last argument names the runs after the language
// instead of by index, so a failure shows which one it was.
INSTANTIATE_TEST_SUITE_P(Languages, ObjectModelTest, ::testing::Values(Language::VBScript, Language::JScript),
                         [](const ::testing::TestParamInfo<Language>& p) {
                             return std::string(languageName(p.param));
                         });

// Compares the members that the type library lists with those the objects carry out. A member
// added to the library without code shows up here by name, for each of the five kinds of object.
TEST_F(AutomationFixture, EveryMemberOfTheTypeLibraryHasCode)
{
    EXPECT_EQ(app->unhandledMembers(), QStringList());
    EXPECT_EQ(current->unhandledMembers(), QStringList());
    EXPECT_EQ(app->plugins()->unhandledMembers(), QStringList());
    EXPECT_EQ(app->payingOrderClass()->unhandledMembers(), QStringList());
    // A data set object exists only over a result, so the smallest possible query supplies one.
    EXPECT_EQ(app->selectSql(u"SELECT 1 AS x"_s)->unhandledMembers(), QStringList());
}

// The reference for plugin authors carries the type library's tables as the code has them.
TEST(TypeLibraryReference, DocumentMatchesTheData)
{
    QFile f(QStringLiteral(KESTREL_SOURCE_DIR "/docs/automation.md"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString doc = QString::fromUtf8(f.readAll());
    const QString begin = u"<!-- type library: begin -->\n"_s;
    const QString end = u"<!-- type library: end -->"_s;
    const qsizetype b = doc.indexOf(begin);
    const qsizetype e = doc.indexOf(end);
    // indexOf gives -1 for a missing marker. Stopping here keeps the cuts below from working with
    // wrong positions.
    ASSERT_GE(b, 0);
    ASSERT_GT(e, b);
    // The begin marker includes its line break, so the block starts on the line after it and ends
    // right before the end marker. It must equal the generated tables to the character, blank
    // lines included.
    const QString block = doc.mid(b + begin.size(), e - b - begin.size());
    if (block != automation::referenceTables()) {
        // The document as it should be, for copying over docs/automation.md.
        const QString corrected = QStringLiteral(KESTREL_BIN_DIR "/../automation.md");
        // Keeps the text around the block, both markers included, and replaces just the tables
        // between them. The test fails even though the corrected copy was written.
        writeFile(corrected,
                  (doc.left(b + begin.size()) + automation::referenceTables() + doc.mid(e)).toUtf8());
        ADD_FAILURE() << "docs/automation.md differs from the type library; corrected copy: "
                      << corrected.toStdString();
    }
}

namespace {
// Collecting alone is not enough: deletions are posted as events, and a test has no running event
// loop to deliver them. The collection must come first, since it is what posts them.
void collect(automation::JsRuntime& js)
{
    js.engine().collectGarbage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the collector's deletions
}
} // namespace

// A SelectSQL result lives as long as a script holds it: JavaScript letting go of it (and the
// collector running) releases it and its query.
TEST_F(AutomationFixture, ADataSetLivesAsLongAsTheScriptHoldsIt)
{
    // The runtime is kept here instead of going through run(), because the script's global must
    // survive from one evaluate to the next.
    automation::JsRuntime js;
    js.setGlobal(u"App"_s, script::Variant::object(app));
    // Two results go into the plugin list. The first is also held by the global kept, the second
    // by nothing else in the script.
    js.evaluate(u"var kept = App.SelectSQL('SELECT No FROM PLAT'); App.Plugins.Add(kept);\n"
                "App.Plugins.Add(App.SelectSQL('SELECT No FROM PLAT'));"_s);
    // Takes the objects out of the list, so that the list no longer holds them.
    std::vector<script::Variant> items = app->plugins()->takeAll();
    ASSERT_EQ(items.size(), 2u);
    // Weak pointers watch the two objects without keeping them alive.
    const std::weak_ptr<script::ScriptObject> kept = items[0].rawObject();
    const std::weak_ptr<script::ScriptObject> dropped = items[1].rawObject();
    // Gives up the last references on the C++ side. From here on just the JavaScript engine can
    // hold either object, which the checks below depend on.
    items.clear();
    collect(js);
    EXPECT_FALSE(kept.expired());
    EXPECT_TRUE(dropped.expired());
    // Removes the script's last reference; the next collection must then free the object that
    // survived the first one.
    js.evaluate(u"kept = null;"_s);
    collect(js);
    EXPECT_TRUE(kept.expired());
}

// JavaScript reads and writes an indexed property by subscript as well as by call: the three ways
// reach the same field, a missing one fails alike, and the functions of a function stay themselves.
TEST_F(AutomationFixture, JavaScriptSubscriptsAnIndexedProperty)
{
    // Rem and OpKind are written by subscript, No by call, and Total with PlatOrder by one
    // subscript that takes an array, giving 5 and 3. The values are read back from the order and,
    // after Post, from a query on the new number 70. The lower-case p.fields.total also reaches
    // Total, and typeof p.Fields.call stays "function" instead of being looked up as a field.
    EXPECT_EQ(
        run(Language::JScript,
            u"var p = App.Current; p.Edit(); p.Fields.Rem = 'a'; p.Fields['OpKind'] = '02';\n"
            "p.Fields('No', 70); p.Fields['Total;PlatOrder'] = [5, 3]; p.Post();\n"
            "var q = App.SelectSQL('SELECT Rem, OpKind, No, Total, PlatOrder FROM PLAT WHERE No = 70');\n"
            "r = [p.Fields.Rem, p.Fields['OpKind'], p.Fields('No'), p.fields.total, q.Fields.Rem,\n"
            "     q.Fields['OpKind'], q.Fields('PlatOrder'), typeof p.Fields.call].join('|');"_s),
        u"a|02|70|5|a|02|3|function"_s);
    const QString missing = engineMessage(u"NOFIELD"_s, *host);
    // The read is checked by its message and the write by its number, so both ways of using a
    // subscript are seen to fail as a member does.
    EXPECT_EQ(run(Language::JScript,
                  u"try { var x = App.Current.Fields.Nope; } catch (e) { r = e.message; }\n"
                  "try { App.Current.Fields['Nope'] = 1; } catch (e) { r += '|' + e.number; }"_s),
              missing + u"|"_s + failed);
}

// The example of the reference runs as it is printed there.
TEST_F(AutomationFixture, TheReferencesFieldsExampleRuns)
{
    QFile f(QStringLiteral(KESTREL_SOURCE_DIR "/docs/automation.md"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString doc = QString::fromUtf8(f.readAll());
    // The marker takes in the opening fence, so what follows it is the code itself.
    const QString marker = u"<!-- example: fields (JScript) -->\n```js\n"_s;
    const qsizetype b = doc.indexOf(marker);
    ASSERT_GE(b, 0);
    // Searched from behind the marker, so that the closing fence is found and not the opening one.
    const qsizetype e = doc.indexOf(u"\n```"_s, b + marker.size());
    ASSERT_GT(e, b);
    const QString example = doc.mid(b + marker.size(), e - b - marker.size());
    // Gives the orders a known Rem for the example to work on. The open table must then be
    // refreshed to see it.
    app->execSql(u"UPDATE PLAT SET Rem = 'Оплата'"_s);
    host->plat.refresh();
    // The action runs twice on the same order, yet "(проверено)" is expected once: running it
    // again must not add the mark a second time.
    EXPECT_EQ(run(Language::JScript,
                  example + u"\nvar a = App.PayingOrderClass.Actions.Item(0); a.Exec(App.Current); "
                            "a.Exec(App.Current);\n"
                            "var q = App.SelectSQL('SELECT Rem, OpKind FROM PLAT WHERE No = 7');\n"
                            "r = a.Name + '|' + q.Fields('Rem') + '|' + q.Fields('OpKind');"_s),
              u"Пометить назначение|Оплата (проверено)|01"_s);
}

// Plugin SQL reaches every table but nothing past the database: no other file is opened or made,
// the schema's storage stays SQLite's, and no code is loaded; what it may do still works.
TEST_F(AutomationFixture, PluginSqlCannotReachPastTheDatabase)
{
    QTemporaryDir outside;
    // Lies outside the database's folder and is not created here, so its existence after a
    // statement would show that the statement got through.
    const QString file = outside.filePath(u"stolen.db"_s);
    const struct
    {
        const char* what;
        QString sql;
        QString refused;
    } cases[] = {
        {"ATTACH", u"ATTACH DATABASE '%1' AS x"_s.arg(file),
         u"подключать другой файл базы данных (ATTACH или VACUUM INTO)"_s},
        {"VACUUM INTO", u"VACUUM INTO '%1'"_s.arg(file),
         u"подключать другой файл базы данных (ATTACH или VACUUM INTO)"_s},
        {"writable_schema", u"PRAGMA writable_schema = ON"_s, u"PRAGMA writable_schema"_s},
        {"a pragma that sets", u"PRAGMA main.journal_mode = OFF"_s, u"PRAGMA journal_mode"_s},
        {"load_extension", u"SELECT load_extension('%1')"_s.arg(file),
         u"загружать расширения SQLite (load_extension)"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each statement goes through both members, since a rule kept by one of them alone would
        // leave the other open.
        for (const char* member : {"ExecSQL", "SelectSQL"}) {
            // The statements quote with single quotes, so they fit inside a VBScript string as
            // they are. Without a refusal the description would be empty and the comparison would
            // fail.
            const QString r =
                run(Language::VBScript, u"On Error Resume Next\nApp.%1 \"%2\"\nr = Err.Description"_s.arg(
                                            QString::fromLatin1(member), c.sql));
            EXPECT_EQ(r, u"Плагинам это не разрешено: "_s + c.refused) << member;
        }
        EXPECT_FALSE(QFile::exists(file));
    }
    EXPECT_EQ(run(Language::JScript,
                  u"App.ExecSQL('PRAGMA user_version'); r = App.SelectSQL('PRAGMA table_info(PLAT)').Eof"_s),
              u"False"_s);
    // The program's own statements after the plugin's are not bound by the plugin's rules.
    data::Query q;
    q.setSql(u"PRAGMA journal_mode"_s);
    q.open();
    // Also shows that the refused attempt to turn the journal off left the mode as it was.
    EXPECT_EQ(q.fields().at(0)->asString(), u"wal"_s);
}
