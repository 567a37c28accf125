// The payment code of an invoice: reading its text, and finding it on pictures of an invoice.
#include "exchange/PaymentCode.h"

#include "QrEncode.h"
#include "data/Currency.h"
#include "data/Error.h"
#include "exchange/scan/InvoiceScan.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTransform>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace kestrel;
using namespace kestrel::exchange;

namespace {

// The five pairs the parsing cases start from, with no separator at either end: callers put one in
// front, and a tail brings its own. The quotes inside the names must survive parsing.
const QString Requisites = u"Name=ООО \"Пример\"|PersonalAcc=40702810300000000456|BankName=АО \"ТЕСТБАНК-2\"|"
                           u"BIC=049999002|CorrespAcc=30101810200000000002"_s;

// A character the encoding lacks is reported as a test failure, yet the bytes are still returned,
// so callers replace such characters beforehand.
QByteArray encoded(const QString& text, const char* encoding)
{
    QStringEncoder encode(encoding);
    // The declared type matters: the encoder returns a proxy that converts when assigned to a
    // QByteArray, and hasError() can tell about the conversion only after that.
    QByteArray out = encode(text);
    EXPECT_FALSE(encode.hasError()) << encoding;
    return out;
}

// The tail is either empty or starts with its own «|»; without one its first key would run into
// the value of CorrespAcc.
QByteArray utf8Code(const QString& tail)
{
    return "ST00012" + (u"|"_s + Requisites + tail).toUtf8();
}

// Runs both stages, parsing and mapping to an order, and returns the message of whichever throws
// an Error. An accepted code gives an empty string, which contains none of the expected fragments,
// so a missing refusal fails the test too.
QString refusal(const QByteArray& bytes)
{
    try {
        orderOfCode(parsePaymentCode(bytes));
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(PaymentCode, EachEncodingAndSeparatorGivesTheSameOrder)
{
    const QString tail =
        u"|PayeeINN=9876543210|KPP=987601001|Sum=123450|Purpose=Оплата по счету № 5 (НДС 20%)"_s;
    const QString text = u"|"_s + Requisites + tail;
    QString hashed = text;
    // No value in the text contains «|» or «#», so the replacement touches separators alone. The
    // character right behind the header tells the parser what to split on.
    hashed.replace(u'|', u'#');
    // KOI8-R has no sign for «№».
    const QString koi = QString(text).replace(u"№"_s, u"N"_s);
    const QString purpose = u"Оплата по счету № 5 (НДС 20%)"_s;
    const struct
    {
        const char* name;
        QByteArray bytes;
        QString encoding;
        QString purpose;
    } cases[] = {
        {"windows-1251", "ST00011" + encoded(text, "windows-1251"), u"windows-1251"_s, purpose},
        {"UTF-8", "ST00012" + text.toUtf8(), u"UTF-8"_s, purpose},
        {"KOI8-R", "ST00013" + encoded(koi, "KOI8-R"), u"KOI8-R"_s, u"Оплата по счету N 5 (НДС 20%)"_s},
        {"separator #", "ST00012" + hashed.toUtf8(), u"UTF-8"_s, purpose},
        {"a line break after the last", "ST00012" + text.toUtf8() + "|\r\n", u"UTF-8"_s, purpose},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PaymentCode code = parsePaymentCode(c.bytes);
        EXPECT_EQ(code.encoding, c.encoding);
        const CodeOrder order = orderOfCode(code);
        EXPECT_EQ(order.text(u"DstName"_s), u"ООО \"Пример\""_s);
        EXPECT_EQ(order.text(u"DstAcc"_s), u"40702810300000000456"_s);
        EXPECT_EQ(order.text(u"DstBank"_s), u"АО \"ТЕСТБАНК-2\""_s);
        EXPECT_EQ(order.text(u"DstBik"_s), u"049999002"_s);
        EXPECT_EQ(order.text(u"DstKorAcc"_s), u"30101810200000000002"_s);
        EXPECT_EQ(order.text(u"DstINN"_s), u"9876543210"_s);
        EXPECT_EQ(order.text(u"DstKPP"_s), u"987601001"_s);
        EXPECT_EQ(order.value(u"Total"_s).value<Currency>(), Currency::parse(u"1234.50"))
            << "Sum is in kopecks";
        EXPECT_EQ(order.text(u"Rem"_s), c.purpose);
    }
}

TEST(PaymentCode, BudgetKeysFillTheBudgetFieldsAndThePayersOwnAreSetAside)
{
    // Several keys of the code fill order fields of another name: CBC goes to KBK, OKTMO to OKATO,
    // PaytReason to PayBase and TaxPaytKind to PayType.
    const CodeOrder order = orderOfCode(parsePaymentCode(utf8Code(
        u"|drawerstatus=01|CBC=18210102010011000110|OKTMO=45382000|PaytReason=ТП|TaxPeriod=МС.02.2026|"
        u"DocNo=0|DocDate=0|TaxPaytKind=0|UIN=18209965255503178217|PayerINN=7707083893|LastName=Иванов|"
        u"PayerAddress=Москва"_s)));
    EXPECT_EQ(order.text(u"PayerStatus"_s), u"01"_s) << "keys are matched without regard to case";
    EXPECT_EQ(order.text(u"KBK"_s), u"18210102010011000110"_s);
    EXPECT_EQ(order.text(u"OKATO"_s), u"45382000"_s);
    EXPECT_EQ(order.text(u"PayBase"_s), u"ТП"_s);
    EXPECT_EQ(order.text(u"TaxPeriod"_s), u"МС.02.2026"_s);
    // Zero is treated by field: DocNo=0 stays the text «0», while DocDate=0 leaves the value
    // invalid.
    EXPECT_EQ(order.text(u"DocNo"_s), u"0"_s);
    EXPECT_FALSE(order.value(u"DocDate"_s).isValid()) << "a date of 0 is none";
    EXPECT_EQ(order.text(u"PayType"_s), u"0"_s);
    EXPECT_EQ(order.text(u"UIN"_s), u"18209965255503178217"_s);
    // Pairs without a field in the order are kept as Key=Value, in the order they were read. The
    // whole list is compared, so a mapped key that also landed here would fail.
    EXPECT_EQ(order.unused,
              (QStringList{u"PayerINN=7707083893"_s, u"LastName=Иванов"_s, u"PayerAddress=Москва"_s}));

    // The day comes first: 05.03.2026 is 5 March. CorrespAcc2 resembles a known key but must not
    // be refused as a second CorrespAcc.
    const CodeOrder dated = orderOfCode(parsePaymentCode(utf8Code(u"|DocDate=05.03.2026|CorrespAcc2=x"_s)));
    EXPECT_EQ(dated.value(u"DocDate"_s).toDate(), QDate(2026, 3, 5));
    const CodeOrder noCorrespondent =
        orderOfCode(parsePaymentCode("ST00012|Name=УФК|PersonalAcc=03100643000000017300|BankName=ГУ Банка "
                                     "России|BIC=004525988|CorrespAcc=0"));
    EXPECT_FALSE(noCorrespondent.value(u"DstKorAcc"_s).isValid()) << "CorrespAcc=0: the bank has none";
}

TEST(PaymentCode, ABadCodeIsRefusedNamingWhatIsWrong)
{
    // The bad bytes are appended after the conversion to UTF-8, in which 0xFF and 0xFE never
    // occur; text held in a QString could not produce them.
    QByteArray badUtf8 = utf8Code({});
    badUtf8.append("|Purpose=\xff\xfe");
    // The fragment in says has to occur in the message. Two lengths sit one past their limit: a
    // KPP of 10 digits against 9 and a purpose of 211 characters against 210. The sum of 21 nines
    // does not fit in a 64-bit integer. The purpose of 5000 characters must be refused for the
    // code's size in bytes, ahead of its own length.
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char16_t* says;
    } cases[] = {
        {"a link", "https://example.org/pay?id=5", u"не платежный"},
        {"an unknown encoding", "ST00019|Name=x", u"ST00019"},
        {"no requisites", "ST00012", u"нет реквизитов"},
        {"a letter for a separator", "ST00012Name=x", u"разделитель"},
        {"no account", "ST00012|Name=x|BankName=y|BIC=049999002|CorrespAcc=0", u"PersonalAcc"},
        {"an empty name", "ST00012|Name= |PersonalAcc=1|BankName=y|BIC=049999002|CorrespAcc=0", u"Name"},
        {"a key twice", utf8Code(u"|Sum=100|Sum=200"_s), u"Sum — реквизит указан дважды"},
        {"both status keys", utf8Code(u"|DrawerStatus=01|PayerStatus=02"_s), u"PayerStatus"},
        {"no Key=Value", utf8Code(u"|Оплата"_s), u"«Оплата»"},
        {"a sum in roubles", utf8Code(u"|Sum=1234,50"_s), u"Sum"},
        {"a negative sum", utf8Code(u"|Sum=-100"_s), u"Sum"},
        {"a sum past the currency", utf8Code(u"|Sum=999999999999999999999"_s), u"Sum"},
        {"a bad date", utf8Code(u"|DocDate=2026-03-05"_s), u"DocDate"},
        {"letters in the BIC", "ST00012|Name=x|PersonalAcc=1|BankName=y|BIC=04999900Z|CorrespAcc=0", u"BIC"},
        {"a KPP too long", utf8Code(u"|KPP=9876010011"_s), u"KPP — значение длиной 10"},
        {"a name too long",
         "ST00012|Name=" + QByteArray(251, 'N') + "|PersonalAcc=1|BankName=y|BIC=1|CorrespAcc=0", u"Name"},
        {"a purpose too long", utf8Code(u"|Purpose="_s + QString(211, u'п')), u"Purpose"},
        {"not UTF-8 under ST00012", badUtf8, u"UTF-8"},
        {"larger than a QR code holds", utf8Code(u"|Purpose="_s + QString(5000, u'x')), u"байт"},
    };
    // A name of one space counts as empty. DrawerStatus fills the PayerStatus field, as the test
    // above shows, so giving both keys is a conflict.
    for (const auto& c : cases) {
        const QString said = refusal(c.bytes);
        EXPECT_TRUE(said.contains(QString::fromUtf16(c.says))) << c.name << ": " << said.toStdString();
    }
}

namespace {

// An A4 page at `dpi` with `code` placed `sideMm` wide at (xMm, yMm), turned by `degrees`.
QImage pageWith(const QImage& code, int dpi, double sideMm, double xMm, double yMm, double degrees = 0)
{
    // Pixels per millimetre, an inch being 25.4 mm. At 150 dpi that is about 5.9: the page has
    // 1240 by 1753 pixels and a 30 mm code is some 177 wide.
    const double px = dpi / 25.4;
    QImage page(int(210 * px), int(297 * px), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The origin moves to the centre of the code so that it turns in place: 30 mm at (90, 120) is
    // centred on (105, 135). A turned code reaches past its square, at 7 degrees about 16.7 mm
    // from the centre instead of 15, so the position has to leave room.
    p.translate((xMm + sideMm / 2) * px, (yMm + sideMm / 2) * px);
    p.rotate(degrees);
    const double side = sideMm * px;
    p.drawImage(QRectF(-side / 2, -side / 2, side, side), code);
    p.end();
    return page;
}

// Takes the mean of 3 by 3 grey pixels. Beside a straight edge, one black column and two white
// ones give 6 * 255 / 9 = 170. The outermost pixels lack neighbours and keep their value.
QImage blurred(const QImage& image)
{
    const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    // Sums are read from g while results go to out, so pixels already blurred do not feed into
    // their neighbours.
    QImage out = g;
    for (int y = 1; y < g.height() - 1; ++y)
        for (int x = 1; x < g.width() - 1; ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += g.constScanLine(y + dy)[x + dx];
            out.scanLine(y)[x] = uchar(sum / 9);
        }
    return out;
}

// Deterministic speckle: about one pixel in `every` turned to its opposite.
QImage speckled(const QImage& image, int every)
{
    QImage out = image.convertToFormat(QImage::Format_Grayscale8);
    // A fixed start value and the wrap of unsigned arithmetic give the same spots on each run.
    quint32 state = 12345;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            // The low bits of such a generator repeat in short cycles, so they are shifted out
            // first. With 40 for every, about 2.5% of the pixels are inverted; it must not be
            // zero.
            if ((state >> 8) % quint32(every) == 0)
                out.scanLine(y)[x] = uchar(255 - out.scanLine(y)[x]);
        }
    return out;
}

QImage jpegged(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG", quality));
    return QImage::fromData(bytes, "JPEG");
}

} // namespace

TEST(InvoiceScan, CodesOfAnIndependentGeneratorReadFromScans)
{
    const QString text =
        u"|"_s + Requisites +
        u"|PayeeINN=9876543210|KPP=987601001|Sum=123450|Purpose=Оплата по счету № 5 от 01.12.2026 "
        u"за поставку товара, в т.ч. НДС 20% 205,75"_s;
    const QByteArray codes[] = {"ST00011" + encoded(text, "windows-1251"), "ST00012" + text.toUtf8(),
                                "ST00013" + encoded(QString(text).replace(u"№"_s, u"N"_s), "KOI8-R")};
    for (const QByteArray& bytes : codes) {
        const QImage code = kestrel::test::qrEncoded(bytes, 4);
        ASSERT_FALSE(code.isNull());
        // A 30 mm code on a page of 150 to 300 dpi, as scanners give it.
        const struct
        {
            const char* name;
            QImage page;
        } scans[] = {
            {"150 dpi", pageWith(code, 150, 30, 150, 240)},
            {"300 dpi", pageWith(code, 300, 30, 20, 20)},
            {"upside down", pageWith(code, 200, 30, 90, 120, 180)},
            {"turned 7 degrees", pageWith(code, 200, 30, 90, 120, 7)},
            {"turned 90 degrees, 150 dpi", pageWith(code, 150, 35, 10, 200, 90)},
            {"blurred", blurred(pageWith(code, 200, 30, 90, 120))},
            {"JPEG of quality 30", jpegged(pageWith(code, 150, 30, 90, 120), 30)},
            {"speckled", speckled(pageWith(code, 200, 30, 90, 120), 40)},
        };
        for (const auto& scan : scans) {
            const QList<FoundCode> found = readCodes(scan.page);
            // A code reported twice is as wrong as none, and the next line indexes the list. The
            // seven bytes printed are the header, which tells the encoding.
            ASSERT_EQ(found.size(), 1) << bytes.left(7).constData() << ", " << scan.name;
            // Raw bytes are compared, not text: decoding is left to parsePaymentCode, which learns
            // the encoding from the header.
            EXPECT_EQ(found[0].bytes, bytes) << scan.name;
        }
    }
}

TEST(InvoiceScan, EveryCodeOfAPageIsFoundAndFilesAreCheckedBeforeReading)
{
    const QByteArray first = utf8Code(u"|Sum=100"_s), second = utf8Code(u"|Sum=200"_s);
    QImage page = pageWith(kestrel::test::qrEncoded(first, 4), 200, 30, 20, 20);
    {
        QPainter p(&page);
        const double px = 200 / 25.4;
        p.drawImage(QRectF(120 * px, 200 * px, 30 * px, 30 * px), kestrel::test::qrEncoded(second, 4));
        // readCodes does not judge contents, so the link has to be returned as well; it is
        // parsePaymentCode that refuses it.
        p.drawImage(QRectF(120 * px, 20 * px, 20 * px, 20 * px),
                    kestrel::test::qrEncoded("https://example.org/", 4));
    }
    QList<QByteArray> read;
    for (const FoundCode& f : readCodes(page))
        read.append(f.bytes);
    // The order of the codes is left open. Three found, with three different ones among them,
    // means nothing is missing or repeated.
    EXPECT_EQ(read.size(), 3);
    EXPECT_TRUE(read.contains(first) && read.contains(second) && read.contains("https://example.org/"));

    QTemporaryDir dir;
    const QString png = dir.filePath(u"invoice.png"_s);
    ASSERT_TRUE(page.save(png));
    EXPECT_EQ(readCodesInFile(png).size(), 3);
    // Hides the function of the same name above and takes a path instead of bytes.
    const auto refusal = [](const QString& path) {
        try {
            readCodesInFile(path);
        } catch (const Error& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_TRUE(refusal(dir.filePath(u"none.pdf"_s)).contains(u"файла нет"_s));
    const QString text = dir.filePath(u"notes.txt"_s);
    QFile(text).open(QIODevice::WriteOnly);
    EXPECT_TRUE(refusal(text).contains(u"не PDF и не рисунок"_s));
    const QString pdf = dir.filePath(u"broken.pdf"_s);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\nnot really");
    f.close();
    EXPECT_TRUE(refusal(pdf).contains(u"PDF"_s));
    EXPECT_TRUE(refusal(dir.path()).contains(u"не обычный файл"_s))
        << "a folder, a FIFO or a device is never read";
}

// An invoice drawn as SVG is read for what it carries: a picture of this computer it points to (a
// QR code in a file, say) is not read, nor is a pipe waited for.
TEST(InvoiceScan, AnSvgInvoiceIsReadWithoutTheFilesItPointsTo)
{
    QTemporaryDir dir;
    const QString code = dir.filePath(u"code.png"_s);
    // This code says Sum=100 and the embedded one Sum=200, so a result shows which picture was
    // read.
    ASSERT_TRUE(pageWith(kestrel::test::qrEncoded(utf8Code(u"|Sum=100"_s), 4), 200, 30, 20, 20).save(code));
    const QString pipe = dir.filePath(u"pipe"_s);
    // Opening a pipe for reading blocks until a writer comes, and none does here, so following
    // this link would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QByteArray embedded;
    {
        QBuffer buffer(&embedded);
        buffer.open(QIODevice::WriteOnly);
        pageWith(kestrel::test::qrEncoded(utf8Code(u"|Sum=200"_s), 4), 200, 30, 20, 20).save(&buffer, "PNG");
    }
    const auto invoice = [&](const QByteArray& href) {
        const QString path = dir.filePath(u"invoice.svg"_s);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 827 by 1169 is A4 at 100 dpi. The white rectangle leaves a blank page when the picture
        // is not drawn. The link goes into the attribute unescaped, so it must not contain a quote
        // or an ampersand.
        f.write(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                R"(width="827" height="1169"><rect width="827" height="1169" fill="#ffffff"/>)"
                R"(<image width="827" height="1169" xlink:href=")" +
                href + R"("/></svg>)");
        f.close();
        QList<QByteArray> found;
        for (const FoundCode& c : readCodesInFile(path))
            found.append(c.bytes);
        return found;
    };
    // An outside picture is no error: the invoice is still read and yields an empty list, whether
    // the link is a plain path, a file URL or a pipe.
    EXPECT_EQ(invoice(code.toUtf8()), QList<QByteArray>());
    EXPECT_EQ(invoice("file://" + code.toUtf8()), QList<QByteArray>());
    EXPECT_EQ(invoice(pipe.toUtf8()), QList<QByteArray>());
    EXPECT_EQ(invoice("data:image/png;base64," + embedded.toBase64()),
              QList<QByteArray>{utf8Code(u"|Sum=200"_s)})
        << "what the invoice carries is read";
}
