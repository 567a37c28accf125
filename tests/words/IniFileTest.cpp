// The ini layer shared by the settings and window-placement files.
#include "data/IniFile.h"

#include "TestSupport.h"
#include "WordsFixture.h"
#include "data/Error.h"
#include "data/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringEncoder>
#include <cerrno>

using namespace kestrel;
using kestrel::test::readFile;
using kestrel::test::WordsFixture;
using kestrel::test::writeFile;

namespace {

class IniFileTest : public WordsFixture
{
protected:
    QString path() const { return tempPath(QStringLiteral("test.ini")); }
    QString fileText() const { return QString::fromUtf8(readFile(path())); }
};

TEST_F(IniFileTest, NoValueCanAddLinesKeysOrSections)
{
    const QString values[] = {
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("a A:\\platdb %s\\*.*"),
        QStringLiteral("rar\n[Properties]\nDefLab_Caption=evil"),
        QStringLiteral("line one\r\nline two\rthree"),
        QStringLiteral("  blanks around  "),
        QStringLiteral("tab\tand\x01control"),
        QStringLiteral("@Text(looks escaped)"),
        QStringLiteral("@Text(a\\nb)"),
        QStringLiteral("back\\slash \\n not a break"),
        QStringLiteral("[Looks like a section]"),
        QStringLiteral("; looks like a comment"),
        QStringLiteral("key=value"),
        QStringLiteral("Ёлка — ёж"),
    };
    for (const QString& v : values) {
        SCOPED_TRACE(v.toStdString());
        QFile::remove(path());
        {
            IniFile ini(path());
            ini.writeString(QStringLiteral("S"), QStringLiteral("k"), v);
            ini.save();
        }
        const IniFile back(path());
        EXPECT_EQ(back.readString(QStringLiteral("S"), QStringLiteral("k")), v);
        EXPECT_EQ(back.sections(), QStringList{QStringLiteral("S")});
        EXPECT_EQ(back.keys(QStringLiteral("S")), QStringList{QStringLiteral("k")});
        EXPECT_EQ(fileText().count(u'\n'), 2);
    }
}

TEST_F(IniFileTest, OrdinaryValuesAreWrittenAsTheyAre)
{
    IniFile ini(path());
    ini.writeString(QStringLiteral("Properties"), QStringLiteral("ArcParamsEdit_Text"),
                    QStringLiteral("a A:\\platdb %s\\*.*"));
    ini.writeString(QStringLiteral("Properties"), QStringLiteral("rub1_Text"), QStringLiteral("рубль"));
    ini.writeBool(QStringLiteral("Properties"), QStringLiteral("PrintZeroKops_Checked"), false);
    ini.writeInteger(QStringLiteral("Properties"), QStringLiteral("RubSex_ItemIndex"), 1);
    ini.save();
    EXPECT_EQ(fileText(),
              QStringLiteral("[Properties]\nArcParamsEdit_Text=a A:\\platdb %s\\*.*\nrub1_Text=рубль\n"
                             "PrintZeroKops_Checked=False\nRubSex_ItemIndex=1\n"));
}

TEST_F(IniFileTest, SectionsAndKeysIgnoreLetterCase)
{
    writeFile(path(), "[Properties]\r\nRub1_Text = рубль \r\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readString(QStringLiteral("PROPERTIES"), QStringLiteral("rub1_text")),
              QStringLiteral("рубль"));
    ini.writeString(QStringLiteral("properties"), QStringLiteral("RUB1_TEXT"), QStringLiteral("гривна"));
    ini.save();
    EXPECT_EQ(fileText(), QStringLiteral("[Properties]\r\nRub1_Text=гривна\r\n"));
}

TEST_F(IniFileTest, KeepsWhatItDoesNotTouch)
{
    writeFile(path(), "; settings\n[A]\nx=1\n; note\n\n[B]\ny=2\n[a]\nz=3\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("z")),
              QStringLiteral("3")); // repeated section
    ini.writeString(QStringLiteral("A"), QStringLiteral("w"), QStringLiteral("4"));
    ini.writeString(QStringLiteral("C"), QStringLiteral("v"), QStringLiteral("5"));
    ini.deleteKey(QStringLiteral("B"), QStringLiteral("y"));
    ini.save();
    // The repeated [a] is merged into the first [A].
    EXPECT_EQ(fileText(), QStringLiteral("; settings\n[A]\nx=1\n; note\n\nz=3\nw=4\n[B]\n\n[C]\nv=5\n"));
}

TEST_F(IniFileTest, ReadsWindows1251AndUtf8AndWritesUtf8)
{
    writeFile(path(), QStringEncoder("windows-1251").encode(QStringLiteral("[Раздел]\r\nключ=значение\r\n")));
    IniFile ini(path());
    EXPECT_EQ(ini.readString(QStringLiteral("раздел"), QStringLiteral("КЛЮЧ")), QStringLiteral("значение"));
    ini.save();
    EXPECT_EQ(readFile(path()), QStringLiteral("[Раздел]\r\nключ=значение\r\n").toUtf8());

    writeFile(path(), "\xEF\xBB\xBF[S]\nk=\xC3\xA9t\xC3\xA9\n"); // UTF-8 with a byte-order mark
    EXPECT_EQ(IniFile(path()).readString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("été"));
}

TEST_F(IniFileTest, TypedReadersFailOnUnreadableValues)
{
    writeFile(path(), "[S]\nb1=TRUE\nb2=false\nb3=1\nb4=yes\ni=42\nbadInt=4x\nf=2.5\nbadFloat=2,5\n");
    const IniFile ini(path());
    const QString s = QStringLiteral("S");
    EXPECT_TRUE(ini.readBool(s, QStringLiteral("b1"), false));
    EXPECT_FALSE(ini.readBool(s, QStringLiteral("b2"), true));
    EXPECT_TRUE(ini.readBool(s, QStringLiteral("b3"), false));
    EXPECT_TRUE(ini.readBool(s, QStringLiteral("missing"), true));
    EXPECT_THROW(ini.readBool(s, QStringLiteral("b4"), false), ConvertError);
    EXPECT_EQ(ini.readInteger(s, QStringLiteral("i"), 0), 42);
    EXPECT_EQ(ini.readInteger(s, QStringLiteral("missing"), 7), 7);
    EXPECT_DOUBLE_EQ(ini.readFloat(s, QStringLiteral("f"), 0), 2.5);
    try {
        ini.readInteger(s, QStringLiteral("badInt"), 0);
        FAIL() << "no error";
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'4x' — неверное целое число"));
    }
    EXPECT_THROW(ini.readFloat(s, QStringLiteral("badFloat"), 0), ConvertError);
}

TEST_F(IniFileTest, LineListsUseCountAndItemsAndAnEmptyListErasesItsSection)
{
    const QString list = QStringLiteral("Properties.Monthes_Lines");
    IniFile ini(path());
    ini.writeString(QStringLiteral("Properties"), QStringLiteral("k"), QStringLiteral("v"));
    ini.writeStrings(list, {QStringLiteral("января"), QStringLiteral("февраля"), QString()});
    ini.save();
    EXPECT_TRUE(fileText().contains(
        QStringLiteral("[Properties.Monthes_Lines]\nCount=3\nItem0=января\nItem1=февраля\nItem2=\n")));
    EXPECT_EQ(IniFile(path()).readStrings(list),
              (QStringList{QStringLiteral("января"), QStringLiteral("февраля"), QString()}));

    ini.writeStrings(list, {QStringLiteral("один")}); // shorter: no stale items stay
    EXPECT_EQ(ini.keys(list), (QStringList{QStringLiteral("Count"), QStringLiteral("Item0")}));
    ini.writeStrings(list, {});
    ini.save();
    EXPECT_FALSE(IniFile(path()).hasSection(list));
    EXPECT_TRUE(IniFile(path()).contains(QStringLiteral("Properties"), QStringLiteral("k")));

    writeFile(path(), "[L]\nCount=0\nItem0=x\n[M]\nItem0=x\n");
    EXPECT_TRUE(IniFile(path()).readStrings(QStringLiteral("L")).isEmpty());
    EXPECT_TRUE(IniFile(path()).readStrings(QStringLiteral("M")).isEmpty());
}

TEST_F(IniFileTest, ACountBeyondTheKeysOfItsSectionIsABrokenListNamedByFileSectionAndKey)
{
    const struct
    {
        const char* count;
        int items;
    } broken[] = {{"2147483647", 2}, {"3", 2}, {"-1", 0}, {"x", 1}, {"99999999999", 0}};
    for (const auto& c : broken) {
        SCOPED_TRACE(c.count);
        QByteArray text = QByteArray("[Properties.Monthes_Lines]\nCount=") + c.count + "\n";
        for (int i = 0; i < c.items; ++i)
            text += "Item" + QByteArray::number(i) + "=m\n";
        writeFile(path(), text);
        try {
            IniFile(path()).readStrings(QStringLiteral("Properties.Monthes_Lines"));
            ADD_FAILURE() << "no error";
        } catch (const BrokenSettingError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Испорчен список в файле настроек \"%1\": раздел "
                                                  "[Properties.Monthes_Lines], ключ Count=%2. Оставлены "
                                                  "значения по умолчанию.")
                                       .arg(path(), QLatin1String(c.count)));
        }
    }
    // As many items as keys, some of them missing, is still a list.
    writeFile(path(), "[L]\nCount=3\nItem0=a\nItem2=c\nOther=x\n");
    EXPECT_EQ(IniFile(path()).readStrings(QStringLiteral("L")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("c")}));
}

