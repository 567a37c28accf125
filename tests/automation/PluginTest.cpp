// Plugin files: loading, their actions, and what a broken one does.

#include "AutomationFixture.h"
#include "automation/model/Plugins.h"
#include "automation/model/ScriptComponent.h"
#include "data/Query.h"

#include <QDir>
#include <QScopeGuard>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrel;
using namespace kestrel::test;
using namespace Qt::StringLiterals;

namespace {

// A component whose App put runs `onApp` (VBScript), with `more` after it.
QByteArray vbsPlugin(const QString& onApp, const QString& more = {})
{
    return (u"<?xml version=\"1.0\"?>\n<component>\n<registration progid=\"Test.Plugin\"/>\n"
            "<public>\n<property name=\"App\"><put/></property>\n</public>\n"
            "<script language=\"VBScript\"><![CDATA[\nDim App\nSub put_App(v)\nSet App = v\n"_s +
            onApp + u"\nEnd Sub\n"_s + more + u"\n]]></script>\n</component>\n"_s)
        .toUtf8();
}

// An action class in VBScript named `name`; its calls are told to App.Msg.
QString vbsAction(const QString& cls, const QString& name)
{
    // `name` goes in as a VBScript expression, not as text. A caller that wants a string passes
    // the quotes too, as in "\"A\"", while a bare 42 makes Name return a number.
    return u"Class "_s + cls + u"\nPublic Property Get Name : Name = "_s + name +
           u" : End Property\nSub Before : App.Msg \"before\" : End Sub\n"
           "Sub Exec(p) : App.Msg \"exec \" & p.Fields(\"No\") : End Sub\nSub After : App.Msg \"after\" : "
           "End Sub\n"
           "End Class"_s;
}

const QByteArray jsPlugin = R"(<?xml version="1.0"?>
<component>
  <public>
    <property name="App"><put internalName="setApp"/></property>
  </public>
  <script language="JScript"><![CDATA[
var app;
function setApp(a) {
    app = a;
    app.PayingOrderClass.Actions.Add({
        Name: "Из JScript",
        Before: function () { app.Msg("js before"); },
        Exec: function (p) { app.Msg("js exec " + p.Fields("No")); },
        After: function () { app.Msg("js after"); }
    });
}
]]></script>
</component>
)";

} // namespace

// Gives each test its own temporary plugin folder next to the base fixture's application and host.
// The folder goes when the fixture object is destroyed.
class PluginTest : public AutomationFixture
{
protected:
    void SetUp() override
    {
        AutomationFixture::SetUp();
        // With no directory its path would be empty, and write() would then aim at the root of the
        // file system. A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(m_plugins.isValid());
    }
    QString folder() const { return m_plugins.path(); }
    void write(const QString& name, const QByteArray& bytes) { writeFile(folder() + u"/"_s + name, bytes); }
    // Looks up `app` at the time of the call, so after makeApp() call this again for the list of
    // the new application.
    automation::PluginActions actions()
    {
        return automation::PluginActions(app->payingOrderClass()->actions());
    }

private:
    QTemporaryDir m_plugins;
};

TEST_F(PluginTest, PluginsLoadInFileNameOrderAndTheirActionsRun)
{
    // Written in the opposite order to their names, so a loader that followed creation order would
    // give the captions the wrong way round.
    write(u"b_js.wsc"_s, jsPlugin);
    write(u"a_vbs.wsc"_s,
          vbsPlugin(u"App.PayingOrderClass.Actions.Add New First"_s, vbsAction(u"First"_s, u"42"_s)));
    write(u"notes.txt"_s, "not a plugin");
    automation::loadPlugins(folder(), app);

    EXPECT_EQ(app->plugins()->count(), 2);
    automation::PluginActions list = actions();
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.caption(0), u"42"_s) << "a number as Name is its text";
    EXPECT_EQ(list.caption(1), u"Из JScript"_s);

    host->plat.next(); // the order shown is No 8
    // The second action runs first, so the messages prove that the index picks the action and that
    // one run goes through Before, Exec and After before the next begins.
    list.run(1, current);
    list.run(0, current);
    EXPECT_EQ(host->messages, (QStringList{u"js before"_s, u"js exec 8"_s, u"js after"_s, u"before"_s,
                                           u"exec 8"_s, u"after"_s}));
}

