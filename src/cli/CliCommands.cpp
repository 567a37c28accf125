#include "cli/CliCommands.h"

#include "data/Database.h"
#include "data/Error.h"
#include "tools/Generator.h"
#include "data/Schema.h"

#if __has_include("cli/SpellCommand.h")
#include "cli/SpellCommand.h"
#define KESTREL_HAS_SPELL 1
#endif

#include <QElapsedTimer>
#include <QFileInfo>

namespace kestrel::cli {

namespace {

const char Usage[] = "usage:\n"
                     "  kestrel-cli init FOLDER\n"
                     "  kestrel-cli check FOLDER\n"
                     "  kestrel-cli generate FOLDER --orders N --enterprises N --banks N [--seed S]\n"
                     "  kestrel-cli spell AMOUNT... [--template T]\n";

bool readCount(const QString& text, qint64& value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok && value >= 0;
}

} // namespace

int initCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 1) {
        err << Usage;
        return 2;
    }
    data::Database::create(args[0]);
    out << "created " << data::Database::fileIn(args[0]) << "\n";
    return 0;
}

int checkCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 1) {
        err << Usage;
        return 2;
    }
    data::Database db(u"kestrel-cli-check"_qs);
    db.setPath(args[0]);
    db.open();
    const QStringList missing = data::missingSchemaItems(db.sql());
    if (missing.isEmpty()) {
        out << "ok: all " << data::schemaTables().size() << " tables, their fields and indexes are present\n";
        return 0;
    }
    err << "missing from " << args[0] << ":\n";
    for (const QString& m : missing)
        err << "  " << m << "\n";
    return 1;
}

int generateCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty()) {
        err << Usage;
        return 2;
    }
    data::GeneratorOptions o;
    for (int i = 1; i < args.size(); i += 2) {
        qint64 v = 0;
        if (i + 1 >= args.size() || !readCount(args[i + 1], v)) {
            err << "bad value for " << args[i] << "\n" << Usage;
            return 2;
        }
        if (args[i] == u"--orders"_qs)
            o.orders = int(v);
        else if (args[i] == u"--enterprises"_qs)
            o.enterprises = int(v);
        else if (args[i] == u"--banks"_qs)
            o.banks = int(v);
        else if (args[i] == u"--seed"_qs)
            o.seed = std::uint64_t(v);
        else {
            err << "unknown option " << args[i] << "\n" << Usage;
            return 2;
        }
    }
    QElapsedTimer t;
    t.start();
    data::generateDatabase(args[0], o);
    out << "generated " << o.orders << " orders, " << o.enterprises << " enterprises, " << o.banks
        << " banks in " << data::Database::fileIn(args[0]) << " (" << t.elapsed() << " ms)\n";
    return 0;
}

int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty()) {
        err << Usage;
        return 2;
    }
    const QString cmd = args[0];
    const QStringList rest = args.mid(1);
    try {
        if (cmd == u"init"_qs)
            return initCommand(rest, out, err);
        if (cmd == u"check"_qs)
            return checkCommand(rest, out, err);
        if (cmd == u"generate"_qs)
            return generateCommand(rest, out, err);
#ifdef KESTREL_HAS_SPELL
        if (cmd == u"spell"_qs)
            return spellCommand(rest, out, err);
#endif
    } catch (const Error& e) {
        err << "kestrel-cli: " << e.message() << "\n";
        return 1;
    }
    err << "unknown command " << cmd << "\n" << Usage;
    return 2;
}

} // namespace kestrel::cli
