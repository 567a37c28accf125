/*
 * Checks where the program's mail, home page and read-me links lead, and the about box that shows
 * them. The addresses come from web.ini in the program folder, with built-in ones for what the
 * file lacks. The fixture points the program folder at a temporary one and replaces the URL opener
 * with a recorder, so a test triggers a link and then compares the recorded URLs without starting
 * a browser or mail program.
 */
#include "app/WebLinks.h"

#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "app/AboutBox.h"
#include "app/ProgramFolder.h"

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace kestrel;

namespace {

class WebLinksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        test::setProgramFolder(m_dir.path());
        test::setUrlOpener([this](const QUrl& url) { opened << url; });
    }
    void TearDown() override
    {
        // The opener captures this fixture, so it must be removed before the fixture is destroyed.
        test::setUrlOpener({});
        test::setProgramFolder(QString());
    }

    void writeWebIni(const QByteArray& text) { test::writeFile(m_dir.filePath(u"web.ini"_s), text); }

    QTemporaryDir m_dir;
    QList<QUrl> opened;
};

TEST_F(WebLinksTest, ContactsFromWebIniOrBuiltIn)
{
    // Each key falls back by itself: a file with only homepage keeps the built-in mail address. A
    // key outside the main section does not count, and section and key names ignore letter case.
    const struct
    {
        const char* ini; // nullptr: no file
        QString mail;
        QString homepage;
    } cases[] = {
        {nullptr, SupportMailAddr.toString(), HomePageAddr.toString()},
        {"[other]\r\nmail=x@y.ru\r\n", SupportMailAddr.toString(), HomePageAddr.toString()},
        {"[main]\r\nhomepage=http://orders.example.net/\r\n", SupportMailAddr.toString(),
         u"http://orders.example.net/"_s},
        {"[MAIN]\r\nMail=buh@firma.example.ru\r\nHomePage=http://firma.example.ru\r\n",
         u"buh@firma.example.ru"_s, u"http://firma.example.ru"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "no file");
        // Removes the file of the previous case, so that the nullptr case really runs without one.
        QFile::remove(m_dir.filePath(u"web.ini"_s));
        if (c.ini)
            writeWebIni(c.ini);
        EXPECT_EQ(MailAddr(), c.mail);
        EXPECT_EQ(Homepage(), c.homepage);
    }
}

TEST_F(WebLinksTest, MailLinkAndReadMeOpenThroughDesktop)
{
    // There is no web.ini yet, so this opens the built-in address. The second call finds the file
    // written in between, which shows that the address is read at each call and not kept.
    openMailLink();
    writeWebIni("[main]\r\nmail=buh@firma.example.ru\r\n");
    openMailLink();
    openReadMe();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0], QUrl(u"mailto:"_s + SupportMailAddr.toString()));
    EXPECT_EQ(opened[1], QUrl(u"mailto:buh@firma.example.ru"_s));
    // No Readme.txt was written here; the path beside the program is still what gets opened when
    // neither place has the file.
    EXPECT_EQ(opened[2], QUrl::fromLocalFile(m_dir.filePath(u"Readme.txt"_s)));
}

TEST_F(WebLinksTest, InstalledReadMeIsOpenedFromThePackagesDocuments)
{
    // <prefix>/lib/kestrel is the program folder; the package keeps its documents in share/doc.
    const QString prefix = m_dir.filePath(u"usr"_s);
    ASSERT_TRUE(QDir().mkpath(prefix + u"/lib/kestrel"_s));
    ASSERT_TRUE(QDir().mkpath(prefix + u"/share/doc/kestrel"_s));
    const QString installed = prefix + u"/share/doc/kestrel/Readme.txt"_s;
    // The file has to exist, because its presence decides which of the two places is opened.
    test::writeFile(installed, "Kestrel");
    test::setProgramFolder(prefix + u"/lib/kestrel"_s);

    openReadMe();
    // A read-me beside the program, as in a build folder, comes first.
    test::writeFile(prefix + u"/lib/kestrel/Readme.txt"_s, "Kestrel");
    openReadMe();

    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(installed));
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(prefix + u"/lib/kestrel/Readme.txt"_s));
}

