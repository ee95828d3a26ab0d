// The XML reader on Windows: XmlLite (IXmlReader), the system's own pull parser.
#include "markup/XmlReader.h"

#include "markup/MarkupCharacters.h"
#include "common/windows/ComReference.h"
#include "markup/windows/XmlTextCheck.h"

#include <shlwapi.h>
#include <windows.h>
#include <xmllite.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace morvex {
namespace {

constexpr std::u16string_view kXmlNamespace = u"http://www.w3.org/XML/1998/namespace";
constexpr std::u16string_view kXmlnsNamespace = u"http://www.w3.org/2000/xmlns/";

XmlEvent Event(XmlEvent::Kind kind) {
    XmlEvent event;
    event.kind = kind;
    return event;
}

// XML 1.0's name characters. Any half of a surrogate pair counts as the start of a character
// from U+10000 to U+EFFFF, as the text check has made sure that it is one of a pair.
bool IsNameStartCharacter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || c == 0x200C ||
           c == 0x200D || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
           (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xD800 && c <= 0xDB7F) ||
           (c >= 0xDC00 && c <= 0xDFFF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD);
}

bool IsNameCharacter(char16_t c) {
    return IsNameStartCharacter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' ||
           c == 0xB7 || (c >= 0x300 && c <= 0x36F) || c == 0x203F || c == 0x2040;
}

// A name without a colon, as a prefix and a local name are.
bool IsColonlessName(std::u16string_view name) {
    return !name.empty() && IsNameStartCharacter(name.front()) &&
           std::ranges::all_of(name.substr(1), IsNameCharacter);
}

// The prefix of a name as written ("x" of "x:Name"), empty for none; nothing when the name is
// not a name without a colon or two such joined by one. Wine's XmlLite checks none of this.
std::optional<std::u16string_view> PrefixOf(std::u16string_view qualifiedName) {
    const std::size_t colon = qualifiedName.find(u':');
    if (colon == std::u16string_view::npos) {
        return IsColonlessName(qualifiedName) ? std::optional(std::u16string_view()) : std::nullopt;
    }
    // As QXmlStreamReader reads them, the local name's first character may be any of a name.
    const std::u16string_view prefix = qualifiedName.substr(0, colon);
    const std::u16string_view localName = qualifiedName.substr(colon + 1);
    if (!IsColonlessName(prefix) || localName.empty() ||
        !std::ranges::all_of(localName, IsNameCharacter)) {
        return std::nullopt;
    }
    return prefix;
}

// Whether a namespace declaration is one XML's namespaces allow: `prefix` is empty for the
// default namespace. QXmlStreamReader refuses the others itself, Wine's XmlLite does not.
bool IsLawfulDeclaration(std::u16string_view prefix, std::u16string_view uri) {
    if (uri == kXmlnsNamespace || prefix == u"xmlns") {
        return false;
    }
    if (prefix.empty()) {
        return uri != kXmlNamespace;
    }
    return !uri.empty() && (prefix == u"xml") == (uri == kXmlNamespace);
}

// The text as XmlLite reads it: UTF-16 in memory, after a byte order mark. Wine's XmlLite reads
// nothing at all from a text that starts with a blank and has none.
std::u16string WithByteOrderMark(std::u16string_view xml) {
    std::u16string text;
    if (!xml.starts_with(u'\uFEFF')) {
        text += u'\uFEFF';
    }
    text += xml;
    return text;
}

} // namespace

class XmlReader::Parser {
public:
    explicit Parser(std::u16string_view xml) {
        if (!IsSoundXmlText(xml)) {
            m_last = XmlEvent::Kind::Error;
            return;
        }
        if (!Open(WithByteOrderMark(xml))) {
            m_last = XmlEvent::Kind::Error;
        }
    }

