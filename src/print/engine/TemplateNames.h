/*
 * Pairs enumerators with the words that stand for them in files, in tables searched from either
 * side. A writer turns a value into its word with nameOf, and valueOf goes the other way; a reader
 * may also walk a table itself to list the allowed words. The words are part of the file format,
 * so changing one makes existing files unreadable.
 */
#pragma once
// The names under which the template file and the prepared-report file write the engine's
// enumerations: one table per kind, shared by both files.

#include "print/engine/ReportTemplate.h"

#include <QLatin1StringView>
#include <QString>
#include <initializer_list>
#include <optional>
#include <utility>

namespace kestrel::report::names {

using namespace Qt::StringLiterals;

// A plain list searched from the front; with so few rows no map is needed. Each value and each
// word should occur once, because the first match wins.
template <typename E> using Names = std::initializer_list<std::pair<E, QLatin1StringView>>;

inline const Names<LineStyle> lineStyles = {{LineStyle::Solid, "solid"_L1},
                                            {LineStyle::Dash, "dash"_L1},
                                            {LineStyle::Dot, "dot"_L1},
                                            {LineStyle::DashDot, "dashDot"_L1},
                                            {LineStyle::DashDotDot, "dashDotDot"_L1}};
inline const Names<HAlign> hAligns = {
    {HAlign::Left, "left"_L1}, {HAlign::Center, "center"_L1}, {HAlign::Right, "right"_L1}};
inline const Names<VAlign> vAligns = {
    {VAlign::Top, "top"_L1}, {VAlign::Center, "center"_L1}, {VAlign::Bottom, "bottom"_L1}};
// The order of the rows shows outside: TemplateFile::objectKinds returns the kinds in it, and the
// message about an unknown kind lists the words in it.
inline const Names<ObjectKind> objectKinds = {
    {ObjectKind::Text, "text"_L1},           {ObjectKind::Line, "line"_L1},
    {ObjectKind::Rectangle, "rectangle"_L1}, {ObjectKind::Picture, "picture"_L1},
    {ObjectKind::CheckBox, "checkBox"_L1},   {ObjectKind::Barcode, "barcode"_L1},
    {ObjectKind::RichText, "richText"_L1}};
inline const Names<Symbology> symbologies = {
    {Symbology::Qr, "qr"_L1}, {Symbology::Code128, "code128"_L1}, {Symbology::Ean13, "ean13"_L1}};
inline const Names<PictureFormat> pictureFormats = {{PictureFormat::Png, "png"_L1},
                                                    {PictureFormat::Svg, "svg"_L1}};
inline const Names<CheckMark> checkMarks = {{CheckMark::Cross, "cross"_L1}, {CheckMark::Tick, "tick"_L1}};
inline const Names<BandKind> bandKinds = {{BandKind::ReportTitle, "reportTitle"_L1},
                                          {BandKind::PageHeader, "pageHeader"_L1},
                                          {BandKind::MasterData, "masterData"_L1},
                                          {BandKind::PageFooter, "pageFooter"_L1},
                                          {BandKind::ReportSummary, "reportSummary"_L1}};
inline const Names<Orientation> orientations = {{Orientation::Portrait, "portrait"_L1},
                                                {Orientation::Landscape, "landscape"_L1}};

// A value without a row gives a null string and no error. A template written with it would hold an
// empty word, which the reader refuses, so a new enumerator needs its row here.
template <typename E> QString nameOf(const Names<E>& names, E value)
{
    for (const auto& [v, n] : names)
        if (v == value)
            return n;
    return {};
}

// The match is exact, including case: "Dash" is not found although "dash" is. An unknown word
// gives nullopt, leaving it to the caller to report it or to use a default.
template <typename E> std::optional<E> valueOf(const Names<E>& names, const QString& name)
{
    for (const auto& [v, n] : names)
        if (name == n)
            return v;
    return std::nullopt;
}

} // namespace kestrel::report::names
