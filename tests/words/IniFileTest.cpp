// The ini layer shared by the settings and window-placement files.
#include "data/IniFile.h"

#include "FailingDevice.h"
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

using namespace Qt::StringLiterals;

using namespace kestrel;
using kestrel::test::readFile;
using kestrel::test::WordsFixture;
using kestrel::test::writeFile;

namespace {

// Tests work on one file in the temporary folder, mostly saving through one IniFile and reading
// through another, so that the result comes from the disk and not from memory.
class IniFileTest : public WordsFixture
{
protected:
    QString path() const { return tempPath(u"test.ini"_s); }
    // Decoded as UTF-8 because save() writes that, whatever encoding the file was read in.
    QString fileText() const { return QString::fromUtf8(readFile(path())); }
};

TEST_F(IniFileTest, NoValueCanAddLinesKeysOrSections)
{
    // Holds what the format itself uses: line breaks, blanks at the ends, control characters,
    // section and comment marks. The "@Text(" values already look like an escaped value and must
    // still come back letter for letter.
    const QString values[] = {
        QString(),
        u"plain"_s,
        u"a A:\\platdb %s\\*.*"_s,
        u"rar\n[Properties]\nDefLab_Caption=evil"_s,
        u"line one\r\nline two\rthree"_s,
        u"  blanks around  "_s,
        u"tab\tand\x01control"_s,
        u"@Text(looks escaped)"_s,
        u"@Text(a\\nb)"_s,
        u"back\\slash \\n not a break"_s,
        u"[Looks like a section]"_s,
        u"; looks like a comment"_s,
        u"key=value"_s,
        u"Ёлка — ёж"_s,
    };
    for (const QString& v : values) {
        SCOPED_TRACE(v.toStdString());
        // Starts from no file, so that nothing of the previous value can be read back.
        QFile::remove(path());
        {
            IniFile ini(path());
            ini.writeString(u"S"_s, u"k"_s, v);
            ini.save();
        }
        const IniFile back(path());
        EXPECT_EQ(back.readString(u"S"_s, u"k"_s), v);
        EXPECT_EQ(back.sections(), QStringList{u"S"_s});
        EXPECT_EQ(back.keys(u"S"_s), QStringList{u"k"_s});
        // One line break after "[S]" and one after the key: a value stays on its single line,
        // whatever breaks it contains.
        EXPECT_EQ(fileText().count(u'\n'), 2);
    }
}

TEST_F(IniFileTest, OrdinaryValuesAreWrittenAsTheyAre)
{
    IniFile ini(path());
    ini.writeString(u"Properties"_s, u"ArcParamsEdit_Text"_s, u"a A:\\platdb %s\\*.*"_s);
    ini.writeString(u"Properties"_s, u"rub1_Text"_s, u"рубль"_s);
    ini.writeBool(u"Properties"_s, u"PrintZeroKops_Checked"_s, false);
    ini.writeInteger(u"Properties"_s, u"RubSex_ItemIndex"_s, 1);
    ini.save();
    // Keys stand in the order they were first written, and a boolean is stored as a word, an
    // integer as digits.
    EXPECT_EQ(fileText(), u"[Properties]\nArcParamsEdit_Text=a A:\\platdb %s\\*.*\nrub1_Text=рубль\n"
                          "PrintZeroKops_Checked=False\nRubSex_ItemIndex=1\n"_s);
}

TEST_F(IniFileTest, SectionsAndKeysIgnoreLetterCase)
{
    writeFile(path(), "[Properties]\r\nRub1_Text = рубль \r\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readString(u"PROPERTIES"_s, u"rub1_text"_s), u"рубль"_s);
    // The key is found in another letter case and keeps the spelling the file had. Only its value
    // changes: the blanks around it go, and the file's \r\n line ends stay.
    ini.writeString(u"properties"_s, u"RUB1_TEXT"_s, u"гривна"_s);
    ini.save();
    EXPECT_EQ(fileText(), u"[Properties]\r\nRub1_Text=гривна\r\n"_s);
}

TEST_F(IniFileTest, KeepsWhatItDoesNotTouch)
{
    writeFile(path(), "; settings\n[A]\nx=1\n; note\n\n[B]\ny=2\n[a]\nz=3\n");
    IniFile ini(path());
    // Both [A] and [a] are one section, so a key of the second is found under the first one's
    // name.
    EXPECT_EQ(ini.readString(u"A"_s, u"z"_s),
              u"3"_s); // repeated section
    // The new key goes after the last one of the merged section, behind z.
    ini.writeString(u"A"_s, u"w"_s, u"4"_s);
    ini.writeString(u"C"_s, u"v"_s, u"5"_s);
    // The last key of [B] goes, but its header stays; a new section such as [C] is set off by a
    // blank line.
    ini.deleteKey(u"B"_s, u"y"_s);
    ini.save();
    // The repeated [a] is merged into the first [A].
    EXPECT_EQ(fileText(), u"; settings\n[A]\nx=1\n; note\n\nz=3\nw=4\n[B]\n\n[C]\nv=5\n"_s);
}

TEST_F(IniFileTest, ReadsWindows1251AndUtf8AndWritesUtf8)
{
    // These bytes are not valid UTF-8, which is how the older encoding can be told apart. The
    // lookup below also shows that Cyrillic names ignore letter case.
    writeFile(path(), QStringEncoder("windows-1251").encode(u"[Раздел]\r\nключ=значение\r\n"_s));
    IniFile ini(path());
    EXPECT_EQ(ini.readString(u"раздел"_s, u"КЛЮЧ"_s), u"значение"_s);
    ini.save();
    // Saving changes the encoding to UTF-8 but leaves the line ends alone.
    EXPECT_EQ(readFile(path()), u"[Раздел]\r\nключ=значение\r\n"_s.toUtf8());

    writeFile(path(), "\xEF\xBB\xBF[S]\nk=\xC3\xA9t\xC3\xA9\n"); // UTF-8 with a byte-order mark
    EXPECT_EQ(IniFile(path()).readString(u"S"_s, u"k"_s), u"été"_s);

    // Only the first mark is one: a text beginning with U+FEFF reads back the same after a save
    // (it lost one at each save and its first line turned into a section; found by the fuzzer).
    writeFile(path(), "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[\nS=1\n");
    IniFile marked(path());
    EXPECT_TRUE(marked.sections().isEmpty()) << "no section: the first line is no header";
    // Of the three marks the first is the byte-order mark and two belong to the first line; the
    // saved file must hold all three again.
    marked.save();
    EXPECT_EQ(readFile(path()), "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[\nS=1\n");
    EXPECT_TRUE(IniFile(path()).sections().isEmpty());
}

TEST_F(IniFileTest, TypedReadersFailOnUnreadableValues)
{
    writeFile(path(), "[S]\nb1=TRUE\nb2=false\nb3=1\nb4=yes\ni=42\nbadInt=4x\nf=2.5\nbadFloat=2,5\n");
    const IniFile ini(path());
    const QString s = u"S"_s;
    // The default passed is the opposite of the expected value, so a reader that merely returned
    // its default would fail here.
    EXPECT_TRUE(ini.readBool(s, u"b1"_s, false));
    EXPECT_FALSE(ini.readBool(s, u"b2"_s, true));
    EXPECT_TRUE(ini.readBool(s, u"b3"_s, false));
    EXPECT_TRUE(ini.readBool(s, u"missing"_s, true));
    // A default replaces a missing key only. A value that is there but unreadable throws, so that
    // a mistake in the file does not pass for a setting.
    EXPECT_THROW(ini.readBool(s, u"b4"_s, false), ConvertError);
    EXPECT_EQ(ini.readInteger(s, u"i"_s, 0), 42);
    EXPECT_EQ(ini.readInteger(s, u"missing"_s, 7), 7);
    EXPECT_DOUBLE_EQ(ini.readFloat(s, u"f"_s, 0), 2.5);
    try {
        ini.readInteger(s, u"badInt"_s, 0);
        FAIL() << "no error";
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.message(), u"'4x' — неверное целое число"_s);
    }
    // The decimal mark is a point; a comma makes the number unreadable instead of cutting it to 2.
    EXPECT_THROW(ini.readFloat(s, u"badFloat"_s, 0), ConvertError);
}

TEST_F(IniFileTest, LineListsUseCountAndItemsAndAnEmptyListErasesItsSection)
{
    const QString list = u"Properties.Monthes_Lines"_s;
    IniFile ini(path());
    ini.writeString(u"Properties"_s, u"k"_s, u"v"_s);
    // The empty last line has an item of its own and is included in Count, or the list would come
    // back one line short.
    ini.writeStrings(list, {u"января"_s, u"февраля"_s, QString()});
    ini.save();
    EXPECT_TRUE(
        fileText().contains(u"[Properties.Monthes_Lines]\nCount=3\nItem0=января\nItem1=февраля\nItem2=\n"_s));
    EXPECT_EQ(IniFile(path()).readStrings(list), (QStringList{u"января"_s, u"февраля"_s, QString()}));

    ini.writeStrings(list, {u"один"_s}); // shorter: no stale items stay
    EXPECT_EQ(ini.keys(list), (QStringList{u"Count"_s, u"Item0"_s}));
    // An empty list is stored by removing its section; the neighbouring section must survive that.
    ini.writeStrings(list, {});
    ini.save();
    EXPECT_FALSE(IniFile(path()).hasSection(list));
    EXPECT_TRUE(IniFile(path()).contains(u"Properties"_s, u"k"_s));

    // Count decides: zero hides an item that is present, and without Count there is no list, which
    // is not an error.
    writeFile(path(), "[L]\nCount=0\nItem0=x\n[M]\nItem0=x\n");
    EXPECT_TRUE(IniFile(path()).readStrings(u"L"_s).isEmpty());
    EXPECT_TRUE(IniFile(path()).readStrings(u"M"_s).isEmpty());
}

TEST_F(IniFileTest, ACountBeyondTheKeysOfItsSectionIsABrokenListNamedByFileSectionAndKey)
{
    // Count may not exceed the number of other keys in the section. With Item0 and Item1 a Count
    // of 3 is one too many. The check also keeps a huge Count from making a list of that length.
    // Negative, non-numeric and overflowing counts are refused alike.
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
            IniFile(path()).readStrings(u"Properties.Monthes_Lines"_s);
            ADD_FAILURE() << "no error";
        } catch (const BrokenSettingError& e) {
            // The message quotes Count as the file has it, so even a value that is no number can
            // be looked up there.
            EXPECT_EQ(e.message(), u"Испорчен список в файле настроек \"%1\": раздел "
                                   "[Properties.Monthes_Lines], ключ Count=%2. Оставлены "
                                   "значения по умолчанию."_s.arg(path(), QLatin1String(c.count)));
        }
    }
    // As many items as keys, some of them missing, is still a list.
    writeFile(path(), "[L]\nCount=3\nItem0=a\nItem2=c\nOther=x\n");
    // Item0, Item2 and Other make three keys, enough for a Count of 3; the missing Item1 becomes
    // an empty line.
    EXPECT_EQ(IniFile(path()).readStrings(u"L"_s), (QStringList{u"a"_s, QString(), u"c"_s}));
}