TEST(ReadMe, TheProgramFolderShipsTheRussianReadMe)
{
    const QByteArray text = kestrel::test::readFile(QStringLiteral(KESTREL_BIN_DIR "/Readme.txt"));
    ASSERT_FALSE(text.isEmpty()) << "Help opens a file that is not there";
    const QString readMe = QString::fromUtf8(text);
    EXPECT_TRUE(readMe.contains(u"kestrel-cli init"_s));
    EXPECT_TRUE(readMe.contains(u"Kestrel21.INI"_s));
}

TEST_F(WebLinksTest, AboutBoxShowsHomepageOfWebIniAtEachOpening)
{
    {
        TAboutBox box;
        EXPECT_EQ(box.size(), QSize(413, 241));
        EXPECT_EQ(box.windowTitle(), u"О программе"_s);
        EXPECT_EQ(box.findChild<QLabel*>(u"VersionLabel"_s)->text(),
                  u"версия "_s + QStringLiteral(KESTREL_VERSION));
        EXPECT_EQ(box.RxSpeedButton1->text(), HomePageAddr.toString());
    }
    // Written after the first box was closed. The second box must show the new address, so the
    // file is read when a box is made.
    writeWebIni("[main]\r\nhomepage=http://firma.example.ru/\r\n");
    TAboutBox box;
    EXPECT_EQ(box.RxSpeedButton1->text(), u"http://firma.example.ru/"_s);

    QTest::mouseClick(box.RxSpeedButton1, Qt::LeftButton);
    // Label2 leads to the built-in home page even when web.ini names another one for the button.
    QTest::mouseClick(box.Label2, Qt::LeftButton);
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(u"http://firma.example.ru/"_s), QUrl(HomePageAddr.toString())}));
}

TEST_F(WebLinksTest, AboutBoxHoverLookAndCredits)
{
    TAboutBox box;
    box.show();
    // Colour, bold and underline of the link button, read afresh at each call so the same check
    // serves before, during and after hovering.
    const auto look = [&] {
        const QFont f = box.RxSpeedButton1->font();
        return std::make_tuple(box.RxSpeedButton1->palette().color(QPalette::ButtonText), f.bold(),
                               f.underline());
    };
    EXPECT_EQ(look(), std::make_tuple(QColor(0, 0, 128), true, false));
    // Enter and leave are sent straight to the button, so the result does not depend on where the
    // real pointer stands.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(box.RxSpeedButton1, &enter);
    EXPECT_EQ(look(), std::make_tuple(QColor(Qt::blue), true, true));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(box.RxSpeedButton1, &leave);
    EXPECT_EQ(look(), std::make_tuple(QColor(0, 0, 128), true, false));

    EXPECT_FALSE(box.creditsScrolling());
    QTest::mouseDClick(box.ProgramIcon, Qt::LeftButton);
    EXPECT_TRUE(box.creditsScrolling());
    EXPECT_FALSE(box.ProgramIcon->isVisible()); // the scrolling lines take the panel's place

    // OK also stops the running credits, besides closing the box as accepted.
    QTest::mouseClick(box.OKButton, Qt::LeftButton);
    EXPECT_FALSE(box.creditsScrolling());
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST_F(WebLinksTest, AboutCommandRunsBoxModally)
{
    test::ScriptedPrompter prompter;
    QString shown;
    // Takes the place of the modal loop: it notes the title and returns at once, so showAbout
    // comes back without a user.
    prompter.onExec = [&](QDialog& dialog) {
        shown = dialog.windowTitle();
        return int(QDialog::Accepted);
    };
    TAboutBox::showAbout(nullptr);
    EXPECT_EQ(shown, u"О программе"_s);
}

} // namespace
