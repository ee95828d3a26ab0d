// The XML reader on Linux: QtCore's QXmlStreamReader.
#include "markup/XmlReader.h"

#include <QString>
#include <QStringView>
#include <QXmlStreamReader>
#include <optional>

namespace morvex {
namespace {

std::u16string Copied(QStringView text) {
    return {text.utf16(), static_cast<std::size_t>(text.size())};
}

// QXmlStreamReader reads a QString as characters whatever encoding its declaration names; XmlLite
// refuses to read them as any but a Unicode one, so neither does this reader.
bool NamesAUnicodeEncoding(QStringView encoding) {
    return encoding.isEmpty() || encoding.compare(u"UTF-8", Qt::CaseInsensitive) == 0 ||
           encoding.compare(u"UTF-16", Qt::CaseInsensitive) == 0;
}

XmlEvent Event(XmlEvent::Kind kind) {
    XmlEvent event;
    event.kind = kind;
    return event;
}

} // namespace

class XmlReader::Parser {
public:
    explicit Parser(std::u16string_view xml)
        : m_reader(QStringView(xml.data(), static_cast<qsizetype>(xml.size())).toString()) {}

    XmlEvent Next() {
        if (m_last) {
            return Event(*m_last);
        }
        while (true) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::StartDocument:
                if (!NamesAUnicodeEncoding(m_reader.documentEncoding())) {
                    return Finish(XmlEvent::Kind::Error);
                }
                break;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                break;
            case QXmlStreamReader::StartElement:
                return StartElement();
            case QXmlStreamReader::Characters: {
                XmlEvent text = Event(XmlEvent::Kind::Text);
                text.text = Copied(m_reader.text());
                text.blank = m_reader.isWhitespace();
                return text;
            }
            case QXmlStreamReader::EndElement:
                return Event(XmlEvent::Kind::EndElement);
            case QXmlStreamReader::EndDocument:
                return Finish(XmlEvent::Kind::End);
            default:
                // A reading error, a document type, or an entity reference it could not resolve.
                return Finish(XmlEvent::Kind::Error);
            }
        }
    }

private:
    XmlEvent StartElement() const {
        XmlEvent event = Event(XmlEvent::Kind::StartElement);
        event.name = Copied(m_reader.qualifiedName());
        // Namespace declarations are not among the attributes here.
        const QXmlStreamAttributes attributes = m_reader.attributes();
        event.attributes.reserve(static_cast<std::size_t>(attributes.size()));
        for (const QXmlStreamAttribute& attribute : attributes) {
            event.attributes.push_back(
                {Copied(attribute.qualifiedName()), Copied(attribute.value())});
        }
        return event;
    }

    XmlEvent Finish(XmlEvent::Kind kind) {
        m_last = kind;
        return Event(kind);
    }

    QXmlStreamReader m_reader;
    std::optional<XmlEvent::Kind> m_last;
};

XmlReader::XmlReader(std::u16string_view xml) : m_parser(std::make_unique<Parser>(xml)) {}

XmlReader::~XmlReader() = default;

XmlEvent XmlReader::Next() {
    return m_parser->Next();
}

} // namespace morvex