// The user's plugin folder adds to the program's; a file of the same name stands in for the
// program's one, and the whole set loads in file-name order.
TEST_F(PluginTest, TheUsersFolderAddsToTheProgramsAndReplacesFilesOfTheSameName)
{
    QTemporaryDir own;
    // Puts the caption in quotes so that vbsAction receives a VBScript string. The caption then
    // tells which folder the loaded file came from.
    auto plugin = [](const QString& cls, const QString& name) {
        return vbsPlugin(u"App.PayingOrderClass.Actions.Add New "_s + cls,
                         vbsAction(cls, u"\""_s + name + u"\""_s));
    };
    write(u"a.wsc"_s, plugin(u"A"_s, u"program a"_s));
    write(u"c.wsc"_s, plugin(u"C"_s, u"program c"_s));
    writeFile(own.filePath(u"b.wsc"_s), plugin(u"B"_s, u"user b"_s));
    writeFile(own.filePath(u"c.wsc"_s), plugin(u"C"_s, u"user c"_s));
    // Both folders hold c.wsc and the later one wins. The user's b.wsc lands between the program's
    // a.wsc and c.wsc, so sorting covers the merged set and not each folder in turn. The last
    // folder does not exist and must be passed over without an error.
    automation::loadPlugins(QStringList{folder(), own.path(), folder() + u"/none"_s}, app);

    automation::PluginActions list = actions();
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.caption(0), u"program a"_s);
    EXPECT_EQ(list.caption(1), u"user b"_s);
    EXPECT_EQ(list.caption(2), u"user c"_s);
}

TEST_F(PluginTest, AMissingFolderOrOneWithoutPluginsLoadsNothing)
{
    // Neither call may throw, as an exception would fail the test. The first folder is absent, the
    // second exists but is empty.
    automation::loadPlugins(folder() + u"/none"_s, app);
    automation::loadPlugins(folder(), app);
    EXPECT_EQ(app->plugins()->count(), 0);
}

TEST_F(PluginTest, ABrokenPluginIsReportedWithFileAndLineAndStopsTheLoading)
{
    // `bytes` becomes b.wsc, `line` is the expected position in that file, with 0 for an error
    // that has none, and `message` needs to be only a part of the error text.
    struct Broken
    {
        const char* what;
        QByteArray bytes;
        int line;
        QString message;
    };
    const std::vector<Broken> cases = {
        {"VBScript syntax", vbsPlugin(u"If x Then"_s), 12, u"Expected 'If'"_s},
        {"JScript syntax", QByteArray(jsPlugin).replace("app = a;", "app = = a;"), 9, u"Unexpected token"_s},
        {"not XML", "<component>\n<public>\n</component>\n", 3, u"Opening and ending tag mismatch"_s},
        {"declared member without its function",
         QByteArray(vbsPlugin({})).replace("</public>", "<method name=\"Run\"/>\n</public>"), 6,
         u"член \"Run\" объявлен, но в сценарии нет функции \"Run\""_s},
        {"no App property",
         "<component>\n<public><method name=\"Go\"/></public>\n<script language=\"VBScript\">\nSub Go\nEnd "
         "Sub\n</script>\n</component>\n",
         0, u"Object doesn't support this property or method: 'App'"_s},
        {"App put fails", vbsPlugin(u"Err.Raise 1000, , \"нет доступа\""_s), 11, u"нет доступа"_s},
        {"unknown language", QByteArray(vbsPlugin({})).replace("VBScript", "PerlScript"), 7,
         u"язык сценария \"perlscript\" не поддерживается"_s},
        {"system object",
         QByteArray(vbsPlugin({}))
             .replace("<public>", "<object id=\"fso\" progid=\"Scripting.FileSystemObject\"/>\n<public>"),
         4, u"элемент <object> (\"Scripting.FileSystemObject\") не поддерживается"_s},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        // A failed load leaves the earlier plugins in the application, so without a new one the
        // counts at the end of the loop would grow from case to case.
        makeApp();
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        // The broken file sits between two good ones by name. That lets the counts below tell a
        // loader that stops at the error from one that skips the file or drops everything.
        write(u"a.wsc"_s,
              vbsPlugin(u"App.PayingOrderClass.Actions.Add New First"_s, vbsAction(u"First"_s, u"\"A\""_s)));
        write(u"b.wsc"_s, c.bytes);
        write(u"c.wsc"_s, jsPlugin);
        try {
            automation::loadPlugins(folder(), app);
            ADD_FAILURE() << "loaded";
        } catch (const automation::ComponentError& e) {
            EXPECT_EQ(e.file, folder() + u"/b.wsc"_s);
            EXPECT_EQ(e.line, c.line) << e.message().toStdString();
            EXPECT_TRUE(e.text.contains(c.message)) << e.text.toStdString();
            // With a line the prefix reads `Плагин "…/b.wsc", строка 12`, and without one the
            // colon follows the closing quote directly.
            EXPECT_TRUE(e.message().startsWith(
                u"Плагин \""_s + e.file + (c.line ? u"\", строка "_s + QString::number(c.line) : u"\": "_s)))
                << e.message().toStdString();
        }
        EXPECT_EQ(app->plugins()->count(), 1) << "the plugin before it stays, the one after it is not loaded";
        EXPECT_EQ(actions().count(), 1);
    }
}