TEST_F(IniFileTest, AGeometryNoScreenCanShowIsABrokenPlacement)
{
    const char* broken[] = {"Width=2147483647", "Height=32768", "Left=-40000", "Top=abc",
                            "Width=-2147483648"};
    for (const char* entry : broken) {
        SCOPED_TRACE(entry);
        const QByteArray key = QByteArray(entry).left(QByteArray(entry).indexOf('='));
        QByteArray text = "[MainForm]\nState=Normal\n" + QByteArray(entry) + "\n";
        for (const char* k : {"Left=10", "Top=20", "Width=300", "Height=200"}) {
            if (!QByteArray(k).startsWith(key + '='))
                text += QByteArray(k) + "\n";
        }
        writeFile(path(), text);
        try {
            IniFile(path()).readPlacement(QStringLiteral("MainForm"));
            ADD_FAILURE() << "no error";
        } catch (const BrokenSettingError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Неверное положение окна в файле настроек \"%1\": раздел "
                                                  "[MainForm], ключ %2. Оставлено положение по умолчанию.")
                                       .arg(path(), QLatin1String(entry)));
        }
    }
}

TEST_F(IniFileTest, WindowPlacementRoundTrip)
{
    IniFile ini(path());
    ini.writePlacement(QStringLiteral("MainForm"), {QRect(10, 20, 300, 200), true});
    ini.writePlacement(QStringLiteral("Properties"), {QRect(), false});
    ini.save();
    const IniFile back(path());
    const auto main = back.readPlacement(QStringLiteral("MainForm"));
    ASSERT_TRUE(main.has_value());
    EXPECT_EQ(main->geometry, QRect(10, 20, 300, 200));
    EXPECT_TRUE(main->maximized);
    const auto props = back.readPlacement(QStringLiteral("Properties"));
    ASSERT_TRUE(props.has_value());
    EXPECT_TRUE(props->geometry.isNull());
    EXPECT_FALSE(props->maximized);
    EXPECT_FALSE(back.readPlacement(QStringLiteral("Other")).has_value());
}