    XmlEvent Next() {
        if (m_last) {
            return Event(*m_last);
        }
        if (m_endOfEmptyElement) {
            m_endOfEmptyElement = false;
            return EndElement();
        }
        while (true) {
            XmlNodeType type = XmlNodeType_None;
            const HRESULT result = m_reader->Read(&type);
            if (result == S_FALSE) {
                // A text with no element at all is not a document, nor one whose elements are not
                // all closed (Wine's XmlLite may end there without an error).
                return Finish(m_sawElement && m_scopes.empty() ? XmlEvent::Kind::End
                                                               : XmlEvent::Kind::Error);
            }
            if (result != S_OK || !Advanced(type)) {
                return Finish(XmlEvent::Kind::Error);
            }
            switch (type) {
            case XmlNodeType_XmlDeclaration:
                if (!IsLawfulXmlDeclaration()) {
                    return Finish(XmlEvent::Kind::Error);
                }
                break;
            case XmlNodeType_Comment:
            case XmlNodeType_ProcessingInstruction:
                break;
            case XmlNodeType_Element:
                return StartElement();
            case XmlNodeType_Whitespace:
                // Blanks around the root are no content (QXmlStreamReader does not report them).
                if (m_scopes.empty()) {
                    break;
                }
                [[fallthrough]];
            case XmlNodeType_Text:
            case XmlNodeType_CDATA: {
                XmlEvent text = Event(XmlEvent::Kind::Text);
                text.text = Value();
                text.blank = type == XmlNodeType_Whitespace;
                return text;
            }
            case XmlNodeType_EndElement:
                // At the end of a text whose element is not closed, Wine's XmlLite may make up
                // the end tag, giving it the start tag's place.
                if (m_scopes.empty() || m_scopes.back().start == Place()) {
                    return Finish(XmlEvent::Kind::Error);
                }
                return EndElement();
            default:
                // A document type (refused as the reader is set up) or anything else.
                return Finish(XmlEvent::Kind::Error);
            }
        }
    }

private:
    bool Open(std::u16string_view text) {
        // The stream holds its own copy of the bytes.
        m_stream.reset(SHCreateMemStream(reinterpret_cast<const BYTE*>(text.data()),
                                         static_cast<UINT>(text.size() * sizeof(char16_t))));
        IXmlReader* reader = nullptr;
        if (!m_stream || FAILED(CreateXmlReader(__uuidof(IXmlReader),
                                                reinterpret_cast<void**>(&reader), nullptr))) {
            return false;
        }
        m_reader.reset(reader);
        // The text is characters already: UTF-16, whatever a declaration names (one naming neither
        // UTF-16 nor UTF-8 is refused below, as on Linux).
        IXmlReaderInput* input = nullptr;
        if (FAILED(CreateXmlReaderInputWithEncodingName(m_stream.get(), nullptr, L"utf-16", FALSE,
                                                        nullptr, &input))) {
            return false;
        }
        m_input.reset(input);
        return SUCCEEDED(m_reader->SetProperty(XmlReaderProperty_DtdProcessing,
                                               DtdProcessing_Prohibit)) &&
               SUCCEEDED(m_reader->SetInput(m_input.get()));
    }

    std::u16string String(HRESULT (IXmlReader::*get)(LPCWSTR*, UINT*)) const {
        LPCWSTR text = nullptr;
        UINT length = 0;
        if (FAILED((m_reader.get()->*get)(&text, &length)) || text == nullptr) {
            return {};
        }
        return {reinterpret_cast<const char16_t*>(text), length};
    }

    std::u16string Value() const { return String(&IXmlReader::GetValue); }

    // Whether the reader has moved on since the last node. At the end of a text whose element is
    // not closed, Wine's XmlLite gives the same element again and again instead of an error. (It
    // gives the blanks after an element the element's place, so the kind of node counts too.)
    bool Advanced(XmlNodeType type) {
        UINT line = 0;
        UINT position = 0;
        if (FAILED(m_reader->GetLineNumber(&line)) ||
            FAILED(m_reader->GetLinePosition(&position))) {
            return false;
        }
        const std::tuple<UINT, UINT, XmlNodeType> place{line, position, type};
        if (m_place == place) {
            return false;
        }
        m_place = place;
        return true;
    }

    // Where the node read last is: line and column.
    std::pair<UINT, UINT> Place() const {
        return m_place ? std::pair(std::get<0>(*m_place), std::get<1>(*m_place))
                       : std::pair<UINT, UINT>();
    }