TEST_F(IniFileTest, AGeometryNoScreenCanShowIsABrokenPlacement)
{
    // Wrong in different ways: too large, too far to the left, not a number, negative. The last
    // one still fits an int, so parsing alone would let it through.
    const char* broken[] = {"Width=2147483647", "Height=32768", "Left=-40000", "Top=abc",
                            "Width=-2147483648"};
    for (const char* entry : broken) {
        SCOPED_TRACE(entry);
        const QByteArray key = QByteArray(entry).left(QByteArray(entry).indexOf('='));
        QByteArray text = "[MainForm]\nState=Normal\n" + QByteArray(entry) + "\n";
        // Adds the valid entries except the one for the key under test, so that exactly one entry
        // is wrong and the message has to name that one.
        for (const char* k : {"Left=10", "Top=20", "Width=300", "Height=200"}) {
            if (!QByteArray(k).startsWith(key + '='))
                text += QByteArray(k) + "\n";
        }
        writeFile(path(), text);
        try {
            IniFile(path()).readPlacement(u"MainForm"_s);
            ADD_FAILURE() << "no error";
        } catch (const BrokenSettingError& e) {
            EXPECT_EQ(e.message(), u"Неверное положение окна в файле настроек \"%1\": раздел "
                                   "[MainForm], ключ %2. Оставлено положение по умолчанию."_s.arg(
                                       path(), QLatin1String(entry)));
        }
    }
}

