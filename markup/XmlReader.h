#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morvex {

// One attribute of an element as written: its name with any prefix ("Text", "x:Name") and its
// value with references resolved and blanks normalised as XML has it.
struct XmlAttribute {
    std::u16string name;
    std::u16string value;
};

// One thing the reader found, in document order.
struct XmlEvent {
    enum class Kind {
        // An element's start tag (an empty element gives its start and end).
        StartElement,
        // Character data: text, a CDATA section or references. A comment or processing
        // instruction between two pieces of text ends the first.
        Text,
        EndElement,
        // The end of a well-formed document.
        End,
        // The text is not well-formed XML, or it has a document type. Nothing of it may be used.
        Error,
    };

    Kind kind = Kind::Error;
    // StartElement: the element's name with any prefix, and its attributes in the order written,
    // namespace declarations (xmlns, xmlns:x) left out.
    std::u16string name;
    std::vector<XmlAttribute> attributes;
    // Text: the characters, references resolved. `blank` when it is nothing but XML's blanks
    // (space, tab, line feed, carriage return) written as such: not in a CDATA section, not as
    // character references.
    std::u16string text;
    bool blank = false;
};

// Reads XML 1.0 from UTF-16 text with the system's own parser (QtCore's QXmlStreamReader on
// Linux, XmlLite on Windows), one event at a time, and gives the same events for the same text on
// every system. A document type is refused, so no entity of a document's own is ever expanded, as
// is an XML declaration naming an encoding other than UTF-8 or UTF-16 (the text is characters
// already). Comments and processing instructions are passed over. After End or Error, Next gives
// the same again.
class XmlReader {
public:
    // Reads `xml`, which must outlive the reader.
    explicit XmlReader(std::u16string_view xml);
    ~XmlReader();
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    XmlEvent Next();

private:
    class Parser; // the system's parser, in linux/ or windows/
    std::unique_ptr<Parser> m_parser;
};

} // namespace morvex
