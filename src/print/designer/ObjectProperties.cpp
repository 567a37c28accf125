/*
 * Presents the fields of a report object as one uniform set of properties, each read and written
 * as a QVariant. A Prop value is the key throughout: one table gives its label, editor type and
 * choices, one test tells whether an object kind has it, and a getter and a setter move the value.
 * Both of these run that test first, so a property foreign to the kind is neither read nor
 * written. Values travel in panel form: lengths as millimetres, colours as text, choices as an
 * index. Apart from constant tables no state is kept here; all changes land in the ReportObject
 * passed in.
 */
#include "print/designer/ObjectProperties.h"

#include "print/engine/TemplateFile.h"

#include <algorithm>

namespace kestrel::designer {

using namespace Qt::StringLiterals;
using report::Mm;
using report::ObjectKind;
using report::ReportObject;

namespace {

// Kinds with four optional frame sides. A rectangle is not among them: its outline is its line
// stroke, so it gets the line properties instead.
bool framed(ObjectKind k)
{
    return k == ObjectKind::Text || k == ObjectKind::Picture || k == ObjectKind::CheckBox;
}

// Kinds drawn with the object's own line stroke. A check box is in both groups, so it shows frame
// and line properties together, and the two are set independently.
bool stroked(ObjectKind k)
{
    return k == ObjectKind::Line || k == ObjectKind::Rectangle || k == ObjectKind::CheckBox;
}

// Maps a frame property to the matching optional stroke inside the object, so reading and writing
// share one mapping. The pointer is into ob and lives no longer than it. Other properties give
// null, and callers dereference without checking, so call it with the four side properties alone.
std::optional<report::Stroke>* side(ReportObject& ob, Prop p)
{
    switch (p) {
    case Prop::FrameLeft:
        return &ob.frame.left;
    case Prop::FrameTop:
        return &ob.frame.top;
    case Prop::FrameRight:
        return &ob.frame.right;
    case Prop::FrameBottom:
        return &ob.frame.bottom;
    default:
        return nullptr;
    }
}

// Opaque colours are written as #rrggbb, others with the alpha first: red at alpha 128 becomes
// #80ff0000. parseColor reads both forms back, so a half-transparent colour survives a trip
// through the panel.
QString colorText(const QColor& c)
{
    return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

std::optional<QColor> parseColor(const QVariant& v)
{
    const QString s = v.toString().trimmed();
    const QColor c = QColor::fromString(s);
    // QColor also understands names such as "red"; requiring the # limits input to the hex forms.
    if (!s.startsWith(u'#') || !c.isValid())
        return std::nullopt;
    return c;
}

// A length typed in the panel, within what the template file accepts.
std::optional<Mm> length(const QVariant& v, bool mayBeNegative)
{
    bool ok = false;
    const double mm = v.toDouble(&ok);
    // Both limits are inclusive: 10000 passes and 10000.5 does not, while -3 passes just where
    // negatives are allowed. Text that is no number, such as "2,5" with a comma, fails through ok
    // rather than turning into 0.
    if (!ok || mm > 10000 || mm < (mayBeNegative ? -10000 : 0))
        return std::nullopt;
    return Mm::fromMm(mm);
}

} // namespace

// Rows must stand in the order of the Prop enumerators, because propInfo finds a row by position.
// Choice labels must likewise follow the numeric order of their enums, since the label's index is
// what gets stored. The table is built on the first call and the returned reference stays valid
// afterwards.
const std::vector<PropInfo>& allProps()
{
    static const std::vector<PropInfo> props = {
        {Prop::Name, u"Имя"_s, PropType::Text},
        {Prop::X, u"Слева, мм"_s, PropType::Length},
        {Prop::Y, u"Сверху, мм"_s, PropType::Length},
        {Prop::Width, u"Ширина, мм"_s, PropType::Length},
        {Prop::Height, u"Высота, мм"_s, PropType::Length},
        {Prop::Text, u"Текст"_s, PropType::Text},
        {Prop::FontFamily, u"Шрифт"_s, PropType::Text},
        {Prop::FontSize, u"Размер шрифта, пт"_s, PropType::Number},
        {Prop::Bold, u"Жирный"_s, PropType::Flag},
        {Prop::Italic, u"Курсив"_s, PropType::Flag},
        {Prop::Underline, u"Подчеркнутый"_s, PropType::Flag},
        {Prop::TextColor, u"Цвет текста"_s, PropType::Color},
        {Prop::HAlign, u"По горизонтали"_s, PropType::Choice, {u"влево"_s, u"по центру"_s, u"вправо"_s}},
        {Prop::VAlign, u"По вертикали"_s, PropType::Choice, {u"вверх"_s, u"по центру"_s, u"вниз"_s}},
        {Prop::WordWrap, u"Переносить слова"_s, PropType::Flag},
        {Prop::ShrinkToFit, u"Уменьшать шрифт"_s, PropType::Flag},
        {Prop::GrowBand, u"Растягивать полосу"_s, PropType::Flag},
        {Prop::MinFontSize, u"Наименьший шрифт, пт"_s, PropType::Number},
        {Prop::Padding, u"Отступ, мм"_s, PropType::Length},
        {Prop::FrameLeft, u"Рамка слева"_s, PropType::Flag},
        {Prop::FrameTop, u"Рамка сверху"_s, PropType::Flag},
        {Prop::FrameRight, u"Рамка справа"_s, PropType::Flag},
        {Prop::FrameBottom, u"Рамка снизу"_s, PropType::Flag},
        {Prop::FrameWidth, u"Толщина рамки, мм"_s, PropType::Length},
        {Prop::Fill, u"Заливка"_s, PropType::Color},
        {Prop::LineWidth, u"Толщина линии, мм"_s, PropType::Length},
        {Prop::LineStyle,
         u"Вид линии"_s,
         PropType::Choice,
         {u"сплошная"_s, u"штрихи"_s, u"точки"_s, u"штрих-точка"_s, u"штрих-точка-точка"_s}},
        {Prop::LineColor, u"Цвет линии"_s, PropType::Color},
        {Prop::CornerRadius, u"Скругление, мм"_s, PropType::Length},
        {Prop::KeepAspect, u"Сохранять пропорции"_s, PropType::Flag},
        {Prop::Expression, u"Условие отметки"_s, PropType::Text},
        {Prop::Mark, u"Отметка"_s, PropType::Choice, {u"крестик"_s, u"галочка"_s}},
    };
    return props;
}

const PropInfo& propInfo(Prop p)
{
    // Direct indexing with no search or bounds check: a property added to the enum without its row
    // at the same place would give the wrong info or read past the end.
    return allProps()[size_t(p)];
}

// The single rule for which kind has which property. The switch has no default, so a compiler can
// warn when a new property is not sorted in here; until it is, the property applies to nothing.
bool applies(Prop p, ObjectKind kind)
{
    switch (p) {
    case Prop::Name:
    case Prop::X:
    case Prop::Y:
    case Prop::Width:
    case Prop::Height:
        return true;
    case Prop::Text:
    case Prop::FontFamily:
    case Prop::FontSize:
    case Prop::Bold:
    case Prop::Italic:
    case Prop::Underline:
    case Prop::TextColor:
    case Prop::HAlign:
    case Prop::VAlign:
    case Prop::WordWrap:
    case Prop::ShrinkToFit:
    case Prop::GrowBand:
    case Prop::MinFontSize:
    case Prop::Padding:
        return kind == ObjectKind::Text;
    case Prop::FrameLeft:
    case Prop::FrameTop:
    case Prop::FrameRight:
    case Prop::FrameBottom:
    case Prop::FrameWidth:
        return framed(kind);
    case Prop::Fill:
        return framed(kind) || kind == ObjectKind::Rectangle;
    case Prop::LineWidth:
    case Prop::LineStyle:
    case Prop::LineColor:
        return stroked(kind);
    case Prop::CornerRadius:
        return kind == ObjectKind::Rectangle;
    case Prop::KeepAspect:
        return kind == ObjectKind::Picture;
    case Prop::Expression:
    case Prop::Mark:
        return kind == ObjectKind::CheckBox;
    }
    return false;
}

// An invalid QVariant means the kind lacks the property, which differs from an empty string, as an
// absent fill gives. Values come in the form setPropValue accepts.
QVariant propValue(const ReportObject& ob, Prop p)
{
    if (!applies(p, ob.kind))
        return {};
    switch (p) {
    case Prop::Name:
        return ob.name;
    case Prop::X:
        return ob.x.mm();
    case Prop::Y:
        return ob.y.mm();
    case Prop::Width:
        return ob.width.mm();
    case Prop::Height:
        return ob.height.mm();
    case Prop::Text:
        return ob.text;
    case Prop::FontFamily:
        return ob.font.family;
    case Prop::FontSize:
        return ob.font.sizePt;
    case Prop::Bold:
        return ob.font.bold;
    case Prop::Italic:
        return ob.font.italic;
    case Prop::Underline:
        return ob.font.underline;
    case Prop::TextColor:
        return colorText(ob.textColor);
    case Prop::HAlign:
        return int(ob.hAlign);
    case Prop::VAlign:
        return int(ob.vAlign);
    case Prop::WordWrap:
        return ob.wordWrap;
    case Prop::ShrinkToFit:
        return ob.shrinkToFit;
    case Prop::GrowBand:
        return ob.growBand;
    case Prop::MinFontSize:
        return ob.minFontPt;
    case Prop::Padding:
        return ob.padding.mm();
    case Prop::FrameLeft:
    case Prop::FrameTop:
    case Prop::FrameRight:
    case Prop::FrameBottom:
        // The cast is there because side takes a mutable object; the result is only tested, so ob
        // is not changed.
        return side(const_cast<ReportObject&>(ob), p)->has_value();
    case Prop::FrameWidth: {
        // The first side present, in the order left, top, right, bottom, speaks for the whole
        // frame. With no left side, a top of 0.3 mm and a right of 0.5 mm, the answer is 0.3.
        for (const auto* s : {&ob.frame.left, &ob.frame.top, &ob.frame.right, &ob.frame.bottom})
            if (*s)
                return (*s)->width.mm();
        // With no side on, show the width of a default stroke, which is also what the first side
        // switched on will get.
        return report::Stroke().width.mm();
    }
    case Prop::Fill:
        return ob.fill ? colorText(*ob.fill) : QString();
    case Prop::LineWidth:
        return ob.line.width.mm();
    case Prop::LineStyle:
        return int(ob.line.style);
    case Prop::LineColor:
        return colorText(ob.line.color);
    case Prop::CornerRadius:
        return ob.cornerRadius.mm();
    case Prop::KeepAspect:
        return ob.keepAspect;
    case Prop::Expression:
        return ob.expression;
    case Prop::Mark:
        return int(ob.mark);
    }
    return {};
}

// Returns false when the property does not apply or the value is refused, and every such path
// leaves ob untouched. True means the value was accepted, not that anything differs from before.
bool setPropValue(ReportObject& ob, Prop p, const QVariant& v)
{
    if (!applies(p, ob.kind))
        return false;
    // Width and height may be negative for a line alone; for other kinds the lower limit is 0.
    const bool isLine = ob.kind == ObjectKind::Line;
    auto setLength = [&](Mm& target, bool mayBeNegative) {
        const auto mm = length(v, mayBeNegative);
        if (mm)
            target = *mm;
        return mm.has_value();
    };
    // Stores a choice by its index. The count passed in must equal the number of labels in
    // allProps and of enumerators, or a valid choice is refused or an undefined one stored.
    auto setChoice = [&](auto& target, int count) {
        const int i = v.toInt();
        if (i < 0 || i >= count)
            return false;
        // Inside this lambda decltype(target) is a reference type, so the reference is stripped to
        // name the enum for the conversion.
        target = std::remove_reference_t<decltype(target)>(i);
        return true;
    };
    switch (p) {
    case Prop::Name:
        ob.name = v.toString();
        return true;
    case Prop::X:
        return setLength(ob.x, true);
    case Prop::Y:
        return setLength(ob.y, true);
    case Prop::Width:
        return setLength(ob.width, isLine);
    case Prop::Height:
        return setLength(ob.height, isLine);
    case Prop::Text:
        ob.text = v.toString();
        return true;
    case Prop::FontFamily:
        if (v.toString().trimmed().isEmpty())
            return false;
        ob.font.family = v.toString().trimmed();
        return true;
    case Prop::FontSize: {
        const double pt = v.toDouble();
        // Text that is no number converts to 0 and is refused here too.
        if (pt < 1 || pt > 500)
            return false;
        ob.font.sizePt = pt;
        // Keeps the minimum size no larger than the font size: with 12 pt and a minimum of 8,
        // setting 6 pt lowers the minimum to 6. Raising the size again does not restore it.
        ob.minFontPt = std::min(ob.minFontPt, pt);
        return true;
    }
    case Prop::Bold:
        ob.font.bold = v.toBool();
        return true;
    case Prop::Italic:
        ob.font.italic = v.toBool();
        return true;
    case Prop::Underline:
        ob.font.underline = v.toBool();
        return true;
    case Prop::TextColor:
        if (const auto c = parseColor(v)) {
            ob.textColor = *c;
            return true;
        }
        return false;
    case Prop::HAlign:
        return setChoice(ob.hAlign, 3);
    case Prop::VAlign:
        return setChoice(ob.vAlign, 3);
    case Prop::WordWrap:
        ob.wordWrap = v.toBool();
        return true;
    case Prop::ShrinkToFit:
        ob.shrinkToFit = v.toBool();
        return true;
    case Prop::GrowBand:
        ob.growBand = v.toBool();
        return true;
    case Prop::MinFontSize: {
        const double pt = v.toDouble();
        // The other half of the same rule: at a font size of 10 a minimum of 12 is refused, so the
        // font size has to be raised first.
        if (pt < 1 || pt > ob.font.sizePt)
            return false;
        ob.minFontPt = pt;
        return true;
    }
    case Prop::Padding:
        return setLength(ob.padding, false);
    case Prop::FrameLeft:
    case Prop::FrameTop:
    case Prop::FrameRight:
    case Prop::FrameBottom: {
        auto* s = side(ob, p);
        // Switching a side off discards its stroke. Switching on one that is already on changes
        // nothing, so its own width, style and colour are kept.
        if (!v.toBool()) {
            s->reset();
        } else if (!*s) {
            // A new side takes the line of the sides already there.
            report::Stroke like;
            // The side being added is still empty and is skipped, so the copy comes from another
            // one, or stays the default stroke when there is none.
            for (const auto* o : {&ob.frame.left, &ob.frame.top, &ob.frame.right, &ob.frame.bottom})
                if (*o) {
                    like = **o;
                    break;
                }
            *s = like;
        }
        return true;
    }
    case Prop::FrameWidth: {
        const auto mm = length(v, false);
        if (!mm)
            return false;
        // The width is held by each side separately, so it is written to all that are present,
        // which also evens out sides that differed. Absent sides are not created.
        for (auto* s : {&ob.frame.left, &ob.frame.top, &ob.frame.right, &ob.frame.bottom})
            if (*s)
                (*s)->width = *mm;
        return true;
    }
    case Prop::Fill:
        // Blank text removes the fill, matching the empty string propValue gives for an object
        // without one. Text that is not blank must parse as a colour, or the old fill stays.
        if (v.toString().trimmed().isEmpty()) {
            ob.fill.reset();
            return true;
        }
        if (const auto c = parseColor(v)) {
            ob.fill = *c;
            return true;
        }
        return false;
    case Prop::LineWidth:
        return setLength(ob.line.width, false);
    case Prop::LineStyle:
        return setChoice(ob.line.style, 5);
    case Prop::LineColor:
        if (const auto c = parseColor(v)) {
            ob.line.color = *c;
            return true;
        }
        return false;
    case Prop::CornerRadius:
        return setLength(ob.cornerRadius, false);
    case Prop::KeepAspect:
        ob.keepAspect = v.toBool();
        return true;
    case Prop::Expression:
        ob.expression = v.toString();
        return true;
    case Prop::Mark:
        return setChoice(ob.mark, 2);
    }
    return false;
}

// The title shown for an object kind. Kinds with a case of their own are answered directly; the
// rest are looked up by their template file name.
QString kindTitle(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Text:
        return u"Текст"_s;
    case ObjectKind::Line:
        return u"Линия"_s;
    case ObjectKind::Rectangle:
        return u"Прямоугольник"_s;
    case ObjectKind::Picture:
        return u"Рисунок"_s;
    case ObjectKind::CheckBox:
        return u"Флажок"_s;
    default: {
        // Kinds the engine may add later, by the name the file gives them.
        const QString name = report::TemplateFile::kindName(kind);
        static const std::pair<QLatin1StringView, QStringView> known[] = {
            {"barcode"_L1, u"Штрихкод"}, {"richText"_L1, u"Форматированный текст"}, {"shape"_L1, u"Фигура"}};
        // Case is ignored, so "RichText" and "richtext" find the same title.
        for (const auto& [file, title] : known)
            if (name.compare(file, Qt::CaseInsensitive) == 0)
                return title.toString();
        // A kind without a title here shows its raw file name.
        return name;
    }
    }
}

} // namespace kestrel::designer