    bool IsDeclared(std::u16string_view prefix) const {
        return prefix.empty() || prefix == u"xml" ||
               std::ranges::any_of(m_scopes, [&](const Scope& scope) {
                   return std::ranges::find(scope.prefixes, prefix) != scope.prefixes.end();
               });
    }

    // Version 1.0, as QXmlStreamReader takes only that, and no encoding but UTF-8 or UTF-16.
    bool IsLawfulXmlDeclaration() {
        for (HRESULT at = m_reader->MoveToFirstAttribute(); at == S_OK;
             at = m_reader->MoveToNextAttribute()) {
            const std::u16string name = String(&IXmlReader::GetLocalName);
            const std::u16string value = Value();
            if (name == u"version" && value != u"1.0") {
                return false;
            }
            if (name == u"encoding" && !EqualsIgnoringCase(value, u"utf-8") &&
                !EqualsIgnoringCase(value, u"utf-16")) {
                return false;
            }
        }
        return true;
    }

    XmlEvent StartElement() {
        m_sawElement = true;
        XmlEvent event = Event(XmlEvent::Kind::StartElement);
        event.name = String(&IXmlReader::GetQualifiedName);
        m_endOfEmptyElement = m_reader->IsEmptyElement() != FALSE;
        std::vector<std::u16string> declared;
        std::vector<std::u16string_view> prefixes;
        for (HRESULT at = m_reader->MoveToFirstAttribute(); at == S_OK;
             at = m_reader->MoveToNextAttribute()) {
            XmlAttribute attribute{String(&IXmlReader::GetQualifiedName), Value()};
            const std::optional<std::u16string_view> prefix = PrefixOf(attribute.name);
            if (!prefix) {
                return Finish(XmlEvent::Kind::Error);
            }
            if (*prefix == u"xmlns" || attribute.name == u"xmlns") {
                const std::u16string_view declaredPrefix =
                    prefix->empty() ? std::u16string_view()
                                    : std::u16string_view(attribute.name).substr(6);
                if (!IsLawfulDeclaration(declaredPrefix, attribute.value)) {
                    return Finish(XmlEvent::Kind::Error);
                }
                declared.emplace_back(declaredPrefix);
                continue;
            }
            // Wine's XmlLite takes an attribute given twice.
            if (std::ranges::any_of(event.attributes, [&](const XmlAttribute& earlier) {
                    return earlier.name == attribute.name;
                })) {
                return Finish(XmlEvent::Kind::Error);
            }
            event.attributes.push_back(std::move(attribute));
        }
        m_scopes.push_back({Place(), std::move(declared)});
        // Every prefix must be declared here or around, as QXmlStreamReader requires.
        const std::optional<std::u16string_view> prefix = PrefixOf(event.name);
        if (!prefix || !IsDeclared(*prefix)) {
            return Finish(XmlEvent::Kind::Error);
        }
        for (const XmlAttribute& attribute : event.attributes) {
            if (!IsDeclared(*PrefixOf(attribute.name))) {
                return Finish(XmlEvent::Kind::Error);
            }
        }
        return event;
    }

    XmlEvent EndElement() {
        if (!m_scopes.empty()) {
            m_scopes.pop_back();
        }
        return Event(XmlEvent::Kind::EndElement);
    }

    XmlEvent Finish(XmlEvent::Kind kind) {
        m_last = kind;
        return Event(kind);
    }

    ComReference<IStream> m_stream;
    ComReference<IXmlReader> m_reader;
    ComReference<IXmlReaderInput> m_input;
    // Each open element, outermost first: where its start tag is, and the prefixes it declares.
    struct Scope {
        std::pair<UINT, UINT> start;
        std::vector<std::u16string> prefixes;
    };
    std::vector<Scope> m_scopes;
    std::optional<std::tuple<UINT, UINT, XmlNodeType>> m_place;
    bool m_sawElement = false;
    bool m_endOfEmptyElement = false;
    std::optional<XmlEvent::Kind> m_last;
};

XmlReader::XmlReader(std::u16string_view xml) : m_parser(std::make_unique<Parser>(xml)) {}

XmlReader::~XmlReader() = default;

XmlEvent XmlReader::Next() {
    return m_parser->Next();
}

} // namespace morvex
