/*
 * Turns a laid-out report into one line of compact JSON and back. save() serializes the report and
 * replaces the file with the text; load() reads the whole file and hands it to parse(). Values are
 * mostly read through Reader, whose getters check that a key is present and of the right type and
 * throw PreparedReportError naming the file and the place last given to at(). itemJson() and
 * readItem() mirror each other key by key and share the same name tables, so a key changed in one
 * must be changed in the other.
 */
#include "print/engine/PreparedReportFile.h"

#include "data/AtomicFile.h"
#include "print/engine/RichText.h"
#include "print/engine/TemplateNames.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>

namespace kestrel::report {

using namespace Qt::StringLiterals;
using namespace names;

namespace {

// ---------------------------------------------------------------- writing

QJsonArray rectJson(const QRectF& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

QJsonArray pointJson(QPointF p)
{
    return {p.x(), p.y()};
}

// Alpha is written only for a colour that is not opaque: red gives "#ff0000", the same red with
// alpha 128 gives "#80ff0000". QColor reads both forms back.
QString colorText(const QColor& c)
{
    return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

// The width goes out as its stored integer, so 0.25 mm is written as 25 and comes back without
// rounding.
QJsonObject strokeJson(const Stroke& s)
{
    return {{u"width"_s, s.width.hundredths},
            {u"style"_s, nameOf(lineStyles, s.style)},
            {u"color"_s, colorText(s.color)}};
}

// Writes the keys common to the object kinds first, then those of the item's own kind. An empty
// name, a missing frame side and an absent fill get no key at all, and readItem() takes a missing
// key as "not set".
QJsonObject itemJson(const DrawItem& d)
{
    QJsonObject o{{u"kind"_s, nameOf(objectKinds, d.kind)}, {u"rect"_s, rectJson(d.rectMm)}};
    if (!d.objectName.isEmpty())
        o[u"name"_s] = d.objectName;
    QJsonObject frame;
    const std::pair<QString, const std::optional<Stroke>*> sides[] = {{u"left"_s, &d.frame.left},
                                                                      {u"top"_s, &d.frame.top},
                                                                      {u"right"_s, &d.frame.right},
                                                                      {u"bottom"_s, &d.frame.bottom}};
    for (const auto& [side, stroke] : sides)
        if (*stroke)
            frame[side] = strokeJson(**stroke);
    // A frame without a single side is left out, so most of the reading code for frames is skipped
    // for such an item.
    if (!frame.isEmpty())
        o[u"frame"_s] = frame;
    if (d.fill)
        o[u"fill"_s] = colorText(*d.fill);
    switch (d.kind) {
    case ObjectKind::Text:
    case ObjectKind::RichText: {
        if (d.kind == ObjectKind::RichText)
            o[u"html"_s] = d.richHtml;
        // The lines are stored as the layout broke them, together with the text rectangle and line
        // height, so a reader takes over the finished layout and need not wrap the text again.
        QJsonArray lines;
        for (const QString& l : d.lines)
            lines.append(l);
        o[u"lines"_s] = lines;
        o[u"font"_s] = QJsonObject{{u"family"_s, d.font.family},
                                   {u"size"_s, d.font.sizePt},
                                   {u"bold"_s, d.font.bold},
                                   {u"italic"_s, d.font.italic},
                                   {u"underline"_s, d.font.underline}};
        o[u"color"_s] = colorText(d.textColor);
        o[u"align"_s] = nameOf(hAligns, d.hAlign);
        o[u"textRect"_s] = rectJson(d.textRectMm);
        o[u"lineHeight"_s] = d.lineHeightMm;
        break;
    }
    case ObjectKind::Line:
        o[u"line"_s] = strokeJson(d.line);
        o[u"from"_s] = pointJson(d.fromMm);
        o[u"to"_s] = pointJson(d.toMm);
        break;
    case ObjectKind::Rectangle:
        o[u"line"_s] = strokeJson(d.line);
        o[u"cornerRadius"_s] = d.cornerRadius.hundredths;
        break;
    case ObjectKind::Picture:
        o[u"format"_s] = nameOf(pictureFormats, d.pictureFormat);
        // JSON text cannot carry raw bytes, so the picture is written as base64, which is plain
        // Latin-1.
        o[u"data"_s] = QString::fromLatin1(d.pictureData.toBase64());
        o[u"keepAspect"_s] = d.keepAspect;
        break;
    case ObjectKind::CheckBox:
        o[u"line"_s] = strokeJson(d.line);
        o[u"checked"_s] = d.checked;
        o[u"mark"_s] = nameOf(checkMarks, d.mark);
        break;
    case ObjectKind::Barcode: {
        o[u"symbology"_s] = nameOf(symbologies, d.symbology);
        o[u"data"_s] = d.barcodeData;
        QJsonArray rows;
        for (int r = 0; r < d.barcode.rows; ++r) {
            // Each row starts as all zeros and the dark modules are set to ones: dark, light, dark
            // becomes "101". The reader takes the number of columns from the length of these
            // strings.
            QString row(d.barcode.columns, u'0');
            for (int c = 0; c < d.barcode.columns; ++c)
                if (d.barcode.isDark(r, c))
                    row[c] = u'1';
            rows.append(row);
        }
        o[u"modules"_s] = rows;
        o[u"quietZone"_s] = d.barcode.quietZone;
        break;
    }
    }
    return o;
}

// ---------------------------------------------------------------- reading

class Reader
{
public:
    explicit Reader(const QString& fileName) : m_file(fileName) {}

    // Being noreturn, it lets the getters go on to use a value right after its check, and lets
    // choice() end without a return statement.
    [[noreturn]] void fail(const QString& what) const
    {
        // The three texts are substituted in one call, so a percent sign followed by a digit in
        // the file name is not taken for a placeholder.
        throw PreparedReportError(u"Подготовленный отчет «%1» не открыт: %2%3."_s.arg(
            QDir::toNativeSeparators(m_file), m_where.isEmpty() ? QString() : m_where + u": "_s, what));
    }
    // The place stays in force until the next call. Before the first page it is empty, and a
    // message then names just the file.
    void at(const QString& where) { m_where = where; }

    // A key whose value is null counts as present here; the type check of the calling getter then
    // refuses it.
    QJsonValue required(const QJsonObject& o, const QString& key) const
    {
        if (!o.contains(key))
            fail(u"нет свойства «%1»"_s.arg(key));
        return o.value(key);
    }
    QString string(const QJsonObject& o, const QString& key) const
    {
        const QJsonValue v = required(o, key);
        if (!v.isString())
            fail(u"свойство «%1» должно быть строкой"_s.arg(key));
        return v.toString();
    }
    double number(const QJsonObject& o, const QString& key) const
    {
        const QJsonValue v = required(o, key);
        if (!v.isDouble())
            fail(u"свойство «%1» должно быть числом"_s.arg(key));
        return v.toDouble();
    }
    bool boolean(const QJsonObject& o, const QString& key) const
    {
        const QJsonValue v = required(o, key);
        if (!v.isBool())
            fail(u"свойство «%1» должно быть true или false"_s.arg(key));
        return v.toBool();
    }
    QJsonObject object(const QJsonObject& o, const QString& key) const
    {
        const QJsonValue v = required(o, key);
        if (!v.isObject())
            fail(u"свойство «%1» должно быть объектом"_s.arg(key));
        return v.toObject();
    }
    QJsonArray array(const QJsonObject& o, const QString& key) const
    {
        const QJsonValue v = required(o, key);
        if (!v.isArray())
            fail(u"свойство «%1» должно быть списком"_s.arg(key));
        return v.toArray();
    }
    // A length in hundredths of a millimetre: a whole number that the sheet of any printer holds
    // (within ±10 m), so that it is never cast out of range.
    qint32 hundredths(const QJsonObject& o, const QString& key) const
    {
        const double v = number(o, key);
        // The comparison is written in the negative so that a NaN would fail it as well. 25
        // passes, 25.5 is within range but is refused because it is not whole.
        if (!(v >= -1'000'000 && v <= 1'000'000) || v != std::trunc(v))
            fail(u"свойство «%1» = %2 вне допустимых пределов"_s.arg(key).arg(v));
        return qint32(v);
    }
    // A length or a position in mm, within ±10 m.
    double mm(const QJsonObject& o, const QString& key) const
    {
        const double v = number(o, key);
        if (!(v >= -10000 && v <= 10000))
            fail(u"свойство «%1» = %2 мм вне допустимых пределов"_s.arg(key).arg(v));
        return v;
    }
    std::vector<double> numbers(const QJsonObject& o, const QString& key, int count) const
    {
        const QJsonArray a = array(o, key);
        // The count is checked before anything else, which is why rect() and point() can index the
        // result without looking at its size.
        if (a.size() != count)
            fail(u"в свойстве «%1» должно быть %2 числа"_s.arg(key).arg(count));
        std::vector<double> out;
        for (const QJsonValue& v : a) {
            if (!v.isDouble())
                fail(u"в свойстве «%1» должны быть числа"_s.arg(key));
            if (!(v.toDouble() >= -10000 && v.toDouble() <= 10000))
                fail(u"в свойстве «%1» число %2 мм вне допустимых пределов"_s.arg(key).arg(v.toDouble()));
            out.push_back(v.toDouble());
        }
        return out;
    }
    QRectF rect(const QJsonObject& o, const QString& key) const
    {
        const auto n = numbers(o, key, 4);
        return {n[0], n[1], n[2], n[3]};
    }
    QPointF point(const QJsonObject& o, const QString& key) const
    {
        const auto n = numbers(o, key, 2);
        return {n[0], n[1]};
    }
    QColor color(const QJsonObject& o, const QString& key) const
    {
        const QString s = string(o, key);
        const QColor c = QColor::fromString(s);
        // QColor also understands names such as "red", so the leading # has to be checked
        // separately to keep the file to the numeric forms.
        if (!s.startsWith(u'#') || !c.isValid())
            fail(u"цвет «%1» = «%2» не в виде #rrggbb"_s.arg(key, s));
        return c;
    }
    template <typename E> E choice(const QJsonObject& o, const QString& key, const Names<E>& names) const
    {
        const QString s = string(o, key);
        // An unknown word stops the reading instead of falling back to a default, so the result is
        // a value listed in the table.
        if (const std::optional<E> v = valueOf(names, s))
            return *v;
        fail(u"свойство «%1» = «%2» не из допустимых"_s.arg(key, s));
    }
    Stroke stroke(const QJsonObject& o) const
    {
        Stroke s;
        s.width = Mm::fromHundredths(hundredths(o, u"width"_s));
        // hundredths() lets negative numbers through, so the sign is checked here. Zero is
        // accepted; -1 is reported as -0.01 mm.
        if (s.width.hundredths < 0)
            fail(u"толщина линии %1 мм меньше нуля"_s.arg(s.width.mm()));
        s.style = choice(o, u"style"_s, lineStyles);
        s.color = color(o, u"color"_s);
        return s;
    }

private:
    QString m_file;
    QString m_where;
};

DrawItem readItem(const Reader& r, const QJsonObject& o)
{
    DrawItem d;
    d.kind = r.choice(o, u"kind"_s, objectKinds);
    // The name is optional, as the writer leaves out an empty one: a missing key reads as an empty
    // string.
    d.objectName = o.value(u"name"_s).toString();
    d.rectMm = r.rect(o, u"rect"_s);
    if (o.contains(u"frame"_s)) {
        const QJsonObject f = r.object(o, u"frame"_s);
        // The pairs point into the item itself, so the loop fills the frame directly. A side
        // without a key keeps its empty optional, which means no line there.
        const std::pair<QString, std::optional<Stroke>*> sides[] = {{u"left"_s, &d.frame.left},
                                                                    {u"top"_s, &d.frame.top},
                                                                    {u"right"_s, &d.frame.right},
                                                                    {u"bottom"_s, &d.frame.bottom}};
        for (const auto& [side, stroke] : sides)
            if (f.contains(side))
                *stroke = r.stroke(r.object(f, side));
    }
    if (o.contains(u"fill"_s))
        d.fill = r.color(o, u"fill"_s);
    // The kind read above decides which keys are required; keys that belong to other kinds are
    // ignored.
    switch (d.kind) {
    case ObjectKind::Text:
    case ObjectKind::RichText: {
        if (d.kind == ObjectKind::RichText)
            d.richHtml = sanitizedRichText(r.string(o, u"html"_s)); // a file is never trusted with markup
        for (const QJsonValue& v : r.array(o, u"lines"_s)) {
            if (!v.isString())
                r.fail(u"строки текста должны быть строками"_s);
            d.lines.push_back(v.toString());
        }
        const QJsonObject f = r.object(o, u"font"_s);
        d.font.family = r.string(f, u"family"_s);
        d.font.sizePt = r.number(f, u"size"_s);
        if (d.font.sizePt < 0.5 || d.font.sizePt > 500)
            r.fail(u"размер шрифта %1 пт вне пределов"_s.arg(d.font.sizePt));
        d.font.bold = r.boolean(f, u"bold"_s);
        d.font.italic = r.boolean(f, u"italic"_s);
        d.font.underline = r.boolean(f, u"underline"_s);
        d.textColor = r.color(o, u"color"_s);
        d.hAlign = r.choice(o, u"align"_s, hAligns);
        d.textRectMm = r.rect(o, u"textRect"_s);
        d.lineHeightMm = r.mm(o, u"lineHeight"_s);
        break;
    }
    case ObjectKind::Line:
        d.line = r.stroke(r.object(o, u"line"_s));
        d.fromMm = r.point(o, u"from"_s);
        d.toMm = r.point(o, u"to"_s);
        break;
    case ObjectKind::Rectangle:
        d.line = r.stroke(r.object(o, u"line"_s));
        d.cornerRadius = Mm::fromHundredths(r.hundredths(o, u"cornerRadius"_s));
        break;
    case ObjectKind::Picture: {
        d.pictureFormat = r.choice(o, u"format"_s, pictureFormats);
        // By default Qt skips characters that are not base64 and would return altered picture
        // bytes. With this option such input gives a false result, which is reported below.
        auto data = QByteArray::fromBase64Encoding(r.string(o, u"data"_s).toLatin1(),
                                                   QByteArray::AbortOnBase64DecodingErrors);
        if (!data)
            r.fail(u"данные картинки не в кодировке base64"_s);
        d.pictureData = *data;
        d.keepAspect = r.boolean(o, u"keepAspect"_s);
        break;
    }
    case ObjectKind::CheckBox:
        d.line = r.stroke(r.object(o, u"line"_s));
        d.checked = r.boolean(o, u"checked"_s);
        d.mark = r.choice(o, u"mark"_s, checkMarks);
        break;
    case ObjectKind::Barcode: {
        d.symbology = r.choice(o, u"symbology"_s, symbologies);
        d.barcodeData = r.string(o, u"data"_s);
        const QJsonArray rows = r.array(o, u"modules"_s);
        BarcodeMatrix& m = d.barcode;
        m.rows = int(rows.size());
        const double quiet = r.number(o, u"quietZone"_s);
        // Checked as a double before the cast to int: 4 passes, while 4.5, -1 and 101 are refused.
        if (!(quiet >= 0 && quiet <= 100) || quiet != std::trunc(quiet))
            r.fail(u"поле вокруг штрихкода %1 вне пределов 0–100 модулей"_s.arg(quiet));
        m.quietZone = int(quiet);
        for (const QJsonValue& v : rows) {
            const QString row = v.toString();
            // The first row sets the width, as columns is 0 until then, and the later rows must
            // match it: "101" followed by "10" is refused. This keeps dark at exactly rows ×
            // columns elements, which isDark() relies on when it indexes. An empty list of rows
            // leaves the matrix empty, the same as encodeBarcode() gives for empty data.
            if (!v.isString() || row.isEmpty() || (m.columns != 0 && row.size() != m.columns) ||
                row.contains(QRegularExpression(u"[^01]"_s)))
                r.fail(u"модули штрихкода испорчены"_s);
            m.columns = int(row.size());
            for (QChar c : row)
                m.dark.push_back(c == u'1');
        }
        break;
    }
    }
    return d;
}

} // namespace

QByteArray PreparedReportFile::serialize(const LaidReport& report)
{
    QJsonArray pages;
    for (const LaidPage& p : report.pages) {
        QJsonArray items;
        for (const DrawItem& d : p.items)
            items.append(itemJson(d));
        pages.append(
            QJsonObject{{u"size"_s, QJsonArray{p.sizeMm.width(), p.sizeMm.height()}}, {u"items"_s, items}});
    }
    QJsonArray warnings;
    for (const QString& w : report.warnings)
        warnings.append(w);
    // parse() looks at the format name and the version before it reads the rest, so both must stay
    // at the top level under these keys.
    const QJsonObject root{{u"format"_s, QLatin1StringView(FormatName)},
                           {u"version"_s, Version},
                           {u"title"_s, report.title},
                           {u"warnings"_s, warnings},
                           {u"pages"_s, pages}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact) + '\n';
}

// The checks go from the general to the particular, so that the message fits the cause: an empty
// file, broken JSON, another kind of JSON, another version, and last the contents. The first
// failure throws, so a partly read report is not returned.
LaidReport PreparedReportFile::parse(const QByteArray& text, const QString& fileName)
{
    Reader r(fileName);
    if (text.trimmed().isEmpty())
        r.fail(u"файл пуст"_s);
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)utf8.decode(text);
    if (text.contains('\0') || utf8.hasError())
        r.fail(u"это двоичный файл, а подготовленный отчет — текст в формате JSON"_s);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        // An error at or after the last non-blank character, or an unterminated element, is taken
        // as a truncated file. In a text of 120 characters an error at offset 119 counts as cut,
        // while an illegal value at offset 40 is reported as a syntax error at character 41.
        const bool cut = error.offset >= text.trimmed().size() - 1 ||
                         error.error == QJsonParseError::UnterminatedObject ||
                         error.error == QJsonParseError::UnterminatedArray ||
                         error.error == QJsonParseError::UnterminatedString;
        r.fail(cut ? u"текст обрывается — файл обрезан"_s
                   : u"это не текст в формате JSON (ошибка в знаке %1)"_s.arg(error.offset + 1));
    }
    const QJsonObject root = doc.object();
    // For a document that is an array, object() gives an empty object, so taking root before this
    // check does no harm.
    if (!doc.isObject() || root.value(u"format"_s) != QLatin1StringView(FormatName))
        r.fail(u"это не подготовленный отчет (нет ключа \"format\": \"%1\")"_s.arg(
            QLatin1StringView(FormatName)));
    const QJsonValue version = root.value(u"version"_s);
    // Compared as a double, so a fractional version is refused rather than cut down to a supported
    // one.
    if (!version.isDouble() || version.toDouble() != Version)
        r.fail(u"версия формата %1 не поддерживается (программа читает версию %2)"_s.arg(
            version.isDouble() ? QString::number(version.toDouble()) : u"не указана"_s,
            QString::number(Version)));
    LaidReport out;
    out.title = r.string(root, u"title"_s);
    // Warnings are read leniently: an entry that is not a string becomes an empty one and does not
    // stop the reading.
    for (const QJsonValue& w : r.array(root, u"warnings"_s))
        out.warnings << w.toString();
    const QJsonArray pages = r.array(root, u"pages"_s);
    for (int i = 0; i < pages.size(); ++i) {
        // Set before the first check of the page so that its errors already name it, counting from
        // 1.
        r.at(u"страница %1"_s.arg(i + 1));
        if (!pages[i].isObject())
            r.fail(u"ожидался объект"_s);
        const QJsonObject po = pages[i].toObject();
        const auto size = r.numbers(po, u"size"_s, 2);
        // numbers() accepts zero and negative values, which a sheet cannot have: 210 × 297 passes,
        // 0 × 297 does not.
        if (size[0] <= 0 || size[1] <= 0 || size[0] > 10000 || size[1] > 10000)
            r.fail(u"размер листа вне допустимых пределов"_s);
        LaidPage page{QSizeF(size[0], size[1]), {}};
        const QJsonArray items = r.array(po, u"items"_s);
        for (int k = 0; k < items.size(); ++k) {
            // Narrows the place to the object, so a failure inside readItem() is reported as, say,
            // page 2, object 5 when i is 1 and k is 4.
            r.at(u"страница %1, объект %2"_s.arg(i + 1).arg(k + 1));
            if (!items[k].isObject())
                r.fail(u"ожидался объект"_s);
            page.items.push_back(readItem(r, items[k].toObject()));
        }
        out.pages.push_back(std::move(page));
    }
    return out;
}

void PreparedReportFile::save(const LaidReport& report, const QString& fileName)
{
    try {
        // The whole text is built before replace() is called. A FileWriteError becomes a
        // PreparedReportError that keeps its cause, so callers handle one error type for both
        // reading and writing.
        AtomicFile::replace(fileName, serialize(report));
    } catch (const FileWriteError& e) {
        throw PreparedReportError(u"Подготовленный отчет «%1» не записан: %2."_s.arg(
            QDir::toNativeSeparators(fileName), e.cause()));
    }
}

// The file name is passed on to parse() for its messages only; the contents are already in memory
// by then.
LaidReport PreparedReportFile::load(const QString& fileName)
{
    QFile f(fileName);
    // Existence is looked at only after opening has failed, to tell a missing file from one that
    // cannot be opened.
    if (!f.open(QIODevice::ReadOnly))
        throw PreparedReportError(u"Подготовленный отчет «%1» не открыт: %2."_s.arg(
            QDir::toNativeSeparators(fileName),
            f.exists() ? u"файл не открывается (%1)"_s.arg(f.errorString()) : u"файл не найден"_s));
    return parse(f.readAll(), fileName);
}

} // namespace kestrel::report
