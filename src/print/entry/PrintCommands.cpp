/*
 * Loads the print module on demand and hands out the command object that its entry point returns,
 * keeping the pointer so later calls go straight to it. A separate guard runs in front of a
 * command: it turns a blank amount and an InvalidOperationError into messages.
 */
#include "print/entry/PrintCommands.h"

#include "controls/Prompter.h"
#include "data/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

using namespace Qt::StringLiterals;

namespace kestrel::print {

PrintCommands& printCommands()
{
    static PrintCommands* commands = nullptr;
    if (commands)
        return *commands;
    // Only the program's own folder is searched: a module is code, and no other folder is trusted.
    static QLibrary module;
    module.setFileName(QDir(QCoreApplication::applicationDirPath()).filePath(u"modules/libkestrel_print"_s));
    if (!module.load())
        throw Error(u"Не удается загрузить модуль печати: %1"_s.arg(module.errorString()));
    using Entry = PrintCommands* (*)();
    const auto entry = reinterpret_cast<Entry>(module.resolve(PrintEntryPoint));
    if (!entry)
        throw Error(u"Модуль печати %1 поврежден: нет точки входа"_s.arg(module.fileName()));
    // Set only once load and lookup have both succeeded, so a call that threw starts over the next
    // time.
    commands = entry();
    return *commands;
}

bool checkedPrintCommand(bool amountIsBlank, const std::function<QString()>& idList,
                         const std::function<void(const QString&)>& command, QWidget* parent)
{
    if (amountIsBlank) {
        Prompter::instance().inform(parent, u"Сумма не задана !"_s, Prompter::Critical);
        return false;
    }
    try {
        // idList() is not called for a blank amount, so a refused order is not stored either.
        command(idList());
    } catch (const InvalidOperationError&) {
        Prompter::instance().inform(parent, u"Сумма слишком велика"_s, Prompter::Critical);
        return false;
    }
    return true;
}

} // namespace kestrel::print
