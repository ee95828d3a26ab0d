#include "markup/MarkupDocument.h"

#include "markup/MarkupCharacters.h"
#include "markup/MarkupValues.h"
#include "markup/XmlReader.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace morvex {
namespace {

using Kind = MarkupElement::Kind;
using Alignment = MarkupElement::Alignment;
using Wrapping = MarkupElement::Wrapping;

// Deeper than any text of the program nests; the limit also bounds the recursion.
constexpr int kMaxDepth = 16;

// Where a run's text came from, which decides how its white space is treated.
enum class TextSource { LooseText, RunContent, TextAttribute };

std::optional<Kind> KindNamed(std::u16string_view name) {
    if (name == u"Border") {
        return Kind::Border;
    }
    if (name == u"StackPanel") {
        return Kind::StackPanel;
    }
    if (name == u"TextBlock") {
        return Kind::TextBlock;
    }
    if (name == u"Run") {
        return Kind::Run;
    }
    return std::nullopt;
}

// Runs live only in text blocks, and only runs do.
bool MayHold(std::optional<Kind> parent, Kind child) {
    if (!parent) {
        return child != Kind::Run;
    }
    switch (*parent) {
    case Kind::Border:
    case Kind::StackPanel:
        return child != Kind::Run;
    case Kind::TextBlock:
        return child == Kind::Run;
    case Kind::Run:
        return false;
    }
    return false;
}

std::optional<Alignment> ParseAlignment(std::u16string_view text, std::u16string_view start,
                                        std::u16string_view end) {
    text = TrimmedOfMarkupSpace(text);
    if (EqualsIgnoringCase(text, u"Stretch")) {
        return Alignment::Stretch;
    }
    if (EqualsIgnoringCase(text, u"Center")) {
        return Alignment::Center;
    }
    if (EqualsIgnoringCase(text, start)) {
        return Alignment::Start;
    }
    if (EqualsIgnoringCase(text, end)) {
        return Alignment::End;
    }
    return std::nullopt;
}

std::optional<Wrapping> ParseWrapping(std::u16string_view text) {
    text = TrimmedOfMarkupSpace(text);
    if (EqualsIgnoringCase(text, u"NoWrap")) {
        return Wrapping::NoWrap;
    }
    if (EqualsIgnoringCase(text, u"Wrap")) {
        return Wrapping::Wrap;
    }
    if (EqualsIgnoringCase(text, u"WrapWithOverflow")) {
        return Wrapping::WrapWithOverflow;
    }
    return std::nullopt;
}

template <typename Target, typename Value>
bool Assign(Target& target, std::optional<Value> value) {
    if (!value) {
        return false;
    }
    target = std::move(*value);
    return true;
}

bool ApplyTextProperty(MarkupTextStyle& style, std::u16string_view name,
                       std::u16string_view value) {
    if (name == u"FontFamily") {
        const std::u16string_view family = TrimmedOfMarkupSpace(value);
        if (family.empty()) {
            return false;
        }
        style.fontFamily = std::u16string(family);
        return true;
    }
    if (name == u"FontSize") {
        return Assign(style.fontPixelSize, ParseMarkupFontSize(value));
    }
    if (name == u"FontWeight") {
        return Assign(style.fontWeight, ParseMarkupFontWeight(value));
    }
    if (name == u"Foreground") {
        return Assign(style.foreground, ParseMarkupColor(value));
    }
    return false;
}

// Takes one attribute into the element or its own text style; false for an attribute the element
// does not have or a value it does not accept.
bool ApplyAttribute(MarkupElement& element, MarkupTextStyle& own, std::u16string_view name,
                    std::u16string_view value) {
    switch (element.kind) {
    case Kind::Border:
        if (name == u"Padding") {
            return Assign(element.padding, ParseMarkupThickness(value));
        }
        if (name == u"BorderThickness") {
            return Assign(element.borderThickness, ParseMarkupThickness(value));
        }
        if (name == u"BorderBrush") {
            return Assign(element.borderBrush, ParseMarkupColor(value));
        }
        if (name == u"Background") {
            return Assign(element.background, ParseMarkupColor(value));
        }
        break;
    case Kind::StackPanel:
        if (name == u"HorizontalAlignment") {
            return Assign(element.horizontalAlignment, ParseAlignment(value, u"Left", u"Right"));
        }
        if (name == u"VerticalAlignment") {
            return Assign(element.verticalAlignment, ParseAlignment(value, u"Top", u"Bottom"));
        }
        break;
    case Kind::TextBlock:
        if (name == u"Padding") {
            return Assign(element.padding, ParseMarkupThickness(value));
        }
        if (name == u"TextWrapping") {
            return Assign(element.wrapping, ParseWrapping(value));
        }
        break;
    case Kind::Run:
        if (name == u"Text") {
            element.text = value;
            return true;
        }
        break;
    }
    // Text properties: a text block or run sets its own; any element passes them on to the text
    // below it in the attached form TextBlock.FontFamily and the like.
    constexpr std::u16string_view kAttached = u"TextBlock.";
    if (name.starts_with(kAttached)) {
        return ApplyTextProperty(own, name.substr(kAttached.size()), value);
    }
    if (element.kind == Kind::TextBlock || element.kind == Kind::Run) {
        return ApplyTextProperty(own, name, value);
    }
    return false;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// White space in a text block as XAML treats it: every run of blanks becomes one space across run
// boundaries, none is left right after the start tag or right before the end tag, and loose
// white space between runs that is left with nothing goes. Text attributes keep theirs.
void CollapseBlanks(std::vector<MarkupElement>& runs, const std::vector<TextSource>& sources) {
    bool afterBlank = true;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::u16string& text = runs[i].text;
        if (sources[i] == TextSource::TextAttribute) {
            if (!text.empty()) {
                afterBlank = IsBlank(text.back());
            }
            continue;
        }
        std::u16string collapsed;
        collapsed.reserve(text.size());
        for (const char16_t c : text) {
            if (!IsBlank(c)) {
                collapsed += c;
                afterBlank = false;
            } else if (!afterBlank) {
                collapsed += u' ';
                afterBlank = true;
            }
        }
        text = std::move(collapsed);
    }
    for (std::size_t i = runs.size(); i-- > 0;) {
        std::u16string& text = runs[i].text;
        if (sources[i] != TextSource::TextAttribute && text.ends_with(u' ')) {
            text.pop_back();
        }
        if (!text.empty()) {
            break;
        }
    }
    std::vector<MarkupElement> kept;
    kept.reserve(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (sources[i] != TextSource::LooseText || !runs[i].text.empty()) {
            kept.push_back(std::move(runs[i]));
        }
    }
    runs = std::move(kept);
}

bool HasTextAttribute(const XmlEvent& start) {
    return std::ranges::any_of(
        start.attributes, [](const XmlAttribute& attribute) { return attribute.name == u"Text"; });
}

// Reads the element that `start` opens, through its end tag.
std::optional<MarkupElement> ReadElement(XmlReader& reader, const XmlEvent& start,
                                         std::optional<Kind> parent,
                                         const MarkupTextStyle& inherited, int depth) {
    const std::optional<Kind> kind = KindNamed(start.name);
    if (depth > kMaxDepth || !kind || !MayHold(parent, *kind)) {
        return std::nullopt;
    }
    MarkupElement element;
    element.kind = *kind;
    MarkupTextStyle own;
    for (const XmlAttribute& attribute : start.attributes) {
        if (!ApplyAttribute(element, own, attribute.name, attribute.value)) {
            return std::nullopt;
        }
    }
    element.style = inherited.OverriddenBy(own);
    const bool hasTextAttribute = HasTextAttribute(start);

    std::vector<TextSource> sources;
    while (true) {
        const XmlEvent event = reader.Next();
        switch (event.kind) {
        case XmlEvent::Kind::StartElement: {
            if (element.kind == Kind::Border && !element.children.empty()) {
                return std::nullopt;
            }
            const TextSource source =
                HasTextAttribute(event) ? TextSource::TextAttribute : TextSource::RunContent;
            std::optional<MarkupElement> child =
                ReadElement(reader, event, kind, element.style, depth + 1);
            if (!child) {
                return std::nullopt;
            }
            element.children.push_back(std::move(*child));
            sources.push_back(source);
            break;
        }
        case XmlEvent::Kind::Text:
            if (element.kind == Kind::TextBlock) {
                MarkupElement run;
                run.kind = Kind::Run;
                run.style = element.style;
                run.text = event.text;
                element.children.push_back(std::move(run));
                sources.push_back(TextSource::LooseText);
            } else if (element.kind == Kind::Run && !hasTextAttribute) {
                element.text += event.text;
            } else if (!event.blank) {
                // Text where only elements belong, or a run's text given twice.
                return std::nullopt;
            }
            break;
        case XmlEvent::Kind::EndElement:
            if (element.kind == Kind::TextBlock) {
                CollapseBlanks(element.children, sources);
            }
            return element;
        case XmlEvent::Kind::End:
        case XmlEvent::Kind::Error:
            return std::nullopt;
        }
    }
}

// Whether every surrogate in `text` is half of a pair: a lone one is no character at all.
bool IsWholeUtf16(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<MarkupDocument> MarkupDocument::Parse(std::u16string_view markup) {
    if (!IsWholeUtf16(markup)) {
        return std::nullopt;
    }
    XmlReader reader(markup);
    std::optional<MarkupElement> root;
    while (true) {
        const XmlEvent event = reader.Next();
        switch (event.kind) {
        case XmlEvent::Kind::Text:
            if (!event.blank) {
                return std::nullopt;
            }
            break;
        case XmlEvent::Kind::StartElement:
            if (root) {
                return std::nullopt;
            }
            root = ReadElement(reader, event, std::nullopt, {}, 0);
            if (!root) {
                return std::nullopt;
            }
            break;
        case XmlEvent::Kind::End:
            if (!root) {
                return std::nullopt;
            }
            return MarkupDocument(std::move(*root));
        case XmlEvent::Kind::EndElement:
        case XmlEvent::Kind::Error:
            return std::nullopt;
        }
    }
}

namespace {

void AppendBlocks(const MarkupElement& element, std::vector<std::u16string>& blocks) {
    if (element.kind != Kind::TextBlock) {
        for (const MarkupElement& child : element.children) {
            AppendBlocks(child, blocks);
        }
        return;
    }
    std::u16string text;
    for (const MarkupElement& run : element.children) {
        text += run.text;
    }
    blocks.push_back(std::move(text));
}

} // namespace

std::u16string MarkupDocument::PlainText() const {
    std::vector<std::u16string> blocks;
    AppendBlocks(m_root, blocks);
    std::u16string text;
    for (const std::u16string& block : blocks) {
        if (&block != &blocks.front()) {
            text += u'\n';
        }
        text += block;
    }
    return text;
}

} // namespace morvex
