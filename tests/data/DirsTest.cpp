// The program-folder files: read from the user's folder first, written there when the program
// folder cannot take them.

#include "data/Dirs.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace Qt::StringLiterals;

namespace {

class DirsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_dir.filePath(u"data"_s).toUtf8());
        m_program = m_dir.filePath(u"lib/kestrel"_s);
        m_user = m_dir.filePath(u"data/Kestrel"_s);
        QDir().mkpath(m_program + u"/Forms"_s);
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", m_saved); }

    QString beside(const QString& name) const { return m_program + u'/' + name; }
    QString own(const QString& name) const { return m_user + u'/' + name; }

    QTemporaryDir m_dir;
    QByteArray m_saved;
    QString m_program, m_user;
};

TEST_F(DirsTest, TheUsersCopyIsReadFirst)
{
    EXPECT_EQ(UserDir(), m_user + u'/');
    test::writeFile(beside(u"Numb.ini"_s), "[x]");
    test::writeFile(beside(u"Forms/Plat.frf"_s), "program's");
    test::writeFile(own(u"Forms/Plat.frf"_s), "designed");
    EXPECT_EQ(ProgramFileIn(m_program, u"Numb.ini"_s), beside(u"Numb.ini"_s));
    EXPECT_EQ(ProgramFileIn(m_program + u'/', u"Forms\\Plat.frf"_s), own(u"Forms/Plat.frf"_s));
    // A name found nowhere names the file beside the program, where its absence is reported.
    EXPECT_EQ(ProgramFileIn(m_program, u"web.ini"_s), beside(u"web.ini"_s));
}

TEST_F(DirsTest, WritesGoWhereTheyCanBeKept)
{
    // A writable program folder (a build) keeps its files.
    test::writeFile(beside(u"Forms/Plat.frf"_s), "program's");
    EXPECT_EQ(WritableProgramFileIn(m_program, u"Forms/Plat.frf"_s), beside(u"Forms/Plat.frf"_s));
    EXPECT_EQ(WritableProgramFileIn(m_program, u"event.log.txt"_s), beside(u"event.log.txt"_s));
    EXPECT_FALSE(QFileInfo::exists(m_user));

    // An installed one does not: the user's folder takes them, made on the way.
    {
        test::Unwritable forms(m_program + u"/Forms"_s);
        test::Unwritable folder(m_program);
        if (!forms.ok() || !folder.ok())
            GTEST_SKIP() << "cannot make a folder unwritable here";
        EXPECT_EQ(WritableProgramFileIn(m_program, u"Forms/Plat.frf"_s), own(u"Forms/Plat.frf"_s));
        EXPECT_TRUE(QFileInfo(m_user + u"/Forms"_s).isDir());
        EXPECT_EQ(WritableProgramFileIn(m_program, u"plugins/new.vbs"_s), own(u"plugins/new.vbs"_s));
        EXPECT_EQ(WritableProgramFileIn(m_program, u"event.log.txt"_s), own(u"event.log.txt"_s));
    }

    // Once the user has a copy, it takes the writes, so that it never hides a newer file beside.
    test::writeFile(own(u"Forms/Plat.frf"_s), "designed");
    EXPECT_EQ(WritableProgramFileIn(m_program, u"Forms/Plat.frf"_s), own(u"Forms/Plat.frf"_s));
}

TEST_F(DirsTest, TheUsersFolderDefaultsToTheHomesDataFolder)
{
    for (const QByteArray& value : {QByteArray(), QByteArray("relative/path")}) {
        qputenv("XDG_DATA_HOME", value);
        EXPECT_EQ(UserDir(), QDir::homePath() + u"/.local/share/Kestrel/"_s) << value.constData();
    }
}

} // namespace
