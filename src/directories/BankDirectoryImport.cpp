/*
 * Runs the load in a fixed order: pick a file, parse it whole, check that the database is
 * writable, load the banks inside one transaction, then report. A stop or an error leaves as an
 * exception before the commit, so the report is reached only after a completed load.
 */
#include "directories/BankDirectoryImport.h"

#include "controls/Prompter.h"
#include "data/Clock.h"
#include "data/Database.h"
#include "data/Statement.h"
#include "data/TextFile.h"
#include "exchange/BankDirectory.h"
#include "words/Counted.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace kestrel {

bool importBankDirectory(QWidget* parent)
{
    Prompter& ask = Prompter::instance();
    const QString file = ask.openFileName(parent, u"Загрузить справочник БИК"_s, QDir::homePath(),
                                          u"Справочник БИК (*.xml *.zip);;Все файлы (*)"_s);
    if (file.isEmpty())
        return false;
    // Parsing comes before any database work, so a file that cannot be read or parsed fails before
    // a transaction is opened.
    const exchange::BankDirectory dir =
        exchange::parseBankDirectory(readFileBytes(file, exchange::MaxDirectoryBytes), today());
    data::Database& db = data::Database::byName(QString::fromLatin1(data::Database::DefaultName));
    db.requireWritable();
    const int total = int(dir.banks.size());
    exchange::BankLoadReport report;
    {
        const auto progress = ask.progress(parent, u"Загрузка справочника БИК"_s, total);
        // Declared after the progress window and therefore destroyed first: on an exception the
        // transaction ends while the window is still up.
        data::Transaction tx(db.sql());
        report = exchange::loadBankDirectory(data::rawHandle(db.sql()), dir, [&](int done, int) {
            // Throwing is how a stop gets out of the loader: it skips the commit below.
            if (!progress->advance(done))
                throw Error(u"Загрузка справочника БИК прервана: список банков не изменен"_s);
        });
        tx.commit();
    }
    const NounForms banks{u"банк"_s, u"банка"_s, u"банков"_s};
    QString text = u"Справочник БИК загружен: %1.\nДобавлено: %2, изменено: %3, без изменений: %4, "
                   u"не работают: %5."_s.arg(counted(total, banks))
                       .arg(report.added)
                       .arg(report.changed)
                       .arg(report.unchanged)
                       .arg(report.closed.size());
    if (!report.closed.isEmpty()) {
        // A line may wrap to two: ten of them keep the box, its OK button too, on a 768-pixel screen.
        constexpr int Shown = 10;
        QStringList lines = report.closed.mid(0, Shown);
        // With 13 closed banks, ten are listed and this line counts the other 3.
        if (report.closed.size() > Shown)
            lines << u"… и еще %1"_s.arg(counted(report.closed.size() - Shown, banks));
        text += u"\n\nНе работают (в списке оставлены):\n"_s + lines.join(u'\n');
    }
    ask.inform(parent, text, Prompter::Information, u"Банки"_s);
    return true;
}

} // namespace kestrel