TEST_F(IniFileTest, RefusesNamesThatWouldBreakTheFile)
{
    IniFile ini(path());
    const QString badKeys[] = {QString(),
                               QStringLiteral("a=b"),
                               QStringLiteral("[x"),
                               QStringLiteral(";x"),
                               QStringLiteral("a\nb"),
                               QStringLiteral(" padded")};
    for (const QString& k : badKeys)
        EXPECT_THROW(ini.writeString(QStringLiteral("S"), k, QStringLiteral("v")), Error) << k.toStdString();
    EXPECT_THROW(ini.writeString(QStringLiteral("a]b"), QStringLiteral("k"), QStringLiteral("v")), Error);
    EXPECT_THROW(ini.writeString(QStringLiteral("a\nb"), QStringLiteral("k"), QStringLiteral("v")), Error);
}

TEST_F(IniFileTest, SettingsFolderFollowsXdgConfigHomeAndMatchesNamesWithoutCase)
{
    const QString folder = settingsFolder();
    EXPECT_EQ(folder, tempPath(QStringLiteral("Kestrel")));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    writeFile(folder + QStringLiteral("/kestrel2.ini"), "[platist]\n");
    EXPECT_EQ(settingsFile(QStringLiteral("Kestrel2.ini")), folder + QStringLiteral("/kestrel2.ini"));
    EXPECT_EQ(settingsFile(QStringLiteral("Kestrel21.INI")), folder + QStringLiteral("/Kestrel21.INI"));

    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", tempPath(QStringLiteral("home")).toUtf8());
    qputenv("XDG_CONFIG_HOME", "");
    QDir().mkpath(tempPath(QStringLiteral("home")));
    EXPECT_EQ(settingsFolder(), tempPath(QStringLiteral("home/.config/Kestrel")));
    qputenv("HOME", home);
}

