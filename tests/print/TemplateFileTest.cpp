/*
 * Checks that a report template written to disk comes back unchanged, and that a damaged or
 * foreign file is refused with a message naming the file and the fault. One in-memory template,
 * everything(), is saved, loaded and compared, matched against the stored sample, and serialized
 * as raw material for broken files, many of them made by swapping one fragment of its text. Names,
 * numbers and colours in it are therefore searched for literally further down: changing one means
 * following it through the fragments, the expected messages and the sample.
 */
#include "print/engine/TemplateFile.h"

#include "PrintFixture.h"
#include "TestSupport.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

using namespace kestrel;
using namespace kestrel::report;
using namespace kestrel::test;
using namespace Qt::StringLiterals;

namespace {

// A 4 × 3 red PNG, as bytes fixed here so that the sample file does not depend on the PNG encoder.
QByteArray pngBytes()
{
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAQAAAADCAIAAAA7ljmRAAAACXBIWXMAAA7EAAAOxAGVKw4bAAAA"
        "EElEQVQImWP8z4AATAy4OAAmdgEFCBK1RwAAAABJRU5ErkJggg==");
}

const QByteArray svgBytes = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                            R"(<rect x="1" y="1" width="8" height="8" fill="blue"/></svg>)";

// A template that uses every kind of object and band and every property away from its default.
ReportTemplate everything()
{
    // Tests compare a loaded template with a fresh call of this function, so it has to build an
    // equal value on every call.
    ReportTemplate t;
    t.title = u"Платежка"_s;
    ReportPage p = a4Page();
    p.margins = {20.5_mm, 12_mm, 10_mm, 10.1_mm};

    // Quotes, a line break and Cyrillic share one string: JSON has to escape the first two, and
    // all three must come back unchanged.
    ReportObject text = textObject(u"Payer"_s, u"ИНН [Plats.\"SrcINN\"] [Plats.SrcName]\nвторая строка"_s,
                                   0.1_mm, 1.2_mm, 100.2_mm, 20.3_mm);
    text.font = {u"Liberation Serif"_s, 10.5, true, true, true};
    text.textColor = QColor(u"#102030"_s);
    text.hAlign = HAlign::Right;
    text.vAlign = VAlign::Bottom;
    text.wordWrap = text.shrinkToFit = text.growBand = true;
    text.minFontPt = 7;
    text.padding = 0.5_mm;
    text.frame.left = Stroke{0.18_mm, LineStyle::Dash, QColor(u"#ff0000"_s)};
    text.frame.bottom = Stroke{};
    // QColor reads eight hex digits as alpha, red, green, blue, so this is yellow with alpha 0x80
    // = 128. A format that kept only six digits would lose the transparency and fail the
    // comparison.
    text.fill = QColor(u"#80ffff00"_s);

    ReportObject line;
    line.kind = ObjectKind::Line;
    line.name = u"Rule"_s;
    line.x = 0_mm;
    line.y = 30_mm;
    line.width = 180_mm;
    // A line may run upwards, so its height may be negative and must survive the round trip. The
    // width of a text object may not: the "negative size" case expects -100.2 to be refused.
    line.height = Mm::fromMm(-2.5);
    line.line = {0.35_mm, LineStyle::DashDotDot, Qt::blue};

    ReportObject rect;
    rect.kind = ObjectKind::Rectangle;
    rect.name = u"Box"_s;
    // The value 172.9 is looked up as text twice below, once to check how lengths are written and
    // once to turn the number into a string.
    rect.x = 172.9_mm;
    rect.y = 11.7_mm;
    rect.width = rect.height = 7_mm;
    rect.fill = QColor(Qt::lightGray);
    rect.cornerRadius = 1_mm;

    ReportObject png;
    png.kind = ObjectKind::Picture;
    png.name = u"Logo"_s;
    png.width = png.height = 10_mm;
    png.pictureData = pngBytes();
    png.keepAspect = false;
    png.frame.top = Stroke{};

    // The copy takes over the size and the top frame, so only what differs is set. The format has
    // to change together with the bytes: the "broken picture" case puts "png" back over these SVG
    // bytes and expects the picture to be refused.
    ReportObject svg = png;
    svg.name = u"Emblem"_s;
    svg.pictureFormat = PictureFormat::Svg;
    svg.pictureData = svgBytes;
    svg.keepAspect = true;

    ReportObject check;
    check.kind = ObjectKind::CheckBox;
    check.name = u"Budget"_s;
    check.width = check.height = 4_mm;
    check.expression = u"[Plats.\"KBK\"]"_s;
    check.mark = CheckMark::Tick;

    ReportObject qr;
    qr.kind = ObjectKind::Barcode;
    qr.name = u"PaymentQR"_s;
    qr.x = 150_mm;
    qr.width = qr.height = 30_mm;
    // The "hidden as text" case replaces this false and expects PaymentQR in the message, so the
    // copy made from this object has to be switched back to visible.
    qr.visible = false;
    qr.text = u"[Plats.\"PaymentQR\"]"_s;
    qr.fill = QColor(Qt::white);
    qr.frame.right = Stroke{};
    ReportObject ean = qr;
    ean.name = u"Code"_s;
    ean.visible = true;
    ean.symbology = Symbology::Ean13;
    // The last digit is the EAN-13 check digit. Digits in odd places give 4+0+2+4+6+8 = 24, those
    // in even places 6+1+3+5+7+9 = 31, and 24 + 3·31 = 117 needs 3 more to reach 120.
    ean.text = u"4601234567893"_s;

    // Built as plain text and then switched to rich text. Word wrap is not set here because the
    // format has no such property for this kind; one of the load errors adds it and expects a
    // refusal.
    ReportObject rich = textObject(u"Remark"_s, u"<b>ИНН</b> [Plats.SrcINN]"_s, 10_mm, 100_mm, 50_mm, 10_mm);
    rich.kind = ObjectKind::RichText;
    rich.hAlign = HAlign::Center;
    rich.growBand = true;
    rich.padding = 1_mm;
    rich.frame.top = Stroke{};

    p.bands.push_back(band(BandKind::ReportTitle, u"Title"_s, 10_mm, {png, svg}));
    p.bands.push_back(band(BandKind::PageHeader, u"Header"_s, 5_mm, {rect}));
    Band master = band(BandKind::MasterData, u"Order"_s, 140.4_mm, {text, line, check, qr, ean, rich});
    master.dataSet = u"Plats"_s;
    master.newPagePerRow = true;
    master.growing = true;
    p.bands.push_back(master);
    // A band without objects must survive as well, with its name and height.
    p.bands.push_back(band(BandKind::PageFooter, u"Footer"_s, 5_mm, {}));
    p.bands.push_back(band(BandKind::ReportSummary, u"Summary"_s, 5_mm, {}));
    t.pages.push_back(p);

    // The second page covers what a standard sheet leaves alone: its own paper size, a fractional
    // height and landscape orientation.
    ReportPage custom = a4Page();
    custom.name = u"Slip"_s;
    custom.paper = u"custom"_s;
    custom.paperWidth = 100_mm;
    custom.paperHeight = 150.5_mm;
    custom.orientation = Orientation::Landscape;
    t.pages.push_back(custom);
    return t;
}

} // namespace