TEST_F(IniFileTest, WindowPlacementRoundTrip)
{
    IniFile ini(path());
    ini.writePlacement(u"MainForm"_s, {QRect(10, 20, 300, 200), true});
    // A null rectangle means that only the state is known, and it must not come back as a window
    // of size zero.
    ini.writePlacement(u"Properties"_s, {QRect(), false});
    ini.save();
    const IniFile back(path());
    const auto main = back.readPlacement(u"MainForm"_s);
    ASSERT_TRUE(main.has_value());
    EXPECT_EQ(main->geometry, QRect(10, 20, 300, 200));
    EXPECT_TRUE(main->maximized);
    const auto props = back.readPlacement(u"Properties"_s);
    ASSERT_TRUE(props.has_value());
    EXPECT_TRUE(props->geometry.isNull());
    EXPECT_FALSE(props->maximized);
    // A section that is not there gives no placement at all, which differs from a placement
    // without a geometry.
    EXPECT_FALSE(back.readPlacement(u"Other"_s).has_value());
}

// A window as a frame-placing window manager handles it: the frame has a 10 px border and a
// 30 px title; a position the program asks for lands on the frame's top-left, whether it came by
// move() or with setGeometry() (the latter is where the window crept by its frame each time).
struct FramedWindow
{
    // From the frame's corner to the client area: 10 to the right, and 10 + 30 down for border and
    // title.
    static constexpr QPoint Border{10, 40};
    QRect frame{QPoint(100, 80), QSize(720, 430)};
    bool maximized = false;
    bool normalKnown = true;

