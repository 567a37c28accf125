#pragma once
// Contact links and the documentation, opened through the desktop's handlers. "web.ini" in the
// program folder (section "main", keys "mail" and "homepage") may name other contacts than the
// built-in ones; it is read at every use.

#include <QString>
#include <QStringView>
#include <QUrl>
#include <functional>

namespace kestrel {

// The program's own contacts, used when "web.ini" names none.
inline constexpr QStringView SupportMailAddr = u"support@kestrel.example.org";
inline constexpr QStringView HomePageAddr = u"https://kestrel.example.org/";

QString MailAddr();
QString Homepage();

// Hands `url` to the desktop (browser, mail program, text viewer); a failure is not reported.
void openUrl(const QUrl& url);
// A new mail message to MailAddr().
void openMailLink();
// "Readme.txt" (of the program folder, or the installed package's documents) with its associated
// program.
void openReadMe();

namespace test {
// Receives what openUrl() would open instead of the desktop; an empty function restores it.
void setUrlOpener(std::function<void(const QUrl&)> opener);
} // namespace test

} // namespace kestrel
