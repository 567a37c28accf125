/*
 * Copies an SVG token by token from a stream reader to a stream writer, leaving out the token
 * kinds that end in the default branch and the href attributes that selfContained() turns down.
 * The result is a newly written document, so its bytes can differ from the input even where
 * nothing was dropped.
 */
#include "data/SelfContainedSvg.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

// Only the start of the reference decides: "#logo" and " data:image/PNG;base64,..." pass,
// "pic.png" and "data:image/svg+xml" do not. An empty reference fails as well.
bool selfContained(QStringView reference)
{
    const QStringView r = reference.trimmed();
    return r.startsWith(u'#') || r.startsWith(u"data:image/png"_s, Qt::CaseInsensitive) ||
           r.startsWith(u"data:image/jpeg"_s, Qt::CaseInsensitive) ||
           r.startsWith(u"data:image/jpg"_s, Qt::CaseInsensitive);
}

} // namespace

QByteArray selfContainedSvg(const QByteArray& svg)
{
    QXmlStreamReader in(svg);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    while (!in.atEnd()) {
        switch (in.readNext()) {
        case QXmlStreamReader::StartDocument:
            writer.writeStartDocument();
            break;
        case QXmlStreamReader::EndDocument:
            writer.writeEndDocument();
            break;
        case QXmlStreamReader::StartElement:
            writer.writeStartElement(in.qualifiedName().toString());
            // The reader reports namespace declarations apart from the attributes, so without this
            // loop prefixes such as xlink would be left undeclared in the copy.
            for (const QXmlStreamNamespaceDeclaration& n : in.namespaceDeclarations()) {
                if (n.prefix().isEmpty())
                    writer.writeDefaultNamespace(n.namespaceUri().toString());
                else
                    writer.writeNamespace(n.namespaceUri().toString(), n.prefix().toString());
            }
            // name() comes without its prefix, so "xlink:href" and "href" meet the same test.
            for (const QXmlStreamAttribute& a : in.attributes())
                if (a.name().compare(u"href"_s, Qt::CaseInsensitive) != 0 || selfContained(a.value()))
                    writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            break;
        case QXmlStreamReader::EndElement:
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (in.isCDATA())
                writer.writeCDATA(in.text().toString());
            else
                writer.writeCharacters(in.text().toString());
            break;
        default: // the document type, entities left unresolved, comments, processing instructions
            break;
        }
    }
    // An error may show up late, when part of the picture is already copied; that part is thrown
    // away.
    return in.hasError() ? QByteArray() : out;
}

} // namespace kestrel