    QRect frameGeometry() const { return frame; }
    // The frame takes 20 off the width for two side borders, and 50 off the height for the title
    // and the borders above and below.
    QRect geometry() const { return QRect(frame.topLeft() + Border, frame.size() - QSize(20, 50)); }
    // A rectangle of size -1 is what a window reports that was never shown in its normal state.
    QRect normalGeometry() const { return normalKnown ? geometry() : QRect(0, 0, -1, -1); }
    bool isMaximized() const { return maximized; }
    QSize minimumSize() const { return {300, 200}; }
    Qt::WindowStates windowState() const { return maximized ? Qt::WindowMaximized : Qt::WindowNoState; }
    void setWindowState(Qt::WindowStates s) { maximized = s & Qt::WindowMaximized; }
    void move(const QPoint& p) { frame.moveTopLeft(p); }
    // The inverse of geometry(): the size given is the client's, so the frame's share is added
    // back.
    void resize(const QSize& s) { frame.setSize(s + QSize(20, 50)); }
    void setGeometry(const QRect& r)
    {
        // The position goes to the frame here as well. Feeding geometry() back, (110, 120) for a
        // frame at (100, 80), would therefore shift the window by Border.
        resize(r.size());
        move(r.topLeft());
    }
};

TEST_F(IniFileTest, AStoredPlacementPutsTheFrameBackWhereItWas)
{
    FramedWindow window;
    // Each round starts from the window the last one restored, so a shift by the frame would show
    // at once and add up.
    for (int round = 0; round < 3; ++round) {
        IniFile ini(path());
        ini.writePlacement(u"Properties"_s, placementOf(window));
        ini.save();
        const IniFile back(path());
        FramedWindow again;
        applyPlacement(again, *back.readPlacement(u"Properties"_s));
        EXPECT_EQ(again.frameGeometry(), window.frameGeometry()) << "round " << round;
        EXPECT_EQ(again.geometry(), window.geometry());
        window = again;
    }
    // The frame's corner is stored, not the client's (110, 120).
    EXPECT_EQ(IniFile(path()).readInteger(u"Properties"_s, u"Left"_s, 0), 100);
    EXPECT_EQ(IniFile(path()).readInteger(u"Properties"_s, u"Top"_s, 0), 80);

    // Shown maximised from the start, a window has no normal geometry to keep: only the state is.
    window.maximized = true;
    window.normalKnown = false;
    // The normal geometry has size -1 here and must become a null rectangle, so that no useless
    // size reaches the file.
    const WindowPlacement maximized = placementOf(window);
    EXPECT_TRUE(maximized.maximized);
    EXPECT_TRUE(maximized.geometry.isNull());
    FramedWindow again;
    applyPlacement(again, WindowPlacement{QRect(0, 0, -1, -1), true});
    EXPECT_EQ(again.frameGeometry(), FramedWindow().frameGeometry()) << "a size of -1 is no size";
}