TEST_F(PluginTest, AFailingCallEndsTheRunWithThePluginsMessage)
{
    write(u"a.wsc"_s, vbsPlugin(u"App.PayingOrderClass.Actions.Add New Failing"_s,
                                u"Class Failing\nPublic Name\nSub Before : App.Msg \"before\" : End Sub\n"
                                "Sub Exec(p)\nx = p.Fields(\"NoSuchField\")\nEnd Sub\n"
                                "Sub After : App.Msg \"after\" : End Sub\nEnd Class"_s));
    automation::loadPlugins(folder(), app);
    automation::PluginActions list = actions();
    try {
        list.run(0, current);
        ADD_FAILURE() << "ran";
    } catch (const kestrel::Error& e) {
        EXPECT_TRUE(e.message().startsWith(u"Плагин \""_s + folder() + u"/a.wsc\", строка 17: "_s))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(u"NoSuchField"_s)) << e.message().toStdString();
    }
    EXPECT_EQ(host->messages, QStringList{u"before"_s}) << "After is not called";
}

// JavaScript has no step budget: an endless loop, at load or in an action, is stopped by the clock
// and named with its plugin; the plugin's other actions still run afterwards.
TEST_F(PluginTest, EndlessJavaScriptIsStoppedAndNamedWithItsPlugin)
{
    // The budget is static, so it holds for every script component in the process. The guard sets
    // 20 seconds again however the test is left, so that later tests do not run under the 300 ms
    // limit.
    automation::ScriptComponent::setJsTimeBudget(std::chrono::milliseconds(300));
    const auto restore =
        qScopeGuard([] { automation::ScriptComponent::setJsTimeBudget(std::chrono::seconds(20)); });
    // The 0,3 is the 300 ms budget in seconds, so the two have to change together.
    const QString stopped = u"Сценарий JavaScript остановлен: он выполнялся дольше отведённых ему 0,3 с"_s;

    // The loop stands at the top level of the script, outside setApp, so the script never gets as
    // far as adding its action.
    write(u"a.wsc"_s, QByteArray(jsPlugin).replace("var app;", "var app;\nwhile (true) {}"));
    try {
        automation::loadPlugins(folder(), app);
        ADD_FAILURE() << "loaded";
    } catch (const automation::ComponentError& e) {
        EXPECT_EQ(e.file, folder() + u"/a.wsc"_s);
        EXPECT_TRUE(e.message().startsWith(u"Плагин \""_s + e.file + u"\""_s)) << e.message().toStdString();
        EXPECT_TRUE(e.text.contains(stopped)) << e.text.toStdString();
    }

    makeApp();
    // Now only the body of Exec hangs, so loading succeeds. The counter goes round from 0 to 6 and
    // back to 0, which keeps the loop busy without an end.
    write(u"a.wsc"_s, QByteArray(jsPlugin).replace("app.Msg(\"js exec \" + p.Fields(\"No\"));",
                                                   "for (var i = 0; ; i = (i + 1) % 7) {}"));
    automation::loadPlugins(folder(), app);
    automation::PluginActions list = actions();
    try {
        list.run(0, current);
        ADD_FAILURE() << "ran";
    } catch (const kestrel::Error& e) {
        EXPECT_EQ(e.message(), u"Плагин \""_s + folder() + u"/a.wsc\": "_s + stopped);
    }
    // run() stopped in Exec and did not reach After. Calling After directly shows that the script
    // engine still works once it has been interrupted, and the two messages show that it ran just
    // this once.
    list.after(0);
    EXPECT_EQ(host->messages, (QStringList{u"js before"_s, u"js after"_s}));
}

