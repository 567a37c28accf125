/*
 * Writes amounts of money in words, or through a template. The arguments are first sorted into
 * amounts and an optional template; then the word tables and stored settings are loaded, and each
 * amount is parsed and spelled. Lines are collected and printed only after the last amount has
 * succeeded. Errors thrown on the way end in one handler, which gives exit code 1.
 */
#include "cli/SpellCommand.h"

#include "cli/CliCommands.h"
#include "data/Currency.h"
#include "data/Dirs.h"
#include "data/Error.h"
#include "words/Dig2Str.h"
#include "words/NumbSpellLoading.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace kestrel::cli {

namespace {

const char SpellUsage[] = "usage: kestrel-cli spell AMOUNT... [--template T]\n";

struct SpellRequest
{
    QStringList amounts;
    // Unset means plain words. An empty template, as "--template=" gives, is still a template.
    std::optional<QString> tmpl;
};

// nullopt (after telling why) on a usage error.
std::optional<SpellRequest> parseArguments(const QStringList& args, QTextStream& err)
{
    SpellRequest request;
    const QString option = u"--template"_s;
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // After "--" every argument is an amount, even one that reads like the option.
        if (optionsEnded) {
            request.amounts << a;
        } else if (a == u"--") {
            optionsEnded = true;
        } else if (a == option) {
            if (i + 1 >= args.size()) {
                err << "--template needs a value\n" << SpellUsage;
                return std::nullopt;
            }
            request.tmpl = args.at(++i);
        } else if (a.startsWith(option + u'=')) {
            // The 1 skips the equals sign. If the option is repeated, the last value stays.
            request.tmpl = a.mid(option.size() + 1);
        } else {
            // Anything else is an amount, which lets "-5" through without a "--" before it.
            request.amounts << a;
        }
    }
    if (request.amounts.isEmpty()) {
        err << SpellUsage;
        return std::nullopt;
    }
    return request;
}

QString spell(const QString& text, const std::optional<QString>& tmpl)
{
    // Straight from the decimal text: "1234.56", "1234,56", "-5"; the reasons for refusing a text
    // ("1 234,56", "1,234", five decimals, too large) are Currency::parse's own.
    const Currency amount = Currency::parse(text);
    // With a template a negative amount is passed on; the refusal below concerns plain words only.
    // So "-5" fails without --template but reaches CurToStr with it.
    if (tmpl)
        return CurToStr(*tmpl, amount);
    if (amount.isNegative())
        throw Error(u"'%1': a negative amount cannot be written in words"_s.arg(text));
    return CurToString(amount);
}

} // namespace

int spellCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const std::optional<SpellRequest> request = parseArguments(args, err);
    // parseArguments has already written the reason.
    if (!request)
        return 2;

    try {
        NumbSpellLoading::fromFile(ProgramFile(u"Numb.ini"_s));
        storedSettings(err);
        // All or nothing: a script never gets lines that do not match its amounts.
        QStringList lines;
        for (const QString& amount : request->amounts)
            lines << spell(amount, request->tmpl);
        for (const QString& line : lines)
            out << line << "\n";
        return 0;
    } catch (const Error& e) {
        err << "kestrel-cli: " << e.message() << "\n";
        return 1;
    }
}

} // namespace kestrel::cli