// A placement stored on a larger screen, or beside this one, comes back on this screen whole, its
// frame included; one that fits stays where it was.
TEST_F(IniFileTest, APlacementIsFittedToTheScreensRoom)
{
    // The area begins at x = 1280 and ends before x = 2304 and y = 740, so its corner is not the
    // origin, and a mix-up of the two would show.
    const QRect area(1280, 0, 1024, 740); // the second screen, less a task bar
    // Stored sizes are the client's, so the frame adds 20 by 50: 600 by 400 becomes 620 by 450. A
    // size is first brought between the minimum and the room, then the position is moved. The last
    // case grows from 100 by 100 to 300 by 200, a frame of 320 by 250; at y = 600 it would end at
    // 850, so it moves up to 490.
    const struct
    {
        const char* what;
        QRect stored; // the frame's position, the client's size
        QRect frame;  // where the frame lands
    } cases[] = {
        {"fits", QRect(1400, 100, 600, 400), QRect(1400, 100, 620, 450)},
        {"from a larger screen", QRect(1300, 50, 1400, 1000), QRect(1280, 0, 1024, 740)},
        {"partly off the right", QRect(2000, 300, 700, 500), QRect(2304 - 720, 740 - 550, 720, 550)},
        {"off to the left, on no screen", QRect(-900, -50, 600, 400), QRect(1280, 0, 620, 450)},
        {"smaller than the window's minimum", QRect(1500, 600, 100, 100), QRect(1500, 740 - 250, 320, 250)},
    };
    for (const auto& c : cases) {
        FramedWindow w;
        applyPlacement(w, WindowPlacement{c.stored}, area);
        EXPECT_EQ(w.frameGeometry(), c.frame) << c.what;
        EXPECT_TRUE(area.contains(w.frameGeometry())) << c.what;
    }
    // The area is 20 by 20 and the minimum 30 by 30: the minimum wins, and the result sticks out
    // by 10 to the right and below.
    EXPECT_EQ(fittedInto(QRect(0, 0, 50, 50), QRect(10, 10, 20, 20), QSize(30, 30)), QRect(10, 10, 30, 30))
        << "what cannot fit keeps its minimum and starts at the area's corner";
}

TEST_F(IniFileTest, RefusesNamesThatWouldBreakTheFile)
{
    IniFile ini(path());
    // Written as they are, these would be read back as something else: "=" would end the key
    // early, "[" or ";" would start a header or a comment, a line break would add a line, and the
    // leading blank would be trimmed away.
    const QString badKeys[] = {QString(), u"a=b"_s, u"[x"_s, u";x"_s, u"a\nb"_s, u" padded"_s};
    for (const QString& k : badKeys)
        EXPECT_THROW(ini.writeString(u"S"_s, k, u"v"_s), Error) << k.toStdString();
    // The "]" would close the header after "a".
    EXPECT_THROW(ini.writeString(u"a]b"_s, u"k"_s, u"v"_s), Error);
    EXPECT_THROW(ini.writeString(u"a\nb"_s, u"k"_s, u"v"_s), Error);
}

