#pragma once
// An SVG picture (of a template, a prepared report, an invoice read for its payment code) is drawn
// from what it carries and nothing else. Qt's SVG renderer follows an <image>'s reference to any
// local file (a path, a file: URL), so a file from elsewhere could print or read a file of the
// user's, and a reference to a pipe would stop the program for good. Every SVG from outside is
// therefore handed to the renderer through selfContainedSvg().

#include <QByteArray>

namespace kestrel {

// `svg` without its references outside itself: an href (xlink or plain) that is neither a fragment
// of the document ("#id") nor an embedded PNG or JPEG (data:image/png or data:image/jpeg) is
// dropped with the attribute, and so are the document type with its entities, processing
// instructions and comments. An embedded SVG is dropped too: it would be read without this check.
// Text that is not well-formed XML gives an empty result, which no renderer takes for a picture.
QByteArray selfContainedSvg(const QByteArray& svg);

} // namespace kestrel
