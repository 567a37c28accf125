/*
 * Turns a ReportTemplate into indented JSON text and back, and loads or saves that text as a file.
 * Writing goes top down: serialize builds a JsonNode tree through pageJson, bandJson and
 * objectJson, and JsonNode::write prints it. Reading mirrors this: parse refuses what is not a
 * template, then readPage, readBand and readObject wrap JSON objects in an ObjectReader, which
 * checks keys, types and ranges and carries the place named in messages. The first fault throws
 * TemplateError, so no half-read template is returned. A key added to the writer must also join
 * the reader's allowed keys, or the written file is refused.
 */
#include "print/engine/TemplateFile.h"

#include "data/AtomicFile.h"
#include "data/SelfContainedSvg.h"
#include "print/engine/TemplateNames.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QSvgRenderer>
#include <algorithm>
#include <concepts>
#include <initializer_list>
#include <utility>

namespace kestrel::report {
namespace {

using namespace Qt::StringLiterals;
using namespace names;

// Object kinds of other report engines that a template may name; this engine draws none of them.
const std::initializer_list<std::pair<QLatin1StringView, QStringView>> foreignKinds = {
    {"chart"_L1, u"диаграмма"},
    {"ole"_L1, u"объект OLE"},
    {"subreport"_L1, u"вложенный отчет"},
    {"crossTab"_L1, u"перекрестная таблица"}};

QString quoted(const QString& s)
{
    return u"«"_s + s + u"»"_s;
}

// ---------------------------------------------------------------- writing

// A JSON value that keeps its members in the order they were added, so that a template reads
// kind, name and geometry first and its bands and objects last.
class JsonNode
{
public:
    // A default node counts as an object without members, so a function can start filling it
    // through operator[] at once.
    JsonNode() = default;
    // Takes whatever QJsonValue can be made from, such as a string, number or bool. The constraint
    // also keeps this template out of node copying: without it, copying a non-const JsonNode would
    // prefer this constructor to the copy constructor.
    template <typename T>
    requires std::constructible_from<QJsonValue, T> JsonNode(T&& v)
        : m_kind(Kind::Scalar), m_scalar(QJsonValue(std::forward<T>(v)))
    {
    }

    // Appends a member on each call and does not look for an existing one, so using a key twice
    // writes it twice. The returned reference is good only until the next member is added, as the
    // vector may then move its contents. The key is kept as a view, so its characters must outlive
    // the node; the callers pass literals.
    JsonNode& operator[](QLatin1StringView key)
    {
        m_kind = Kind::Object;
        m_members.emplace_back(key, JsonNode());
        return m_members.back().second;
    }
    // Makes the node an array, whatever it was before; members added earlier through operator[]
    // would no longer be written.
    void append(JsonNode item)
    {
        m_kind = Kind::Array;
        m_items.push_back(std::move(item));
    }
    // A list that may stay empty has to start here: a default node to which nothing is appended
    // would be written as an object, and ObjectReader::array would refuse it.
    static JsonNode array()
    {
        JsonNode n;
        n.m_kind = Kind::Array;
        return n;
    }

