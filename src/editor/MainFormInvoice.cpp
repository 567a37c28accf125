// A new order from the payment QR code of a supplier's invoice: chosen in a file dialog, dropped on
// the window or pasted as a picture.
#include "controls/Prompter.h"
#include "controls/TZfDBLookupComboBox.h"
#include "data/Database.h"
#include "data/Error.h"
#include "data/Table.h"
#include "directories/TAddBankForm.h"
#include "directories/TAddClientForm.h"
#include "editor/MainFormPanels.h"
#include "editor/TMainForm.h"
#include "exchange/PaymentCode.h"
#include "exchange/scan/entry/InvoiceScanner.h"
#include "words/NumbSpell.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

namespace kestrel {

using namespace Qt::StringLiterals;

namespace {

// Names the same nine extensions as `kinds` in invoiceFileOf, so a new format goes into both. The
// second entry lets any other file reach the scanner.
const QString InvoiceFilter =
    u"Счета (*.pdf *.png *.jpg *.jpeg *.bmp *.tif *.tiff *.gif *.webp);;Все файлы (*)"_s;

// The one invoice file a drop or a paste carries: a single local file of a kind an invoice comes in.
QString invoiceFileOf(const QMimeData* mime)
{
    // An empty result means there is nothing to take. Of two files dropped together neither is
    // read.
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1)
        return {};
    const QUrl url = mime->urls().constFirst();
    if (!url.isLocalFile())
        return {};
    static const QStringList kinds{u"pdf"_s, u"png"_s,  u"jpg"_s, u"jpeg"_s, u"bmp"_s,
                                   u"tif"_s, u"tiff"_s, u"gif"_s, u"webp"_s};
    const QString path = url.toLocalFile();
    // suffix() is the part after the last dot, compared in lower case: "Invoice.02.PDF" counts as
    // "pdf".
    return kinds.contains(QFileInfo(path).suffix().toLower()) ? path : QString();
}

// A picture carried without text: text pasted into a box stays the box's.
bool isBarePicture(const QMimeData* mime)
{
    return mime && mime->hasImage() && !mime->hasText();
}

// Watches the main window and every window part for an invoice dropped or pasted on it.
class InvoiceDrop : public QObject
{
public:
    explicit InvoiceDrop(TMainForm& window) : QObject(&window), m_window(window)
    {
        window.setAcceptDrops(true);
        // Installed on the application, the filter sees an event before the box it is meant for.
        // The window is its parent and deletes it.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop &&
            type != QEvent::KeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // Dialogs and other top-level windows keep their own pasting and dropping: their window()
        // is not the main window.
        if (!widget || widget->window() != &m_window)
            return false;
        if (type == QEvent::KeyPress) {
            if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
                return false;
            const QMimeData* mime = QApplication::clipboard()->mimeData();
            const QString file = invoiceFileOf(mime);
            // Any other paste goes on to the focused box. Both tests fail on null clipboard data,
            // so `mime` is not null below.
            if (file.isEmpty() && !isBarePicture(mime))
                return false;
            const QImage image = file.isEmpty() ? qvariant_cast<QImage>(mime->imageData()) : QImage();
            run([&] {
                file.isEmpty() ? m_window.fillFromInvoiceImage(image) : m_window.fillFromInvoiceFile(file);
            });
            // The event ends here, otherwise the focused box would handle the same paste too.
            return true;
        }
        // Drag enter and drag move events derive from QDropEvent, so one cast serves all three.
        auto* drop = static_cast<QDropEvent*>(event);
        const QMimeData* mime = drop->mimeData();
        const QString file = invoiceFileOf(mime);
        if (file.isEmpty() && !isBarePicture(mime))
            return false;
        // Copy is set whatever the source proposed, since after a move the source may remove its
        // own file.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Enter and move only answer that the drop is accepted; the picture is fetched and the
        // order filled on the drop itself.
        if (type == QEvent::Drop) {
            const QImage image = file.isEmpty() ? qvariant_cast<QImage>(mime->imageData()) : QImage();
            run([&] {
                file.isEmpty() ? m_window.fillFromInvoiceImage(image) : m_window.fillFromInvoiceFile(file);
            });
        }
        return true;
    }

private:
    // The fills throw Error when a code is refused, and Qt does not support exceptions leaving an
    // event handler, so both calls go through this wrapper.
    template <typename F> void run(F&& f) { guarded(std::forward<F>(f), &m_window); }

    TMainForm& m_window;
};

// A short name for the directory from the payee's full name: up to 40 characters, whole words.
QString shortNameOf(const QString& name)
{
    // A longer name is cut to 40 characters and then back to its last space, but only if that
    // leaves at least 20. With the last space at 33 the result has 33 characters; with it at 10
    // all 40 stay and the last word is split.
    constexpr int Max = 40;
    if (name.size() <= Max)
        return name;
    QString cut = name.left(Max);
    const qsizetype space = cut.lastIndexOf(u' ');
    if (space >= Max / 2)
        cut.truncate(space);
    return cut.trimmed();
}

} // namespace

void TMainForm::installInvoiceDrop()
{
    new InvoiceDrop(*this);
}

void TMainForm::FromInvoiceQrClick()
{
    const QString file =
        Prompter::instance().openFileName(this, u"Счет с платежным QR-кодом"_s, {}, InvoiceFilter);
    if (!file.isEmpty())
        fillFromInvoiceFile(file);
}