// Whoever can change a plugin runs code with the user's rights: a folder or file that another user
// owns or may write is not loaded, and the message says why.
TEST_F(PluginTest, APluginOthersMayChangeIsNotLoaded)
{
    const QString file = folder() + u"/a.wsc"_s;
    write(u"a.wsc"_s, jsPlugin);
    // Each attempt gets a new application, so a count of 0 means that this load added nothing. The
    // message is compared whole, including the mode in four octal digits.
    const auto expectRefused = [&](const QString& message) {
        makeApp();
        try {
            automation::loadPlugins(folder(), app);
            ADD_FAILURE() << "loaded";
        } catch (const kestrel::Error& e) {
            EXPECT_EQ(e.message(), message);
        }
        EXPECT_EQ(app->plugins()->count(), 0);
    };
    // chmod and chown take bytes, so the paths go through Qt's file name encoding first.
    const QByteArray dir = QFile::encodeName(folder()), path = QFile::encodeName(file);

    ASSERT_EQ(::chmod(dir.constData(), 0777), 0);
    expectRefused(
        u"Плагины из папки \"%1\" не загружены: запись разрешена и другим пользователям (права 0777)"_s.arg(
            folder()));
    // The folder has to be acceptable again, or its own refusal would come before the file is
    // looked at. Mode 0646 gives write permission to the owner and to others but not to the group,
    // so the bit for others alone must be enough to refuse.
    ASSERT_EQ(::chmod(dir.constData(), 0700), 0);
    ASSERT_EQ(::chmod(path.constData(), 0646), 0);
    expectRefused(
        u"Плагин \"%1\": не загружен: запись разрешена и другим пользователям (права 0646)"_s.arg(file));
    // Reading by others is no obstacle: 0644 lets everyone read but only the owner write, and the
    // file loads.
    ASSERT_EQ(::chmod(path.constData(), 0644), 0);
    makeApp();
    automation::loadPlugins(folder(), app);
    EXPECT_EQ(app->plugins()->count(), 1) << "the user's own file, written by the user only";

    // Another user's group or file: only a superuser can make them.
    if (::chown(path.constData(), uid_t(-1), 65534) == 0 && ::chmod(path.constData(), 0664) == 0)
        expectRefused(
            u"Плагин \"%1\": не загружен: запись разрешена и другим пользователям (права 0664)"_s.arg(file));
    // An id of -1 leaves that id as it is, so only the owner changes here. Setting 0644 takes away
    // the group write bit from the step before, which leaves the owner as the reason for refusal.
    // Without the needed rights chown fails and the block is skipped.
    if (::chown(path.constData(), 65534, uid_t(-1)) == 0 && ::chmod(path.constData(), 0644) == 0) {
        // The result is null when the system has no account with this id, and the message then
        // shows the number instead of a name.
        const passwd* owner = getpwuid(65534);
        expectRefused(u"Плагин \"%1\": не загружен: владелец — другой пользователь (%2)"_s.arg(
            file, owner ? QString::fromLocal8Bit(owner->pw_name) : u"65534"_s));
    }
}