// Two comparisons complement each other. Equality of the templates shows that loading restores the
// values, and equality of the two files shows that a loaded template is written exactly like the
// one built in code, including details that operator== might not look at.
TEST(TemplateFile, SavedFileLoadsToTheSameTemplateAndSavesToTheSameBytes)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(u"first.frf"_s), second = dir.filePath(u"second.frf"_s);
    const ReportTemplate t = everything();
    TemplateFile::save(t, first);
    const ReportTemplate loaded = TemplateFile::load(first);
    EXPECT_TRUE(loaded == t);
    TemplateFile::save(loaded, second);
    EXPECT_EQ(readFile(first), readFile(second));
}

TEST(TemplateFile, ShippedSampleRoundTripsByteForByte)
{
    // A file in the format as it is released: loading and saving it must not change a byte, and a
    // saver that writes anything differently shows here.
    const QString sample = QStringLiteral(KESTREL_SOURCE_DIR "/tests/print/data/sample.frf");
    const QByteArray bytes = readFile(sample);
    // An empty read stops the test here, since load() refuses an empty file and would only report
    // that instead.
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(TemplateFile::serialize(TemplateFile::load(sample)), bytes);
    // Ties the sample to everything(): a property changed in one has to be changed in the other.
    EXPECT_TRUE(TemplateFile::load(sample) == everything());
}

