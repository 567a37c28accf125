/*
 * Moves payment orders between the database and a bank's text file in both directions, talking to
 * the user through the prompter. The export turns an ID list into stored orders, checks each one
 * while collecting it, and touches the disk only after the user has accepted any warnings and
 * picked a file. The import reads the chosen file, hands its bytes to the importer and turns the
 * resulting report into one message. Both directions share the remembered folder, and their long
 * lists go through the same shortening.
 */
#include "list/BankExchange.h"

#include "controls/Prompter.h"
#include "data/Database.h"
#include "data/TextFile.h"
#include "exchange/OrderExchange.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

const QString Caption = u"Обмен с банком"_s;
const QString Filter = u"Файлы обмена с банком (*.txt);;Все файлы (*)"_s;
constexpr int ShownLines = 25;

// The first lines of a long report, and how many more there are.
QString shortened(const QStringList& lines)
{
    // With 30 lines this keeps the first 25 and adds a line saying that 5 more follow; a list of
    // 25 or fewer is shown whole.
    QStringList shown = lines.mid(0, ShownLines);
    if (lines.size() > ShownLines)
        shown << u"… и еще %1"_s.arg(lines.size() - ShownLines);
    return shown.join(u'\n');
}

// Shared by export and import and held only in memory, so each run of the program starts with an
// empty value, which stands for the home folder.
QString lastFolder;

} // namespace

bool exportOrdersToBank(QWidget* parent, const QString& idList)
{
    QList<int> ids;
    // Empty parts are dropped, so an empty `idList` gives no IDs at all and ends in the message
    // below instead of an order with ID 0.
    for (const QString& part : idList.split(u',', Qt::SkipEmptyParts))
        ids << part.toInt();
    Prompter& ask = Prompter::instance();
    if (ids.isEmpty()) {
        ask.inform(parent, u"Нет платежек для выгрузки в банк."_s, Prompter::Information, Caption);
        return false;
    }
    data::Database& db = data::Database::byName(QString::fromLatin1(data::Database::DefaultName));
    exchange::OrderExport exported(exchange::ExportOptions{});
    QStringList warnings;
    // An order is added even when its checks fail, so that answering Yes below exports the full
    // selection. One order may contribute several warnings.
    exchange::forEachOrder(db, ids, [&](const exchange::StoredOrder& o) {
        for (const auto& f : exchange::checkOrder(o.view()))
            warnings << u"№ %1: %2"_s.arg(o.text(u"No"_s), f.message);
        exported.add(o);
    });
    // Any answer other than Yes ends the export, and nothing has been written by then.
    if (!warnings.isEmpty() &&
        ask.ask(parent,
                u"В реквизитах есть ошибки:\n\n%1\n\nВыгрузить в банк все равно?"_s.arg(shortened(warnings)),
                QMessageBox::Yes | QMessageBox::No, Prompter::Warning, Caption,
                QMessageBox::No) != QMessageBox::Yes)
        return false;
    const QString start =
        QDir(lastFolder.isEmpty() ? QDir::homePath() : lastFolder).filePath(u"to_bank.txt"_s);
    const QString file = ask.saveFileName(parent, u"Выгрузить в банк"_s, start, Filter);
    if (file.isEmpty())
        return false;
    lastFolder = QFileInfo(file).absolutePath();
    exported.writeTo(file);
    // The path is substituted last, so a percent sign in a file name is not taken for a
    // placeholder.
    ask.inform(parent,
               u"Выгружено платежек: %1.\nФайл: %2 (кодировка Windows)"_s.arg(exported.count())
                   .arg(QDir::toNativeSeparators(file)),
               Prompter::Information, Caption);
    return true;
}

int importOrdersFromBank(QWidget* parent)
{
    Prompter& ask = Prompter::instance();
    const QString file = ask.openFileName(parent, u"Загрузить из банка"_s,
                                          lastFolder.isEmpty() ? QDir::homePath() : lastFolder, Filter);
    if (file.isEmpty())
        return 0;
    lastFolder = QFileInfo(file).absolutePath();
    const QByteArray bytes = readFileBytes(file, exchange::MaxFileBytes);
    data::Database& db = data::Database::byName(QString::fromLatin1(data::Database::DefaultName));
    exchange::ImportReport report;
    // Only a format error is reworded to name the file; other exceptions reach the caller
    // unchanged.
    try {
        report = exchange::importOrders(db, bytes);
    } catch (const exchange::FormatError& e) {
        throw Error(u"Файл \"%1\" не загружен: %2"_s.arg(QDir::toNativeSeparators(file), e.message()));
    }
    QString text = u"Загружено платежек: %1 из %2."_s.arg(report.imported).arg(report.lines.size());
    if (!report.lines.isEmpty())
        text += u"\n\n"_s + shortened(report.lines);
    if (!report.notes.isEmpty())
        text += u"\n\n"_s + shortened(report.notes);
    if (!report.warnings.isEmpty())
        text += u"\n\nВ реквизитах загруженных платежек есть ошибки:\n"_s + shortened(report.warnings);
    // Notes alone keep the information icon; a skipped order or a requisite warning changes it to
    // a warning.
    ask.inform(parent, text,
               report.skipped == 0 && report.warnings.isEmpty() ? Prompter::Information : Prompter::Warning,
               Caption);
    return report.imported;
}

} // namespace kestrel