TEST_F(PluginTest, UnloadPluginsFromAScriptReachesEveryPluginOnce)
{
    // put_App keeps an object as the application and records any other value as its type name
    // followed by the value. A second unload call would therefore show up as a longer text.
    const QString counting = u"Dim Unloads\nSub put_App(v)\nIf IsObject(v) Then\nSet App = v\nElse\n"
                             "Unloads = Unloads & TypeName(v) & v\nEnd If\nEnd Sub\n"
                             "Function get_Unloads : get_Unloads = Unloads : End Function"_s;
    QByteArray plugin = "<component><public><property name=\"App\"><put/></property>"
                        "<property name=\"Unloads\"><get/></property></public>"
                        "<script language=\"VBScript\"><![CDATA[\nDim App\n" +
                        counting.toUtf8() + "\n]]></script></component>";
    write(u"a.wsc"_s, plugin);
    write(u"b.wsc"_s, plugin);
    automation::loadPlugins(folder(), app);
    // Each plugin contributes "Long1", meaning its App was set once to the Long value 1. The final
    // 2 is the plugin count, so unloading leaves both in the collection.
    EXPECT_EQ(run(Language::JScript,
                  u"App.UnloadPlugins(); r = App.Plugins.Item(0).Unloads + App.Plugins.Item(1).Unloads "
                  "+ App.Plugins.Count"_s),
              u"Long1Long12"_s);
}

TEST_F(PluginTest, AnActionAddedWhileRunningIsInTheListAfterwards)
{
    // Class_Initialize names the first object, and Exec makes a second one of the same class,
    // renames it and adds it while the first is still running.
    write(u"a.wsc"_s,
          vbsPlugin(u"App.PayingOrderClass.Actions.Add New Adder"_s,
                    u"Class Adder\nPublic Name\nSub Class_Initialize : Name = \"Добавить\" : End Sub\n"
                    "Sub Before : End Sub\nSub After : End Sub\n"
                    "Sub Exec(p) : Set a = New Adder : a.Name = \"Новое\" : "
                    "App.PayingOrderClass.Actions.Add a : End Sub\nEnd Class"_s));
    automation::loadPlugins(folder(), app);
    automation::PluginActions list = actions();
    list.run(0, current);
    // The same `list` object taken before the run has to show the new action, so it must not be a
    // snapshot of the time it was made.
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.caption(1), u"Новое"_s);
}

// The example plugins shipped for authors, run on the test database as the menus run them.
TEST_F(PluginTest, TheExamplePluginsWork)
{
    // The total in the expected message has a decimal comma, 600,50, which depends on this locale.
    const ScopedLocale russian(QLocale(QLocale::Russian, QLocale::Russia)); // the program's default
    const QDir examples(QStringLiteral(KESTREL_SOURCE_DIR "/plugins/examples"));
    for (const QString& name : examples.entryList({u"*.wsc"_s}))
        write(name, readFile(examples.filePath(name)));
    // Two kinds are on offer, so the plugin has to find the electronic one by its name. The value
    // returned for that row is what the query at the end looks for in PLAT.
    addRow(u"PlatKind.db"_s, {{u"PK_Name"_s, u"почтой"_s}});
    const int electronic = addRow(u"PlatKind.db"_s, {{u"PK_Name"_s, u"Электронно"_s}});
    automation::loadPlugins(folder(), app);
    automation::PluginActions list = actions();
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.caption(0), u"Вид платежа: электронно"_s);
    EXPECT_EQ(list.caption(1), u"Итог по выбранным платежкам"_s);

    // As the order list runs an action: Before, Exec on each order, After.
    for (int i : {0, 1}) {
        list.before(i);
        // Rewinding for each action matters because the first one leaves the cursor at the end,
        // and the second would then see no orders.
        for (host->plat.first(); !host->plat.eof(); host->plat.next())
            list.exec(i, current);
        list.after(i);
    }
    // Only the totals action reports anything. The other one is checked through the table, where
    // all three orders must now carry the electronic kind.
    EXPECT_EQ(host->messages, QStringList{u"Платежек: 3, на сумму 600,50"_s});
    data::Query q;
    q.setSql(u"SELECT COUNT(*) AS n FROM PLAT WHERE PlatKind = "_s + QString::number(electronic));
    q.open();
    EXPECT_EQ(q.fieldByName(u"n"_s).asInteger(), 3);
}
