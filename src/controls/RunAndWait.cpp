#include "controls/RunAndWait.h"

#include "controls/Prompter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

ConvertError badFormat(const QString& format)
{
    return ConvertError(u"Формат '%1' неверен или не подходит для аргумента"_s.arg(format));
}

struct Directive
{
    int index = -1; // explicit argument index ("%0:s"), -1 for the next one
    bool left = false;
    int width = -1;
    int precision = -1;
    QChar type;
};

int readNumber(const QString& format, qsizetype& at)
{
    int n = -1;
    while (at < format.size() && format.at(at) >= QLatin1Char('0') && format.at(at) <= QLatin1Char('9')) {
        n = (n < 0 ? 0 : n) * 10 + (format.at(at).unicode() - '0');
        if (n > 100000)
            throw badFormat(format);
        ++at;
    }
    return n;
}

// Reads "[index:][-][width][.precision]type" starting right after a '%'.
Directive readDirective(const QString& format, qsizetype& at)
{
    Directive d;
    const qsizetype start = at;
    const int n = readNumber(format, at);
    if (n >= 0 && at < format.size() && format.at(at) == QLatin1Char(':')) {
        d.index = n;
        ++at;
    } else {
        at = start; // the digits, if any, are the width
    }
    if (at < format.size() && format.at(at) == QLatin1Char('-')) {
        d.left = true;
        ++at;
    }
    d.width = readNumber(format, at);
    if (at < format.size() && format.at(at) == QLatin1Char('.')) {
        ++at;
        d.precision = std::max(0, readNumber(format, at));
    }
    if (at >= format.size())
        throw badFormat(format);
    d.type = format.at(at++).toLower();
    return d;
}

QString applyDirective(const Directive& d, const QString& argument)
{
    QString text = d.precision >= 0 ? argument.left(d.precision) : argument;
    if (d.width > text.size())
        text = d.left ? text.leftJustified(d.width) : text.rightJustified(d.width);
    return text;
}

} // namespace

QString formatText(const QString& format, const QString& argument)
{
    QString out;
    qsizetype at = 0;
    int next = 0; // the argument a directive without index takes
    while (at < format.size()) {
        const QChar ch = format.at(at++);
        if (ch != QLatin1Char('%')) {
            out += ch;
            continue;
        }
        if (at < format.size() && format.at(at) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++at;
            continue;
        }
        const Directive d = readDirective(format, at);
        const int index = d.index >= 0 ? d.index : next;
        if (index != 0 || d.type != QLatin1Char('s'))
            throw badFormat(format);
        next = index + 1;
        out += applyDirective(d, argument);
    }
    return out;
}

QStringList splitArguments(const QString& parameters)
{
    QStringList args;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (const QChar ch : parameters) {
        if (ch == QLatin1Char('"')) {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && ch.isSpace()) {
            if (inArgument)
                args << current;
            current.clear();
            inArgument = false;
        } else {
            current += ch;
            inArgument = true;
        }
    }
    if (inArgument)
        args << current;
    return args;
}

QStringList archiveArguments(const QString& parameters, const QString& folder)
{
    formatText(parameters, folder); // a directive that does not fit is an error of the whole line
    QStringList args = splitArguments(parameters);
    for (QString& arg : args)
        arg = formatText(arg, folder);
    return args;
}

std::optional<int> RunAndWait(const QString& program, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    QEventLoop loop;
    QObject::connect(process.get(), &QProcess::finished, &loop, &QEventLoop::quit);
    // What it prints goes where the program's own output goes, and a question it asks on its input
    // meets the end of the input rather than waiting for an answer that cannot come.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(program, arguments);
    if (!process->waitForStarted(-1))
        throw StartError(process->errorString());
    process->closeWriteChannel();
    if (process->state() != QProcess::NotRunning)
        loop.exec();
    if (process->state() != QProcess::NotRunning) {
        // The application is quitting: leave the program to finish its work instead of killing it
        // (destroying a running QProcess would). Kept reachable so leak checkers stay quiet.
        static auto* abandoned = new std::vector<QProcess*>;
        process->disconnect();
        abandoned->push_back(process.release());
        return std::nullopt;
    }
    if (process->exitStatus() == QProcess::CrashExit)
        throw Error(process->errorString());
    return process->exitCode();
}

void runArchive(const QString& program, const QString& parameters, const QString& folder, QWidget* parent)
{
    const QStringList args = archiveArguments(parameters, folder);
    std::optional<int> exitCode;
    try {
        exitCode = RunAndWait(program, args);
    } catch (const StartError&) {
        Prompter::instance().inform(parent, u"Ошибка запуска файла"_s, Prompter::Critical);
        return;
    }
    if (exitCode)
        Prompter::instance().inform(parent,
                                    u"Архивация выполнена. Код завершения = "_s + QString::number(*exitCode),
                                    Prompter::Information);
}

} // namespace kestrel