TEST(TemplateFile, TextIsReadableAndEveryLengthIsInMillimetres)
{
    const QString text = QString::fromUtf8(TemplateFile::serialize(everything()));
    EXPECT_TRUE(text.contains(u"\"format\": \"kestrel-report\""_s));
    EXPECT_TRUE(text.contains(u"\"version\": 1"_s));
    EXPECT_TRUE(text.contains(u"\"title\": \"Платежка\""_s)) << "Cyrillic is kept as text";
    // Lengths must appear as the short decimals they were given as, so 172.9 may not turn into a
    // neighbouring value with a long tail of digits.
    EXPECT_TRUE(text.contains(u"\"x\": 172.9"_s));
    EXPECT_TRUE(text.contains(u"\"paperHeight\": 150.5"_s));
    EXPECT_TRUE(text.contains(u"\"width\": 0.18"_s));
}

struct BrokenFile
{
    // Appears in failure messages and also becomes the last part of the test name, so it must be
    // unique within the list.
    const char* what;
    QByteArray bytes;
    QString message; // a part of the message after the file name
};

class TemplateLoadErrors : public ::testing::TestWithParam<BrokenFile>
{
};

QByteArray valid()
{
    return TemplateFile::serialize(everything());
}

// Swaps every occurrence of the fragment, not just the first. The check matters because a fragment
// that is no longer found would leave the file valid, and the case would fail later for a reason
// that is hard to see.
QByteArray replaced(const char* from, const char* to)
{
    QByteArray b = valid();
    EXPECT_TRUE(b.contains(from)) << from;
    return b.replace(from, to);
}

TEST_P(TemplateLoadErrors, SayWhatIsWrongWithTheNamedFileAndChangeNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Plat.frf"_s);
    writeFile(path, GetParam().bytes);
    // Filled beforehand so that the comparison at the end means something: load() throws before
    // the assignment happens, and the caller's template has to stay as it was.
    ReportTemplate kept = everything();
    try {
        kept = TemplateFile::load(path);
        FAIL() << GetParam().what << " loaded";
    } catch (const TemplateError& e) {
        // The directory is different on each run, so the beginning of the message is built from
        // the path here and the cases list only a part of what follows it.
        EXPECT_TRUE(e.message().startsWith(u"Шаблон печатной формы «%1» не прочитан: "_s.arg(path)))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(GetParam().message)) << e.message().toStdString();
    }
    EXPECT_TRUE(kept == everything());
    // A refused file must stay on disk byte for byte.
    EXPECT_EQ(readFile(path), GetParam().bytes);
}

