/*
 * Reads payment codes from a file, lists the order fields each one gives and, with --store, saves
 * them as new orders. The work goes in two passes: every code is first parsed into a ReadCode and
 * printed, and only then is the database opened and each order put through one OrderEditor. A
 * refused code or an unknown recipient drops that order alone, and the two counts decide the exit
 * code. The editor's questions go to DeclinedQuestions, and its default payer is looked up by
 * setDefaultPayer.
 */
#include "cli/QrCommand.h"

#include "cli/CliCommands.h"
#include "data/Database.h"
#include "data/Error.h"
#include "data/Questions.h"
#include "data/Statement.h"
#include "editor/core/OrderEditor.h"
#include "exchange/OrderExchange.h"
#include "exchange/PaymentCode.h"
#include "exchange/Requisites.h"
#include "exchange/scan/InvoiceScan.h"
#include "settings/StoredSettings.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kestrel::cli {

namespace {

const char Usage[] = "usage:\n"
                     "  kestrel-cli from-qr FOLDER FILE [--store]\n";

// Exit codes.
constexpr int Unreadable = 1;     // no payment code could be read, or a code was refused
constexpr int NotInDirectory = 4; // with --store: a recipient is not in the directory

// Nobody to ask on the command line: every question is declined and said on stderr.
class DeclinedQuestions : public Questions
{
public:
    explicit DeclinedQuestions(QTextStream& err) : m_err(err) {}
    // The default answer passed in is ignored. Where No is not among the offered answers the
    // result is Cancel, even if the question does not offer that either.
    Answer ask(const QString& text, Answers answers, Answer) override
    {
        m_err << "kestrel-cli: " << text << " — нет\n";
        return answers.testFlag(No) ? No : Cancel;
    }
    void inform(const QString& text) override { m_err << "kestrel-cli: " << text << "\n"; }
    void showError(const std::exception& e) override { m_err << "kestrel-cli: " << e.what() << "\n"; }

private:
    QTextStream& m_err;
};

// Money and dates need their own branches: a date comes out as 05.03.2024, where QVariant's own
// conversion would give 2024-03-05.
QString shown(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toString();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(u"dd.MM.yyyy"_s);
    return v.toString();
}

// One accepted code. The listing takes the encoding from code; both the listing and the storing
// work from order.
struct ReadCode
{
    int page;
    exchange::PaymentCode code;
    exchange::CodeOrder order;
};

// The default payer of the settings as the payer box would find it by its short name.
void setDefaultPayer(OrderEditor& editor, const QString& shortName, QTextStream& err)
{
    // coalesce makes an empty IsSrc count as not a payer, and when several payers share the short
    // name the lowest ID wins. If there is none, the order's Src is left as it was.
    data::Statement st(
        data::rawHandle(data::Database::byName(editor.Plat.databaseName()).sql()),
        u"SELECT \"ID\" FROM \"Enterprise\" WHERE \"ShortName\" = ? AND coalesce(\"IsSrc\", 0) <> 0 "
        u"ORDER BY \"ID\" LIMIT 1"_s,
        u"Чтение таблицы Enterprise"_s);
    st.bind({shortName});
    if (!st.step()) {
        err << "kestrel-cli: плательщик по умолчанию «" << shortName << "» не найден среди плательщиков\n";
        return;
    }
    editor.field("Src").setValue(int(st.columnInt(0)));
    // The ID has already been taken from the row, so the read can be ended before fillSide goes on
    // with the editor.
    st.reset();
    editor.fillSide(true, true);
}

} // namespace