TEST_F(IniFileTest, AFileThatCannotBeSavedIsNamedWithTheCause)
{
    writeFile(tempPath(QStringLiteral("blocker")), "not a folder");
    const struct
    {
        QString path;
        QString message;
    } cases[] = {
        {tempPath(QStringLiteral("blocker/test.ini")),
         QStringLiteral("Не удается создать папку \"%1\": часть пути не является папкой")
             .arg(tempPath(QStringLiteral("blocker")))},
        {tempPath(QStringLiteral("folder.ini")),
         QStringLiteral("Не удается сохранить файл \"%1\": на месте файла находится папка")
             .arg(tempPath(QStringLiteral("folder.ini")))},
    };
    std::vector<IniFile> files;
    for (const auto& c : cases) {
        files.emplace_back(c.path);
        files.back().writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    }
    QDir().mkpath(tempPath(QStringLiteral("folder.ini"))); // taken by a folder after reading
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& c = cases[i];
        try {
            files[i].save();
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // The causes the system reports, by their error numbers.
    EXPECT_EQ(fileErrorCause(ENOSPC, QString()), QStringLiteral("на диске нет свободного места"));
    EXPECT_EQ(fileErrorCause(EACCES, QString()), QStringLiteral("нет прав доступа"));
    EXPECT_EQ(fileErrorCause(EROFS, QString()), QStringLiteral("носитель доступен только для чтения"));
    EXPECT_EQ(fileErrorCause(0, QStringLiteral("Unknown error")), QStringLiteral("причина неизвестна"));
}

// A full disk needs a small memory disk of its own: the test runs itself again in a mount
// namespace with one mounted (skipped where the system allows no such namespace).
TEST_F(IniFileTest, AFullDiskFailsTheSaveNamingTheCauseAndKeepsTheOldFile)
{
    const QString disk = qEnvironmentVariable("KESTREL_TEST_FULL_DISK");
    if (disk.isEmpty()) {
        const QString mountPoint = tempPath(QStringLiteral("disk"));
        QDir().mkpath(mountPoint);
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")});
        if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            GTEST_SKIP() << "no mount namespace for a memory disk";
        QProcess inner;
        inner.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KESTREL_TEST_FULL_DISK"), mountPoint);
        inner.setProcessEnvironment(env);
        inner.start(QStringLiteral("unshare"),
                    {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral(
                         "mount -t tmpfs -o size=64k none \"$KESTREL_TEST_FULL_DISK\" && exec \"$0\" "
                         "--gtest_filter=IniFileTest.AFullDiskFailsTheSaveNamingTheCauseAndKeepsTheOldFile"),
                     QCoreApplication::applicationFilePath()});
        ASSERT_TRUE(inner.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(inner.readAll());
        EXPECT_EQ(inner.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        return;
    }
    const QString path = disk + QStringLiteral("/Kestrel21.INI");
    writeFile(path, "[Properties]\nrub1_Text=old\n");
    {
        QFile filler(disk + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
    }
    IniFile ini(path);
    ini.writeString(QStringLiteral("Properties"), QStringLiteral("rub1_Text"), QString(8000, u'n'));
    try {
        ini.save();
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("Не удается сохранить файл \"%1\": на диске нет свободного места").arg(path));
    }
    EXPECT_EQ(readFile(path), QByteArray("[Properties]\nrub1_Text=old\n"));
}

} // namespace