// Raw literals cover files that were never templates; replaced() covers templates with one fault.
// For "chart", the kind of the object Rule is swapped, and the message must lead there through
// page, band and object. The binary case gives its length, 8 + 4 + 4 = 16 bytes, because a plain
// literal would end at the first zero byte. The literal starting with \xff\xfe is split because
// the following F would otherwise be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    TemplateFile, TemplateLoadErrors,
    ::testing::Values(
        BrokenFile{"empty", "", u"файл пуст"_s},
        BrokenFile{"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), u"это двоичный файл"_s},
        BrokenFile{"another program's template",
                   "\xff\xfe"
                   "FRF2.4 object TfrReport",
                   u"это двоичный файл"_s},
        BrokenFile{"truncated", valid().left(valid().size() / 2), u"файл обрезан"_s},
        BrokenFile{"not JSON", "[Report]\nTitle=x\n", u"это не текст в формате JSON (ошибка в строке 1)"_s},
        BrokenFile{"other JSON", "{\"name\": \"x\"}", u"это не шаблон печатной формы"_s},
        BrokenFile{"newer version", replaced("\"version\": 1", "\"version\": 2"),
                   u"версия формата 2 не поддерживается (программа читает версию 1)"_s},
        BrokenFile{
            "chart", replaced("\"kind\": \"line\"", "\"kind\": \"chart\""),
            u"страница 1, полоса «Order», объект «Rule»: вид объекта «chart» (диаграмма) не поддерживается"_s},
        BrokenFile{"OLE", replaced("\"kind\": \"rectangle\"", "\"kind\": \"OLE\""),
                   u"объект «Box»: вид объекта «OLE» (объект OLE) не поддерживается"_s},
        BrokenFile{"unknown kind", replaced("\"kind\": \"rectangle\"", "\"kind\": \"ellipse\""),
                   u"свойство «kind» = «ellipse», а допустимы: text, line, rectangle, picture, checkBox, "
                   u"barcode, richText"_s},
        BrokenFile{"subreport", replaced("\"kind\": \"rectangle\"", "\"kind\": \"subreport\""),
                   u"объект «Box»: вид объекта «subreport» (вложенный отчет) не поддерживается"_s},
        BrokenFile{"rich text that wraps by itself",
                   replaced("\"kind\": \"richText\",", "\"kind\": \"richText\", \"wordWrap\": true,"),
                   u"объект «Remark»: неизвестное свойство «wordWrap»"_s},
        BrokenFile{"unknown symbology", replaced("\"symbology\": \"ean13\"", "\"symbology\": \"pdf417\""),
                   u"объект «Code»: свойство «symbology» = «pdf417», а допустимы: qr, code128, ean13"_s},
        BrokenFile{"hidden as text", replaced("\"visible\": false", "\"visible\": \"no\""),
                   u"объект «PaymentQR»: свойство «visible» должно быть true или false"_s},
        BrokenFile{"unknown property", replaced("\"wordWrap\": true", "\"autoSize\": true"),
                   u"объект «Payer»: неизвестное свойство «autoSize»"_s},
        BrokenFile{"length as text", replaced("\"x\": 172.9", "\"x\": \"172.9mm\""),
                   u"объект «Box»: свойство «x» должно быть числом"_s},
        BrokenFile{"negative size", replaced("\"width\": 100.2", "\"width\": -100.2"),
                   u"длина «width» = -100.2 мм вне допустимых пределов"_s},
        BrokenFile{"bad colour", replaced("\"#102030\"", "\"dark blue\""), u"цвет «color» = «dark blue»"_s},
        BrokenFile{"broken picture", replaced("\"format\": \"svg\"", "\"format\": \"png\""),
                   u"объект «Emblem»: картинка испорчена: это не PNG"_s},
        BrokenFile{"missing margins", replaced("\"margins\"", "\"marginz\""),
                   u"неизвестное свойство «marginz»"_s}),
    [](const auto& param) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "another
        // program's template" becomes another_programs_template. A new label with other
        // punctuation needs another replacement here.
        QString name = QString::fromLatin1(param.param.what);
        name.replace(u' ', u'_').remove(u'\'');
        return name.toStdString();
    });

TEST(TemplateFile, MissingFileIsNamed)
{
    // Neither the file nor its Forms directory exists. The whole message is compared, because
    // nothing after the path varies here.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Forms/Plat.frf"_s);
    try {
        TemplateFile::load(path);
        ADD_FAILURE() << "a missing file loaded";
    } catch (const TemplateError& e) {
        EXPECT_EQ(e.message(), u"Шаблон печатной формы «%1» не прочитан: файл не найден."_s.arg(path));
    }
}

TEST(TemplateFile, ByteOrderMarkInFrontIsAccepted)
{
    // The three bytes are the UTF-8 byte order mark, which some editors put in front of a text. It
    // has to be skipped, not taken for binary content or a JSON error.
    EXPECT_TRUE(TemplateFile::parse("\xEF\xBB\xBF" + valid(), u"Plat.frf"_s) == everything());
}

TEST(TemplateFile, FailedSaveLeavesNoFile)
{
    // The parent directory does not exist, and save() is expected to throw instead of creating it.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"missing/Plat.frf"_s);
    EXPECT_THROW(TemplateFile::save(everything(), path), TemplateError);
    EXPECT_FALSE(QFile::exists(path));
}