    // Appends the node to the text without a leading indent, since the caller has already placed
    // the cursor after a key or an indent. The depth is that of the line the node starts on: at
    // depth 1 the members get 8 blanks and the closing bracket 4.
    void write(QByteArray& out, int depth) const
    {
        const QByteArray indent(4 * (depth + 1), ' ');
        switch (m_kind) {
        case Kind::Scalar: {
            // QJsonDocument holds only an array or an object at its top, so the scalar is wrapped
            // in a one-element array and the brackets are cut off again: [1.5] has 5 bytes, and
            // the 3 from position 1 are 1.5. Escaping of strings and formatting of numbers are
            // thus left to Qt.
            const QByteArray wrapped = QJsonDocument(QJsonArray{m_scalar}).toJson(QJsonDocument::Compact);
            out += wrapped.mid(1, wrapped.size() - 2);
            break;
        }
        case Kind::Object:
            out += "{\n";
            for (size_t i = 0; i < m_members.size(); ++i) {
                out += indent;
                // The key is written as a scalar node too, which gives it the quotes and the
                // escaping.
                JsonNode(QString(m_members[i].first)).write(out, depth + 1);
                out += ": ";
                m_members[i].second.write(out, depth + 1);
                out += i + 1 < m_members.size() ? ",\n" : "\n";
            }
            out += QByteArray(4 * depth, ' ') + '}';
            break;
        case Kind::Array:
            if (m_items.empty()) {
                out += "[]";
                break;
            }
            out += "[\n";
            for (size_t i = 0; i < m_items.size(); ++i) {
                out += indent;
                m_items[i].write(out, depth + 1);
                out += i + 1 < m_items.size() ? ",\n" : "\n";
            }
            out += QByteArray(4 * depth, ' ') + ']';
            break;
        }
    }

private:
    // Decides which one of the three containers below is written; the other two are ignored.
    enum class Kind { Scalar, Object, Array } m_kind = Kind::Object;
    QJsonValue m_scalar;
    std::vector<std::pair<QLatin1StringView, JsonNode>> m_members;
    std::vector<JsonNode> m_items;
};

JsonNode mmValue(Mm m)
{
    return m.mm();
}

// An opaque colour is written as #rrggbb and any other with its alpha in front: red with alpha 128
// becomes #80ff0000. ObjectReader::color reads both forms.
QString colorText(const QColor& c)
{
    return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

JsonNode lineObject(const Stroke& l)
{
    JsonNode o;
    o["width"_L1] = mmValue(l.width);
    o["style"_L1] = nameOf(lineStyles, l.style);
    o["color"_L1] = colorText(l.color);
    return o;
}

// Splits the base64 text into strings of at most 76 characters, so that a picture is not one huge
// line: 100 bytes give 136 characters, written as 76 and 60. Empty data gives an empty list.
// readPicture joins the strings again before decoding.
JsonNode base64Lines(const QByteArray& data)
{
    const QByteArray b64 = data.toBase64();
    JsonNode lines = JsonNode::array();
    for (qsizetype i = 0; i < b64.size(); i += 76)
        lines.append(QString::fromLatin1(b64.mid(i, 76)));
    return lines;
}

// Writes the common properties first and then those of the object's kind. The keys written for a
// kind must stay within the list that readObject allows for it. Many flags are left out when they
// have the value that readObject assumes for a missing key.
JsonNode objectJson(const ReportObject& ob)
{
    // A default-made object to compare with: text colour, smallest font size, padding and corner
    // radius are written only where they differ from it.
    const ReportObject d;
    JsonNode o;
    o["kind"_L1] = nameOf(objectKinds, ob.kind);
    o["name"_L1] = ob.name;
    o["x"_L1] = mmValue(ob.x);
    o["y"_L1] = mmValue(ob.y);
    o["width"_L1] = mmValue(ob.width);
    o["height"_L1] = mmValue(ob.height);
    if (!ob.visible)
        o["visible"_L1] = false;
    // Lines and rectangles are drawn by their own stroke, and readObject refuses the frame key on
    // them. A rectangle still has a fill, which its own case below writes.
    const bool framed = ob.kind != ObjectKind::Line && ob.kind != ObjectKind::Rectangle;
    if (framed) {
        // The frame key appears only if at least one side is set, and then holds just the sides
        // that are.
        if (ob.frame.any()) {
            JsonNode f;
            const std::pair<QLatin1StringView, const std::optional<Stroke>*> sides[] = {
                {"left"_L1, &ob.frame.left},
                {"top"_L1, &ob.frame.top},
                {"right"_L1, &ob.frame.right},
                {"bottom"_L1, &ob.frame.bottom}};
            for (const auto& [side, line] : sides)
                if (*line)
                    f[side] = lineObject(**line);
            o["frame"_L1] = f;
        }
        if (ob.fill)
            o["fill"_L1] = colorText(*ob.fill);
    }
    switch (ob.kind) {
    case ObjectKind::Text:
    case ObjectKind::RichText: {
        // Rich text shares this branch, but word wrap, shrinking and the smallest font size are
        // written for plain text only, because readObject does not accept them on rich text.
        const bool plain = ob.kind == ObjectKind::Text;
        o["text"_L1] = ob.text;
        JsonNode font;
        font["family"_L1] = ob.font.family;
        font["size"_L1] = ob.font.sizePt;
        if (ob.font.bold)
            font["bold"_L1] = true;
        if (ob.font.italic)
            font["italic"_L1] = true;
        if (ob.font.underline)
            font["underline"_L1] = true;
        o["font"_L1] = font;
        if (ob.textColor != d.textColor)
            o["color"_L1] = colorText(ob.textColor);
        o["align"_L1] = nameOf(hAligns, ob.hAlign);
        o["valign"_L1] = nameOf(vAligns, ob.vAlign);
        if (plain && ob.wordWrap)
            o["wordWrap"_L1] = true;
        if (plain && ob.shrinkToFit)
            o["shrinkToFit"_L1] = true;
        if (ob.growBand)
            o["growBand"_L1] = true;
        if (plain && ob.minFontPt != d.minFontPt)
            o["minFontSize"_L1] = ob.minFontPt;
        if (ob.padding != d.padding)
            o["padding"_L1] = mmValue(ob.padding);
        break;
    }
    case ObjectKind::Line:
        o["line"_L1] = lineObject(ob.line);
        break;
    case ObjectKind::Rectangle:
        o["line"_L1] = lineObject(ob.line);
        if (ob.fill)
            o["fill"_L1] = colorText(*ob.fill);
        if (ob.cornerRadius != d.cornerRadius)
            o["cornerRadius"_L1] = mmValue(ob.cornerRadius);
        break;
    case ObjectKind::Picture:
        o["format"_L1] = nameOf(pictureFormats, ob.pictureFormat);
        o["data"_L1] = base64Lines(ob.pictureData);
        if (!ob.keepAspect)
            o["keepAspect"_L1] = false;
        break;
    case ObjectKind::CheckBox:
        o["expression"_L1] = ob.expression;
        o["mark"_L1] = nameOf(checkMarks, ob.mark);
        o["line"_L1] = lineObject(ob.line);
        break;
    case ObjectKind::Barcode:
        o["symbology"_L1] = nameOf(symbologies, ob.symbology);
        o["text"_L1] = ob.text;
        break;
    }
    return o;
}

JsonNode bandJson(const Band& b)
{
    JsonNode o;
    o["kind"_L1] = nameOf(bandKinds, b.kind);
    o["name"_L1] = b.name;
    o["height"_L1] = mmValue(b.height);
    if (b.growing)
        o["growing"_L1] = true;
    // readBand demands a data set on this kind of band and refuses both keys on the others, so
    // they are written here only.
    if (b.kind == BandKind::MasterData) {
        o["dataSet"_L1] = b.dataSet;
        if (b.newPagePerRow)
            o["newPagePerRow"_L1] = true;
    }
    JsonNode objects = JsonNode::array();
    for (const ReportObject& ob : b.objects)
        objects.append(objectJson(ob));
    o["objects"_L1] = objects;
    return o;
}

JsonNode pageJson(const ReportPage& p)
{
    JsonNode o;
    o["name"_L1] = p.name;
    o["paper"_L1] = p.paper;
    // An empty size means that the paper has no standard name. Only then is the size written, as
    // readPage refuses explicit sizes beside a named paper.
    if (namedPaperMm(p.paper).isEmpty()) {
        o["paperWidth"_L1] = mmValue(p.paperWidth);
        o["paperHeight"_L1] = mmValue(p.paperHeight);
    }
    o["orientation"_L1] = nameOf(orientations, p.orientation);
    JsonNode m;
    m["left"_L1] = mmValue(p.margins.left);
    m["top"_L1] = mmValue(p.margins.top);
    m["right"_L1] = mmValue(p.margins.right);
    m["bottom"_L1] = mmValue(p.margins.bottom);
    o["margins"_L1] = m;
    JsonNode bands = JsonNode::array();
    for (const Band& b : p.bands)
        bands.append(bandJson(b));
    o["bands"_L1] = bands;
    return o;
}

// ---------------------------------------------------------------- reading

// Reads one JSON object, knowing where it stands in the template for the messages, and checks that
// every key it holds is one this format knows.
class ObjectReader
{
public:
    // Keeps its own copy of the object, so a reader may be built from a temporary such as
    // v.toObject(). The place is empty for the root of the template.
    ObjectReader(const QJsonObject& o, QString where, const QString& fileName)
        : m_o(o), m_where(std::move(where)), m_file(fileName)
    {
    }

    // Builds the one form of message used for faults in the content: the file, the place if there
    // is one, and the fault. All three go into a single arg() call, which replaces the markers in
    // one pass, so a file name that contains %2 is not filled in by mistake. As it does not
    // return, callers may use a value right after checking it.
    [[noreturn]] void fail(const QString& what) const
    {
        throw TemplateError(u"Шаблон печатной формы %1 не прочитан: %2%3."_s.arg(
            quoted(QDir::toNativeSeparators(m_file)), m_where.isEmpty() ? QString() : m_where + u": "_s,
            what));
    }

    void allowOnly(std::initializer_list<QLatin1StringView> keys) const
    {
        for (auto it = m_o.begin(); it != m_o.end(); ++it) {
            bool known = false;
            for (QLatin1StringView k : keys)
                known = known || it.key() == k;
            if (!known)
                fail(u"неизвестное свойство %1"_s.arg(quoted(it.key())));
        }
    }

    bool has(QLatin1StringView key) const { return m_o.contains(key); }

    // Only a missing key fails here. A key with the value null counts as present and is refused by
    // the type checks of the callers.
    QJsonValue required(QLatin1StringView key) const
    {
        if (!m_o.contains(key))
            fail(u"нет свойства %1"_s.arg(quoted(key)));
        return m_o.value(key);
    }

    // The default stands in for a missing key only; a value of another type fails even where the
    // property is optional. The same holds for number() and boolean().
    QString string(QLatin1StringView key, const QString& def = {}, bool mustHave = false) const
    {
        if (!mustHave && !m_o.contains(key))
            return def;
        const QJsonValue v = required(key);
        if (!v.isString())
            fail(u"свойство %1 должно быть строкой"_s.arg(quoted(key)));
        return v.toString();
    }

    double number(QLatin1StringView key, double def, bool mustHave = false) const
    {
        if (!mustHave && !m_o.contains(key))
            return def;
        const QJsonValue v = required(key);
        if (!v.isDouble())
            fail(u"свойство %1 должно быть числом"_s.arg(quoted(key)));
        return v.toDouble();
    }

    // A length in mm; the sheet of any printer is well within ±10 m.
    Mm length(QLatin1StringView key, bool mustHave = true, bool mayBeNegative = false) const
    {
        // An optional length that is missing reads as 0, which passes the check below. Both limits
        // are themselves allowed: 10000 is accepted, 10000.5 is not. The range is checked before
        // the conversion to Mm.
        const double v = number(key, 0, mustHave);
        if (v < (mayBeNegative ? -10000.0 : 0.0) || v > 10000.0)
            fail(u"длина %1 = %2 мм вне допустимых пределов"_s.arg(quoted(key)).arg(v));
        return Mm::fromMm(v);
    }

    bool boolean(QLatin1StringView key, bool def) const
    {
        if (!m_o.contains(key))
            return def;
        const QJsonValue v = m_o.value(key);
        if (!v.isBool())
            fail(u"свойство %1 должно быть true или false"_s.arg(quoted(key)));
        return v.toBool();
    }

    QColor color(QLatin1StringView key) const
    {
        const QString s = string(key, {}, true);
        const QColor c = QColor::fromString(s);
        // QColor also understands colour names, so "red" would be valid; the test for # keeps to
        // the numeric notation.
        if (!s.startsWith(u'#') || !c.isValid())
            fail(u"цвет %1 = %2 не в виде #rrggbb"_s.arg(quoted(key), quoted(s)));
        return c;
    }

    // Looks the text up in one of the name tables; the match is exact, so "Left" is not "left".
    // The default serves only an optional key that is missing: a present but unknown word fails,
    // with the allowed words listed in table order. The function can end without a return because
    // fail() throws.
    template <typename E>
    E choice(QLatin1StringView key, const Names<E>& names, E def, bool mustHave = false) const
    {
        if (!mustHave && !m_o.contains(key))
            return def;
        const QString s = string(key, {}, true);
        for (const auto& [v, n] : names)
            if (s == n)
                return v;
        QStringList allowed;
        for (const auto& [v, n] : names)
            allowed << n;
        fail(u"свойство %1 = %2, а допустимы: %3"_s.arg(quoted(key), quoted(s), allowed.join(u", "_s)));
    }

    // Reads a nested object that must be there; callers ask has() first where it is optional. The
    // place is the full text for messages, not something added to this reader's own place.
    ObjectReader child(QLatin1StringView key, const QString& where) const
    {
        const QJsonValue v = required(key);
        if (!v.isObject())
            fail(u"свойство %1 должно быть объектом"_s.arg(quoted(key)));
        return ObjectReader(v.toObject(), where, m_file);
    }

    QJsonArray array(QLatin1StringView key) const
    {
        const QJsonValue v = required(key);
        if (!v.isArray())
            fail(u"свойство %1 должно быть списком"_s.arg(quoted(key)));
        return v.toArray();
    }

    ObjectReader element(const QJsonValue& v, const QString& where) const
    {
        // The value is no object, so no reader can be made for it; a temporary one over the
        // present object serves only to report the fault at the element's place.
        if (!v.isObject())
            ObjectReader(m_o, where, m_file).fail(u"ожидался объект"_s);
        return ObjectReader(v.toObject(), where, m_file);
    }

    const QString& where() const { return m_where; }
    const QString& file() const { return m_file; }

private:
    QJsonObject m_o;
    QString m_where;
    QString m_file;
};

// The width must be given, the style falls back to solid, and a missing colour leaves the one that
// a new Stroke has.
Stroke readLine(const ObjectReader& r)
{
    r.allowOnly({"width"_L1, "style"_L1, "color"_L1});
    Stroke l;
    l.width = r.length("width"_L1);
    l.style = r.choice("style"_L1, lineStyles, LineStyle::Solid);
    if (r.has("color"_L1))
        l.color = r.color("color"_L1);
    return l;
}

// Joins the strings first and decodes them as a whole, so the text may be split at any point.
// Decoding is strict: a foreign character fails instead of being skipped. The picture is then
// opened as the declared format, so a damaged one, or a PNG declared as SVG, stops the loading and
// not a later print.
QByteArray readPicture(const ObjectReader& r, PictureFormat format)
{
    QByteArray b64;
    for (const QJsonValue& v : r.array("data"_L1)) {
        if (!v.isString())
            r.fail(u"данные картинки должны быть строками base64"_s);
        b64 += v.toString().toLatin1();
    }
    auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        r.fail(u"данные картинки не в кодировке base64"_s);
    // For SVG the check runs on the result of selfContainedSvg, yet the function returns the
    // decoded bytes themselves, so saving writes back the same data.
    const bool readable = format == PictureFormat::Png ? !QImage::fromData(*decoded, "PNG").isNull()
                                                       : QSvgRenderer(selfContainedSvg(*decoded)).isValid();
    if (!readable)
        r.fail(u"картинка испорчена: это не %1"_s.arg(format == PictureFormat::Png ? u"PNG"_s : u"SVG"_s));
    return *decoded;
}

// Reads the object in two steps, for the sake of the messages: a first reader knows only the
// number, counted from 1, and fetches the name; a second one then uses the name if there is one.
// Common properties come before those of the kind, since the kind decides which other keys are
// allowed.
ReportObject readObject(const ObjectReader& band, const QJsonValue& v, int index)
{
    const QString fallback = band.where() + u", объект %1"_s.arg(index + 1);
    ObjectReader r = band.element(v, fallback);
    const QString name = r.string("name"_L1);
    r = ObjectReader(v.toObject(),
                     band.where() + u", объект "_s +
                         (name.isEmpty() ? QString::number(index + 1) : quoted(name)),
                     band.file());

    // Kinds known from other engines are looked for before choice(), which would only call them
    // unknown. Here case is ignored, so "Chart" and "chart" both get the message saying that the
    // kind is not supported.
    const QString kindText = r.string("kind"_L1, {}, true);
    for (const auto& [kind, title] : foreignKinds)
        if (kindText.compare(kind, Qt::CaseInsensitive) == 0)
            r.fail(u"вид объекта %1 (%2) не поддерживается"_s.arg(quoted(kindText), title));
    ReportObject ob;
    ob.kind = r.choice("kind"_L1, objectKinds, ObjectKind::Text, true);
    ob.name = name;
    const bool isLine = ob.kind == ObjectKind::Line;
    // The position may be negative for every kind, but the size only for a line, which can thus
    // run to the left or upwards from its starting point: a width of -20 at x 50 ends at 30.
    ob.x = r.length("x"_L1, true, true);
    ob.y = r.length("y"_L1, true, true);
    ob.width = r.length("width"_L1, true, isLine);
    ob.height = r.length("height"_L1, true, isLine);

    // Shared by the kinds that have a frame; lines and rectangles do not call it, just as
    // objectJson writes no frame for them. Sides that are missing stay unset.
    auto readFrameAndFill = [&] {
        if (r.has("frame"_L1)) {
            const ObjectReader f = r.child("frame"_L1, r.where() + u", рамка"_s);
            f.allowOnly({"left"_L1, "top"_L1, "right"_L1, "bottom"_L1});
            const std::pair<QLatin1StringView, std::optional<Stroke>*> sides[] = {
                {"left"_L1, &ob.frame.left},
                {"top"_L1, &ob.frame.top},
                {"right"_L1, &ob.frame.right},
                {"bottom"_L1, &ob.frame.bottom}};
            for (const auto& [side, line] : sides)
                if (f.has(side))
                    *line = readLine(f.child(side, f.where()));
        }
        if (r.has("fill"_L1))
            ob.fill = r.color("fill"_L1);
    };
    ob.visible = r.boolean("visible"_L1, true);
    const auto common = {"kind"_L1, "name"_L1, "x"_L1, "y"_L1, "width"_L1, "height"_L1, "visible"_L1};
    // Does the work of allowOnly for a list put together at run time from the common keys and
    // those of the kind; allowOnly takes an initializer list, which cannot be joined with another.
    auto allow = [&](std::initializer_list<QLatin1StringView> own) {
        std::vector<QLatin1StringView> all(common);
        all.insert(all.end(), own.begin(), own.end());
        const QJsonObject given = v.toObject();
        for (auto it = given.begin(); it != given.end(); ++it)
            if (std::find(all.begin(), all.end(), it.key()) == all.end())
                r.fail(u"неизвестное свойство %1"_s.arg(quoted(it.key())));
    };

    switch (ob.kind) {
    case ObjectKind::Text:
    case ObjectKind::RichText: {
        if (ob.kind == ObjectKind::Text)
            allow({"frame"_L1, "fill"_L1, "text"_L1, "font"_L1, "color"_L1, "align"_L1, "valign"_L1,
                   "wordWrap"_L1, "shrinkToFit"_L1, "growBand"_L1, "minFontSize"_L1, "padding"_L1});
        else
            allow({"frame"_L1, "fill"_L1, "text"_L1, "font"_L1, "color"_L1, "align"_L1, "valign"_L1,
                   "growBand"_L1, "padding"_L1});
        readFrameAndFill();
        ob.text = r.string("text"_L1);
        // A missing font, family or size keeps what a new ReportObject has. The range is tested
        // after the fallback, so it covers the default size as well.
        if (r.has("font"_L1)) {
            const ObjectReader f = r.child("font"_L1, r.where() + u", шрифт"_s);
            f.allowOnly({"family"_L1, "size"_L1, "bold"_L1, "italic"_L1, "underline"_L1});
            ob.font.family = f.string("family"_L1, ob.font.family);
            ob.font.sizePt = f.number("size"_L1, ob.font.sizePt);
            if (ob.font.sizePt < 1 || ob.font.sizePt > 500)
                f.fail(u"размер шрифта %1 пт вне пределов 1–500"_s.arg(ob.font.sizePt));
            ob.font.bold = f.boolean("bold"_L1, false);
            ob.font.italic = f.boolean("italic"_L1, false);
            ob.font.underline = f.boolean("underline"_L1, false);
        }
        if (r.has("color"_L1))
            ob.textColor = r.color("color"_L1);
        ob.hAlign = r.choice("align"_L1, hAligns, HAlign::Left);
        ob.vAlign = r.choice("valign"_L1, vAligns, VAlign::Top);
        // For rich text the list above has already refused wordWrap and shrinkToFit, so these two
        // calls find no key and give false.
        ob.wordWrap = r.boolean("wordWrap"_L1, false);
        ob.shrinkToFit = r.boolean("shrinkToFit"_L1, false);
        ob.growBand = r.boolean("growBand"_L1, false);
        ob.minFontPt = r.number("minFontSize"_L1, ob.minFontPt);
        if (ob.minFontPt < 1 || ob.minFontPt > ob.font.sizePt)
            r.fail(u"наименьший размер шрифта %1 пт должен быть от 1 до размера шрифта"_s.arg(ob.minFontPt));
        ob.padding = r.length("padding"_L1, false);
        break;
    }
    case ObjectKind::Line:
        allow({"line"_L1});
        ob.line = readLine(r.child("line"_L1, r.where() + u", линия"_s));
        break;
    case ObjectKind::Rectangle:
        allow({"line"_L1, "fill"_L1, "cornerRadius"_L1});
        ob.line = readLine(r.child("line"_L1, r.where() + u", линия"_s));
        if (r.has("fill"_L1))
            ob.fill = r.color("fill"_L1);
        ob.cornerRadius = r.length("cornerRadius"_L1, false);
        break;
    case ObjectKind::Picture:
        allow({"frame"_L1, "fill"_L1, "format"_L1, "data"_L1, "keepAspect"_L1});
        readFrameAndFill();
        ob.pictureFormat = r.choice("format"_L1, pictureFormats, PictureFormat::Png, true);
        ob.pictureData = readPicture(r, ob.pictureFormat);
        ob.keepAspect = r.boolean("keepAspect"_L1, true);
        break;
    case ObjectKind::CheckBox:
        allow({"frame"_L1, "fill"_L1, "expression"_L1, "mark"_L1, "line"_L1});
        readFrameAndFill();
        ob.expression = r.string("expression"_L1, {}, true);
        ob.mark = r.choice("mark"_L1, checkMarks, CheckMark::Cross);
        ob.line = readLine(r.child("line"_L1, r.where() + u", линия"_s));
        break;
    case ObjectKind::Barcode:
        allow({"frame"_L1, "fill"_L1, "symbology"_L1, "text"_L1});
        readFrameAndFill();
        ob.symbology = r.choice("symbology"_L1, symbologies, Symbology::Qr, true);
        ob.text = r.string("text"_L1, {}, true);
        break;
    }
    return ob;
}

// Names the band in messages as readObject names an object: by number until the name has been
// read, then by name. Objects keep the order of the file.
Band readBand(const ObjectReader& page, const QJsonValue& v, int index)
{
    ObjectReader r = page.element(v, page.where() + u", полоса %1"_s.arg(index + 1));
    const QString name = r.string("name"_L1);
    if (!name.isEmpty())
        r = ObjectReader(v.toObject(), page.where() + u", полоса "_s + quoted(name), page.file());
    r.allowOnly(
        {"kind"_L1, "name"_L1, "height"_L1, "growing"_L1, "dataSet"_L1, "newPagePerRow"_L1, "objects"_L1});
    Band b;
    b.kind = r.choice("kind"_L1, bandKinds, BandKind::MasterData, true);
    b.name = name;
    b.height = r.length("height"_L1);
    b.growing = r.boolean("growing"_L1, false);
    // The keys passed allowOnly because it knows nothing of the kind; here they are refused on
    // bands without data instead of being silently dropped, as the next save would not write them.
    if (b.kind == BandKind::MasterData) {
        b.dataSet = r.string("dataSet"_L1, {}, true);
        b.newPagePerRow = r.boolean("newPagePerRow"_L1, false);
    } else if (r.has("dataSet"_L1) || r.has("newPagePerRow"_L1)) {
        r.fail(u"набор данных и новая страница на строку бывают только у полосы данных"_s);
    }
    const QJsonArray objects = r.array("objects"_L1);
    for (int i = 0; i < objects.size(); ++i)
        b.objects.push_back(readObject(r, objects[i], i));
    return b;
}

// Fills the paper, its size and the orientation before asking the page for its sheet, against
// which the margins are then checked. Margins are required, all four of them.
ReportPage readPage(const ObjectReader& root, const QJsonValue& v, int index)
{
    const ObjectReader r = root.element(v, u"страница %1"_s.arg(index + 1));
    r.allowOnly({"name"_L1, "paper"_L1, "paperWidth"_L1, "paperHeight"_L1, "orientation"_L1, "margins"_L1,
                 "bands"_L1});
    ReportPage p;
    p.name = r.string("name"_L1);
    p.paper = r.string("paper"_L1, p.paper);
    // The word custom is itself no named paper, so it takes this branch together with unknown
    // names, and the test inside tells them apart.
    if (namedPaperMm(p.paper).isEmpty()) {
        if (p.paper != "custom"_L1)
            r.fail(u"формат бумаги %1 неизвестен (A3, A4, A5, Letter или custom)"_s.arg(quoted(p.paper)));
        p.paperWidth = r.length("paperWidth"_L1);
        p.paperHeight = r.length("paperHeight"_L1);
        // length() lets 0 through, so it is excluded here. The test looks at the stored
        // hundredths, which also catches a positive length too small to be kept.
        if (p.paperWidth.hundredths == 0 || p.paperHeight.hundredths == 0)
            r.fail(u"размер бумаги не может быть нулевым"_s);
    } else if (r.has("paperWidth"_L1) || r.has("paperHeight"_L1)) {
        r.fail(u"размеры бумаги задаются только для формата custom"_s);
    }
    p.orientation = r.choice("orientation"_L1, orientations, Orientation::Portrait);
    const ObjectReader m = r.child("margins"_L1, r.where() + u", поля"_s);
    m.allowOnly({"left"_L1, "top"_L1, "right"_L1, "bottom"_L1});
    p.margins = {m.length("left"_L1), m.length("top"_L1), m.length("right"_L1), m.length("bottom"_L1)};
    const QSizeF sheet = p.sheetMm();
    // Margins that together equal the sheet are refused too, since no width is left: on a sheet
    // 210 mm wide, 100 and 110 fail while 100 and 109 pass.
    if ((p.margins.left + p.margins.right).mm() >= sheet.width() ||
        (p.margins.top + p.margins.bottom).mm() >= sheet.height())
        r.fail(u"поля не оставляют места на листе"_s);
    const QJsonArray bands = r.array("bands"_L1);
    for (int i = 0; i < bands.size(); ++i)
        p.bands.push_back(readBand(r, bands[i], i));
    return p;
}

int lineOf(const QByteArray& text, int offset)
{
    return int(text.left(offset).count('\n')) + 1;
}

} // namespace

// Goes from coarse checks to fine ones, so that the message names the real trouble: empty, binary,
// broken JSON, another kind of JSON, another version, and only then single properties.
ReportTemplate TemplateFile::parse(const QByteArray& text, const QString& fileName)
{
    // Holds no object; it exists so that faults found before there is a JSON root can use fail().
    const ObjectReader top(QJsonObject(), QString(), fileName);
    if (text.trimmed().isEmpty())
        top.fail(u"файл пуст"_s);
    // Decoding tells whether the bytes are UTF-8 text at all.
    QStringDecoder utf8(QStringDecoder::Utf8);
    // decode() works only when its result is turned into a QString, so this variable is needed for
    // hasError() to tell anything. A zero byte is valid UTF-8 and is therefore looked for
    // separately.
    const QString decoded = utf8.decode(text);
    if (text.contains('\0') || utf8.hasError())
        top.fail(u"это двоичный файл, а шаблон — текст в формате JSON"_s);
    QJsonParseError error;
    // A byte-order mark that an editor may have put in front is no part of the text.
    const QJsonDocument doc =
        QJsonDocument::fromJson(text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text, &error);
    if (error.error != QJsonParseError::NoError) {
        // An error at the last byte or beyond means that the parser ran out of text, as do the
        // codes for something left open; both are reported as a truncated file.
        const bool cut = error.offset >= text.trimmed().size() - 1 ||
                         error.error == QJsonParseError::UnterminatedObject ||
                         error.error == QJsonParseError::UnterminatedArray ||
                         error.error == QJsonParseError::UnterminatedString;
        if (cut)
            top.fail(u"текст обрывается в строке %1 — файл обрезан"_s.arg(lineOf(text, error.offset)));
        top.fail(u"это не текст в формате JSON (ошибка в строке %1)"_s.arg(lineOf(text, error.offset)));
    }
    // A missing key gives an undefined value, which differs from the name as well, so one
    // comparison covers both cases.
    if (!doc.isObject() || doc.object().value("format"_L1) != QLatin1StringView(FormatName))
        top.fail(u"это не шаблон печатной формы (нет ключа \"format\": \"%1\")"_s.arg(
            QLatin1StringView(FormatName)));
    const ObjectReader r(doc.object(), QString(), fileName);
    // The version is checked before allowOnly: a file of another version may hold keys unknown
    // here, and the message should then speak of the version and not of a property. A version
    // written as a string, "1", is refused.
    const QJsonValue version = r.required("version"_L1);
    if (!version.isDouble() || version.toDouble() != Version)
        r.fail(u"версия формата %1 не поддерживается (программа читает версию %2)"_s.arg(
            version.isDouble() ? QString::number(version.toDouble()) : quoted(version.toVariant().toString()),
            QString::number(Version)));
    r.allowOnly({"format"_L1, "version"_L1, "title"_L1, "pages"_L1});
    ReportTemplate t;
    t.title = r.string("title"_L1);
    const QJsonArray pages = r.array("pages"_L1);
    if (pages.isEmpty())
        r.fail(u"в шаблоне нет ни одной страницы"_s);
    for (int i = 0; i < pages.size(); ++i)
        t.pages.push_back(readPage(r, pages[i], i));
    return t;
}

// The order of the assignments is the order of the keys in the file. The text ends with a line
// break after the last bracket.
QByteArray TemplateFile::serialize(const ReportTemplate& t)
{
    JsonNode o;
    o["format"_L1] = QLatin1StringView(FormatName);
    o["version"_L1] = Version;
    o["title"_L1] = t.title;
    JsonNode pages = JsonNode::array();
    for (const ReportPage& p : t.pages)
        pages.append(pageJson(p));
    o["pages"_L1] = std::move(pages);
    QByteArray text;
    o.write(text, 0);
    return text + '\n';
}

// Whether the file exists is asked only after opening has failed, to tell a missing file from one
// that cannot be read. Faults in the content are thrown by parse under the same file name.
ReportTemplate TemplateFile::load(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw TemplateError(u"Шаблон печатной формы %1 не прочитан: %2."_s.arg(
            quoted(QDir::toNativeSeparators(fileName)),
            f.exists() ? u"файл не открывается (%1)"_s.arg(f.errorString()) : u"файл не найден"_s));
    return parse(f.readAll(), fileName);
}

void TemplateFile::save(const ReportTemplate& t, const QString& fileName)
{
    try {
        // The text is complete before replace() is called. Only FileWriteError is turned into a
        // TemplateError; other exceptions pass through unchanged.
        AtomicFile::replace(fileName, serialize(t));
    } catch (const FileWriteError& e) {
        throw TemplateError(u"Шаблон печатной формы %1 не записан: %2."_s.arg(
            quoted(QDir::toNativeSeparators(fileName)), e.cause()));
    }
}

std::vector<ObjectKind> TemplateFile::objectKinds()
{
    std::vector<ObjectKind> kinds;
    // The bare name would mean this function itself; with the namespace in front, lookup reaches
    // the name table through the using directive above.
    for (const auto& [kind, name] : report::objectKinds)
        kinds.push_back(kind);
    return kinds;
}

// A kind without a row in the table gives an empty string.
QString TemplateFile::kindName(ObjectKind kind)
{
    return nameOf(report::objectKinds, kind);
}

} // namespace kestrel::report
