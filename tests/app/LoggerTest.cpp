/*
 * Checks the event log against real files in a temporary folder: whether it writes at all, what a
 * line looks like, and how a failed write is reported. The presence of log.ini switches logging
 * on, and the answer is kept until log_reset, which the tests call to imitate a new start of the
 * program. A test must therefore create the switch file before its first logging call. The time
 * stamp is tested apart from the files, with the moment and the locale passed in.
 */
#include "app/Logger.h"

#include "TestSupport.h"
#include "app/ProgramFolder.h"
#include "data/TextFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace kestrel;

namespace {

class LoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        test::log_useFolder(m_dir.path());
    }
    void TearDown() override { test::log_useFolder(QString()); }

    QString file(const QString& name) const { return m_dir.filePath(name); }
    // An empty file will do, since its presence is the switch.
    void switchOn() { test::writeFile(file(u"log.ini"_s), {}); }

    QTemporaryDir m_dir;
};

TEST_F(LoggerTest, WithoutSwitchFileNothingIsWritten)
{
    log_debug(u"Splash Create"_s);
    log_add(u"line"_s);
    EXPECT_FALSE(log_enabled());
    EXPECT_FALSE(QFile::exists(file(u"event.log.txt"_s)));
}

TEST_F(LoggerTest, EmptySwitchFileAppendsStampedLinesAcrossRuns)
{
    switchOn();
    EXPECT_EQ(log_fileName(), file(u"event.log.txt"_s));
    log_debug(u"Splash Create"_s);
    log_reset(); // a later run
    log_add(u"second"_s);

    const QString text = QString::fromLatin1(test::readFile(log_fileName()));
    // Anchored at both ends, so the pattern covers the whole file: the first run's line must
    // survive the second run, and nothing else may be written. Only log_debug adds the [debug]
    // tag; the stamp is left open because it depends on the clock.
    static const QRegularExpression expected(
        QStringLiteral(R"(^\[[^\[\]]+\]\[debug\]Splash Create\r\n\[[^\[\]]+\]second\r\n$)"));
    EXPECT_TRUE(expected.match(text).hasMatch()) << text.toStdString();
}

TEST_F(LoggerTest, SwitchIsLookedForOncePerRun)
{
    // This question already settles the answer for the run, so the switch file created next has no
    // effect until log_reset.
    EXPECT_FALSE(log_enabled());
    switchOn();
    log_debug(u"too late"_s);
    EXPECT_FALSE(QFile::exists(log_fileName()));

    log_reset();
    EXPECT_TRUE(log_enabled());
    // The reverse case: a run that began with logging on goes on writing after the switch file is
    // gone.
    QFile::remove(file(u"log.ini"_s));
    log_debug(u"still on"_s);
    EXPECT_TRUE(test::readFile(log_fileName()).endsWith("[debug]still on\r\n"));
}

TEST_F(LoggerTest, TextIsWrittenInUtf8)
{
    switchOn();
    log_debug(u"Платежка"_s);
    EXPECT_TRUE(
        test::readFile(log_fileName()).endsWith(QByteArray("[debug]") + u"Платежка"_s.toUtf8() + "\r\n"));
}

TEST_F(LoggerTest, FileErrorIsRaised)
{
    switchOn();
    // A folder with the log's name makes opening the file fail whatever rights the user has, which
    // a read-only file would not do for an administrator.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"event.log.txt"_s));
    try {
        log_debug(u"Splash Create"_s);
        FAIL() << "no error raised";
    } catch (const FileError& e) {
        EXPECT_TRUE(e.message().contains(log_fileName())) << e.what();
    }
}

// A time of exactly midnight is left out of the stamp, while one second later it is written in
// full as 00:00:01. The locale decides the rest: 22:05:07 becomes 10:05:07 PM in the American
// form, with a two-digit year.
TEST(LogTimeStamp, ShortDateLongTimeWithoutMidnight)
{
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QDate day(2001, 11, 27);
    EXPECT_EQ(log_timeStamp(QDateTime(day, QTime(10, 15, 30)), ru), u"27.11.2001 10:15:30"_s);
    EXPECT_EQ(log_timeStamp(QDateTime(day, QTime(0, 0, 0)), ru), u"27.11.2001"_s);
    EXPECT_EQ(log_timeStamp(QDateTime(day, QTime(0, 0, 1)), ru), u"27.11.2001 00:00:01"_s);
    EXPECT_EQ(log_timeStamp(QDateTime(day, QTime(22, 5, 7)), us), u"11/27/01 10:05:07 PM"_s);
}

} // namespace
