// One bookkeeper of the concurrency test, as a process of its own: posts new orders through the
// order editor (every other one numbered by "Новый номер") and, between reading and posting, edits
// a shared enterprise row by raising its counter. Each stored order, renumbering, conflict and busy
// database is written to stdout, one line each, for the test to check against the database.
//
// concurrency_client FOLDER CLIENT ORDERS PAYER ENTERPRISE...

#include "FakeSettings.h"
#include "data/Engine.h"
#include "data/Questions.h"
#include "editor/core/OrderEditor.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace kestrel;

namespace {

QTextStream out(stdout);

class Counting : public Questions
{
public:
    Answer ask(const QString& text, Answers, Answer) override
    {
        // Only a refused post of the order would ask, and new orders are never refused so.
        out << "question " << text.left(40) << "\n";
        return No;
    }
    void inform(const QString&) override { out << "renumbered\n"; }
    void showError(const std::exception& e) override { out << "error " << e.what() << "\n"; }
};

// Runs a write again while the database is busy with another client: what a user does on the
// message that says so. Any other failure ends the client.
template <typename Write> void patiently(Write write)
{
    for (int attempt = 0;; ++attempt) {
        try {
            write();
            return;
        } catch (const ConflictError&) {
            throw;
        } catch (const DatabaseError& e) {
            if (attempt == 50 || !e.message().contains(u"занята"_s))
                throw;
            out << "busy\n";
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        std::fputs("usage: concurrency_client FOLDER CLIENT ORDERS PAYER ENTERPRISE...\n", stderr);
        return 2;
    }
    const int client = args[2].toInt();
    const int orders = args[3].toInt();
    const int payer = args[4].toInt();
    QList<int> shared;
    for (const QString& id : args.mid(5))
        shared << id.toInt();
    try {
        data::Database db;
        db.setPath(args[1]);
        db.open();
        test::FakeSettings settings;
        Counting questions;
        OrderEditor editor(settings, questions);
        editor.open();
        editor.show();
        data::Table enterprise(u"Enterprise.DB"_s);
        enterprise.open();
        for (int i = 0; i < orders; ++i) {
            editor.field("Src").setValue(payer);
            editor.field("Total").setValue(double(client * 1000 + i) + 0.5);
            if (i % 2 == 1)
                editor.newNo();
            const int row = shared[i % shared.size()];
            bool edited = false;
            while (!edited) {
                if (!enterprise.findKey(row))
                    throw Error(u"общая запись справочника пропала"_s);
                enterprise.edit();
                data::Field& counter = enterprise.fieldByName(u"Code"_s);
                counter.setValue(QString::number(counter.asString().toInt() + 1));
                // The order is stored between reading the row and posting it, so that the other
                // clients get their turn in between.
                if (editor.Plat.inEditState()) {
                    patiently([&] { editor.post(); });
                    out << "order " << editor.field("ID").asInteger() << " " << editor.field("No").asInteger()
                        << "\n";
                }
                try {
                    patiently([&] { enterprise.post(); });
                    edited = true;
                    out << "edited " << row << "\n";
                } catch (const ConflictError&) {
                    enterprise.cancel();
                    out << "conflict " << row << "\n";
                }
            }
            editor.newOrder();
        }
        // The last new order is left unstored, as a user closing without saving would.
        out.flush();
        return 0;
    } catch (const std::exception& e) {
        out.flush();
        std::fprintf(stderr, "client %d: %s\n", client, e.what());
        return 1;
    }
}
