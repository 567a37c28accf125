#include "app/WebLinks.h"

#include "app/ProgramFolder.h"
#include "data/IniFile.h"
#include "data/TextFile.h"

#include <QDesktopServices>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

std::function<void(const QUrl&)> g_opener;

// A contact link of "web.ini"; the built-in one when the file, the section or the key is missing
// or the file cannot be read.
QString webLink(const QString& key, QStringView builtIn)
{
    try {
        const IniFile ini(programFile(u"web.ini"_s));
        return ini.readString(u"main"_s, key, builtIn.toString());
    } catch (const FileError&) {
        return builtIn.toString();
    }
}

} // namespace

QString MailAddr()
{
    return webLink(u"mail"_s, SupportMailAddr);
}

QString Homepage()
{
    return webLink(u"homepage"_s, HomePageAddr);
}

void openUrl(const QUrl& url)
{
    if (g_opener)
        g_opener(url);
    else
        QDesktopServices::openUrl(url);
}

void openMailLink()
{
    openUrl(QUrl(u"mailto:"_s + MailAddr()));
}

void openReadMe()
{
    openUrl(QUrl::fromLocalFile(programDocument(u"Readme.txt"_s)));
}

void test::setUrlOpener(std::function<void(const QUrl&)> opener)
{
    g_opener = std::move(opener);
}

} // namespace kestrel