// Only a failure to parse a single code is caught here; an Error from reading the file, opening
// the database or posting goes to the caller.
int fromQrCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QStringList rest = args;
    // Removes the flag wherever it stands, so "--store FOLDER FILE" works like "FOLDER FILE
    // --store"; exactly two words must remain.
    const bool store = rest.removeAll(u"--store"_s) > 0;
    if (rest.size() != 2 || rest[0].startsWith(u'-') || rest[1].startsWith(u'-')) {
        err << Usage;
        return 2;
    }
    const QString file = rest[1];
    const QList<exchange::FoundCode> found = exchange::readCodesInFile(file);
    QList<ReadCode> codes;
    int refused = 0;
    for (const exchange::FoundCode& f : found) {
        // Other kinds of QR code are passed over without counting as refused. They stay in found,
        // which lets the message below say that only such codes were there.
        if (!exchange::looksLikePaymentCode(f.bytes))
            continue;
        try {
            exchange::PaymentCode code = exchange::parsePaymentCode(f.bytes);
            exchange::CodeOrder order = exchange::orderOfCode(code);
            // Reached only when both calls succeeded, so a refused code leaves no half-filled
            // entry. The code is moved away only after orderOfCode has used it.
            codes.append({f.page, std::move(code), std::move(order)});
        } catch (const Error& e) {
            err << "kestrel-cli: стр. " << f.page << ": " << e.message() << "\n";
            ++refused;
        }
    }
    if (codes.isEmpty()) {
        // With refused above zero each bad code has already been reported, so the general message
        // is left out.
        if (refused == 0)
            err << "kestrel-cli: в файле «" << QFileInfo(file).fileName() << "» нет платежного QR-кода"
                << (found.isEmpty() ? "" : " (есть только другие QR-коды)") << "\n";
        return Unreadable;
    }
    for (const ReadCode& c : codes) {
        out << "стр. " << c.page << ": платежный QR-код (" << c.code.encoding << ")\n";
        for (const auto& [name, value] : c.order.fields)
            out << "  " << name << "=" << shown(value) << "\n";
        for (const QString& u : c.order.unused)
            out << "  не для платежки: " << u << "\n";
    }
    // Without --store the folder is required but not opened. One refused code makes the exit code
    // 1 even though the others were listed.
    if (!store)
        return refused ? Unreadable : 0;

    data::Database db;
    db.setPath(rest[0]);
    db.open();
    db.requireWritable();
    StoredSettings stored = storedSettings(err);
    DeclinedQuestions questions(err);
    OrderEditor editor(stored, questions);
    // Set before open(), so a call made while the editor opens already finds it. The captured
    // editor and err both outlive the lambda, which the editor itself holds.
    editor.checkDefaultPayer = [&](const QString& name) { setDefaultPayer(editor, name, err); };
    editor.open();
    int missing = 0;
    for (const ReadCode& c : codes) {
        const OrderEditor::CodeRecipient r = editor.findCodeRecipient(c.order);
        // An id of 0 means that no recipient was found; one found without the code's account is
        // turned down as well. Either way the loop goes on with the next code.
        if (r.id == 0 || !r.hasAccount) {
            ++missing;
            err << "kestrel-cli: стр. " << c.page << ": платежка не записана: "
                << (r.id == 0 ? u"получателя с ИНН «%1» и счетом «%2» нет в справочнике предприятий"_s
                              : u"у получателя с ИНН «%1» в справочнике нет счета «%2»"_s)
                       .arg(c.order.text(u"DstINN"_s), c.order.text(u"DstAcc"_s))
                << "\n";
            continue;
        }
        editor.newOrderFromCode(c.order, r.id);
        editor.post();
        // ID and No are read after post(), so the line below names the order as it was stored.
        const int id = editor.field("ID").asInteger();
        out << "стр. " << c.page << ": записана платежка № " << editor.field("No").asString() << " (ID=" << id
            << ")\n";
        // Checks the order as read back from the database, not the editor's fields. One ID is
        // asked for, hence [0]. Findings are only printed and do not change the exit code.
        for (const auto& finding : exchange::checkOrder(exchange::readOrders(db, {id})[0].view()))
            out << "  предупреждение: " << finding.message << "\n";
    }
    // A missing recipient outranks a refused code: one of each gives 4, not 1. Orders posted
    // earlier in the loop stay stored.
    if (missing)
        return NotInDirectory;
    return refused ? Unreadable : 0;
}

} // namespace kestrel::cli