void TMainForm::fillFromInvoiceFile(const QString& path)
{
    // The second argument completes messages that begin with "В %1", so it has to stand in the
    // prepositional case.
    fillFromInvoiceCodes(exchange::invoiceScanner().readCodesInFile(path),
                         u"файле «%1»"_s.arg(QFileInfo(path).fileName()));
}

void TMainForm::fillFromInvoiceImage(const QImage& image)
{
    fillFromInvoiceCodes(exchange::invoiceScanner().readCodes(image, 1), u"рисунке из буфера обмена"_s);
}

void TMainForm::fillFromInvoiceCodes(const QList<exchange::FoundCode>& found, const QString& source)
{
    // Comes first, so that a read-only database is refused before the user is asked about the
    // payee or a directory is changed.
    data::Database::byName(Plat.databaseName()).requireWritable();
    // Other codes (a link, a product code) are passed over; a payment code that cannot be read is
    // refused with its reason.
    QList<exchange::FoundCode> payments;
    for (const exchange::FoundCode& f : found)
        if (exchange::looksLikePaymentCode(f.bytes))
            payments.append(f);
    if (payments.isEmpty())
        throw Error(found.isEmpty()
                        ? u"В %1 не найден QR-код."_s.arg(source)
                        : u"В %1 нет платежного QR-кода: найденные QR-коды — не платежные."_s.arg(source));
    // The code is parsed before anything is asked or stored, so an unreadable one leaves the order
    // and the directories as they were.
    const exchange::CodeOrder code = exchange::orderOfCode(exchange::parsePaymentCode(payments[0].bytes));

    // An id of 0 means the payee is not in the directory; a known payee without hasAccount lacks
    // only this account.
    OrderEditor::CodeRecipient recipient = m_editor.findCodeRecipient(code);
    if (recipient.id == 0) {
        recipient.id = addRecipientFromCode(code);
        if (recipient.id <= 0)
            return; // the user chose not to add the payee: nothing changes
        // addRecipientFromCode has just stored the account, so it is not offered again below.
        recipient.hasAccount = true;
    }
    m_editor.newOrderFromCode(code, recipient.id);
    if (!recipient.hasAccount)
        m_editor.addAccount(false, code.text(u"DstAcc"_s)); // asks before the directory changes
    for (TZfDBLookupComboBox* box : {&m_payer->SrcLkp(), &m_recipient->DstLkp()})
        box->PopupChanged();
    TotalEdit1Change();

    QString said = u"Платежка заполнена по QR-коду счета; проверьте ее и запишите (F2)."_s;
    if (payments.size() > 1) {
        QStringList others;
        // Starts at 1 because the order was filled from the code at 0. With codes on pages 1, 2
        // and 3, `more` is 2 and the list reads "стр. 2, стр. 3".
        for (qsizetype i = 1; i < payments.size(); ++i)
            others.append(u"стр. %1"_s.arg(payments[i].page));
        const qint64 more = payments.size() - 1;
        const NounForms forms{u"платежный QR-код"_s, u"платежных QR-кода"_s, u"платежных QR-кодов"_s};
        said += u" В счете еще %1 %2 (%3); платежка заполнена по первому."_s.arg(
            QString::number(more), NumberName(forms, more), others.join(u", "_s));
    }
    StatusText->setText(said);
}

int TMainForm::addRecipientFromCode(const exchange::CodeOrder& code)
{
    const QString name = code.text(u"DstName"_s), inn = code.text(u"DstINN"_s), bik = code.text(u"DstBik"_s);
    // The three texts go into one arg() call, which replaces the markers in a single pass: a "%2"
    // inside the payee's name stays as it is.
    const QMessageBox::StandardButton answer = Prompter::instance().ask(
        this,
        u"Получателя «%1» (ИНН %2, счет %3) нет в справочнике предприятий. Добавить его?"_s.arg(
            name, inn.isEmpty() ? u"не указан"_s : inn, code.text(u"DstAcc"_s)),
        QMessageBox::Yes | QMessageBox::No, Prompter::Question, u"Получатель не найден"_s, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return -1;
    // The bank is settled first because the new enterprise refers to it by ID. Giving up at the
    // bank or at the enterprise returns -1, which the caller takes as a refusal.
    int bank = m_editor.bankOfBik(bik).id;
    if (bank == 0) {
        bank = AddBank(code.text(u"DstBank"_s), this,
                       {{u"BIK"_s, bik}, {u"KorAcc"_s, code.value(u"DstKorAcc"_s)}});
        if (bank <= 0)
            return -1;
    }
    const int client = AddCLient(shortNameOf(name), this, u"IsDst"_s,
                                 {{u"Name"_s, name},
                                  {u"INN"_s, code.value(u"DstINN"_s)},
                                  {u"KPP"_s, code.value(u"DstKPP"_s)},
                                  {u"Bank"_s, bank}});
    if (client <= 0)
        return -1;
    // The account row needs the enterprise's ID, so it is written only after the enterprise has
    // been stored.
    data::Table accounts(u"Account"_s, Plat.databaseName());
    accounts.open();
    accounts.append();
    accounts.fieldByName(u"Enterprise"_s).setValue(client);
    accounts.fieldByName(u"No"_s).setValue(code.text(u"DstAcc"_s));
    accounts.post();
    // The recipient box lists the new enterprise.
    DstTab.refresh();
    return client;
}

} // namespace kestrel