TEST_F(IniFileTest, SettingsFolderFollowsXdgConfigHomeAndMatchesNamesWithoutCase)
{
    const QString folder = settingsFolder();
    EXPECT_EQ(folder, tempPath(u"Kestrel"_s));
    // The folder has to exist by the time its path is returned, so that callers can write into it.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    writeFile(folder + u"/kestrel2.ini"_s, "[platist]\n");
    // A file already there under another letter case is used with its own spelling, or a second
    // settings file would appear beside it. A name with no match comes back as given.
    EXPECT_EQ(settingsFile(u"Kestrel2.ini"_s), folder + u"/kestrel2.ini"_s);
    EXPECT_EQ(settingsFile(u"Kestrel21.INI"_s), folder + u"/Kestrel21.INI"_s);

    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", tempPath(u"home"_s).toUtf8());
    // An empty variable counts as unset, so the folder falls back to .config under HOME.
    qputenv("XDG_CONFIG_HOME", "");
    QDir().mkpath(tempPath(u"home"_s));
    EXPECT_EQ(settingsFolder(), tempPath(u"home/.config/Kestrel"_s));
    // HOME belongs to the whole process, so it is put back for the tests that follow.
    qputenv("HOME", home);
}

TEST_F(IniFileTest, AFileThatCannotBeSavedIsNamedWithTheCause)
{
    // A plain file stands where the first path needs a folder, so that folder cannot be made.
    writeFile(tempPath(u"blocker"_s), "not a folder");
    const struct
    {
        QString path;
        QString message;
    } cases[] = {
        {tempPath(u"blocker/test.ini"_s),
         u"Не удается создать папку \"%1\": часть пути не является папкой"_s.arg(tempPath(u"blocker"_s))},
        {tempPath(u"folder.ini"_s), u"Не удается сохранить файл \"%1\": на месте файла находится папка"_s.arg(
                                        tempPath(u"folder.ini"_s))},
    };
    std::vector<IniFile> files;
    // Both objects are made while neither ini file exists, which is no error for reading; the
    // failure has to come from save(). Reading folder.ini after it had become a folder would test
    // something else.
    for (const auto& c : cases) {
        files.emplace_back(c.path);
        files.back().writeString(u"S"_s, u"k"_s, u"v"_s);
    }
    QDir().mkpath(tempPath(u"folder.ini"_s)); // taken by a folder after reading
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
    EXPECT_EQ(fileErrorCause(ENOSPC, QString()), u"на диске нет свободного места"_s);
    EXPECT_EQ(fileErrorCause(EACCES, QString()), u"нет прав доступа"_s);
    EXPECT_EQ(fileErrorCause(EROFS, QString()), u"носитель доступен только для чтения"_s);
    // With no error number there is nothing to translate, and the English "Unknown error" must not
    // reach the user.
    EXPECT_EQ(fileErrorCause(0, u"Unknown error"_s), u"причина неизвестна"_s);
}

// A full disk needs a small memory disk of its own: the test runs itself again in a mount
// namespace with one mounted (skipped where the system allows no such namespace).
TEST_F(IniFileTest, AFullDiskFailsTheSaveNamingTheCauseAndKeepsTheOldFile)
{
    // Unset in the outer run, which prepares the disk and starts the program again; set in the
    // inner one, where it holds the mount point.
    const QString disk = qEnvironmentVariable("KESTREL_TEST_FULL_DISK");
    if (disk.isEmpty()) {
        const QString mountPoint = tempPath(u"disk"_s);
        QDir().mkpath(mountPoint);
        QProcess probe;
        // Tries a namespace with a harmless command first. A system that refuses it skips the
        // test, while any later failure of the inner run counts as a real one.
        probe.start(u"unshare"_s, {u"-rm"_s, u"true"_s});
        if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            GTEST_SKIP() << "no mount namespace for a memory disk";
        QProcess inner;
        // Joins both output streams, so that a failure can show all the inner run printed.
        inner.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"KESTREL_TEST_FULL_DISK"_s, mountPoint);
        inner.setProcessEnvironment(env);
        // The program's path is passed as the shell's $0 and the mount point through the
        // environment, both in quotes, so blanks in them do no harm. The filter spells out this
        // test's name and has to change together with it. The mount lives in the new namespace and
        // disappears with it.
        inner.start(u"unshare"_s,
                    {u"-rm"_s, u"sh"_s, u"-c"_s,
                     u"mount -t tmpfs -o size=64k none \"$KESTREL_TEST_FULL_DISK\" && exec \"$0\" "
                     "--gtest_filter=IniFileTest.AFullDiskFailsTheSaveNamingTheCauseAndKeepsTheOldFile"_s,
                     QCoreApplication::applicationFilePath()});
        ASSERT_TRUE(inner.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(inner.readAll());
        EXPECT_EQ(inner.exitCode(), 0) << output.toStdString();
        // An exit code of 0 is not enough: a run that skipped the test, or whose filter matched
        // none, can end with it too.
        EXPECT_TRUE(output.contains(u"[  PASSED  ] 1 test"_s)) << output.toStdString();
        return;
    }
    const QString path = disk + u"/Kestrel21.INI"_s;
    writeFile(path, "[Properties]\nrub1_Text=old\n");
    {
        QFile filler(disk + u"/filler"_s);
        // Unbuffered, so that write() itself reports when the disk is full; a buffer would accept
        // blocks that no longer fit.
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        // Ends at the first short or failed write, when no room for a whole block is left.
        while (filler.write(block) == block.size()) {
        }
    }
    IniFile ini(path);
    // 8000 letters need more than one block of 4096 bytes, so they cannot fit into what the old
    // file already occupies.
    ini.writeString(u"Properties"_s, u"rub1_Text"_s, QString(8000, u'n'));
    try {
        ini.save();
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.message(),
                  u"Не удается сохранить файл \"%1\": на диске нет свободного места"_s.arg(path));
    }
    // The new text must not be written over the old file directly, since the failed save would
    // then have destroyed it.
    EXPECT_EQ(readFile(path), QByteArray("[Properties]\nrub1_Text=old\n"));
}

// Settings are written after every change of a window: a disk that fills at any byte of the file
// keeps the old settings whole and says so.
TEST_F(IniFileTest, AWriteThatFailsPartWayKeepsTheOldFileAndNamesTheCause)
{
    const QString path = tempPath(u"Kestrel21.INI"_s);
    writeFile(path, "[Properties]\nrub1_Text=old\n");
    IniFile ini(path);
    // A Cyrillic letter takes two bytes in UTF-8, so the file would have 624 bytes: 23 up to the
    // value, 600 of value and a line break. The limits below are all smaller, and 100 and 600 fall
    // in the middle of a letter.
    ini.writeString(u"Properties"_s, u"rub1_Text"_s, QString(300, u'н'));
    // An exhausted quota gets the same words as a full disk, since the user can do the same about
    // it.
    const struct
    {
        int error;
        const char* cause;
    } causes[] = {{ENOSPC, "на диске нет свободного места"},
                  {EDQUOT, "на диске нет свободного места"},
                  {EIO, "ошибка ввода-вывода"}};
    for (const qint64 limit : {0, 1, 100, 600})
        for (const auto& c : causes) {
            // The same object is saved again after a failure, twelve times in all, so a failed
            // save must leave it usable.
            SCOPED_TRACE(limit);
            EXPECT_EQ(test::failedWrite(
                          path, limit, [&] { ini.save(); }, c.error),
                      u"Не удается сохранить файл \"%1\": %2"_s.arg(path, QString::fromUtf8(c.cause)));
        }
    // The folder holds only the settings file: a failed save must also clear away any temporary
    // file it began.
    EXPECT_EQ(QDir(tempPath({})).entryList(QDir::Files), QStringList{u"Kestrel21.INI"_s});
}

} // namespace
