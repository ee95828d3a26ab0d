/*
 * Parses markup text into a tree of elements in one pass over an XML stream reader, and rejects
 * the whole text at the first thing it does not know. Parse finds the root and hands it to
 * ReadElement, which calls itself for each child and leaves the reader on that element's end tag.
 * Styles flow down during the same walk, so a finished element carries its merged style. White
 * space is settled when a text block's end tag arrives, because only then are all its runs known.
 * PlainText walks the finished tree.
 */
#include "ui/markup/MarkupDocument.h"

#include "ui/markup/MarkupValues.h"

#include <QStringList>
#include <QXmlStreamReader>
#include <utility>

namespace morvex {
namespace {

using Kind = MarkupElement::Kind;
using Alignment = MarkupElement::Alignment;
using Wrapping = MarkupElement::Wrapping;

// Deeper than any text of the program nests; the limit also bounds the recursion.
constexpr int kMaxDepth = 16;

// Where a run's text came from, which decides how its white space is treated.
enum class TextSource { LooseText, RunContent, TextAttribute };

std::optional<Kind> KindNamed(QStringView name) {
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

// The caller names the two ends, so one function serves both axes: with Top and Bottom passed in,
// Left matches nothing and the attribute is refused.
std::optional<Alignment> ParseAlignment(QStringView text, QStringView start, QStringView end) {
    text = text.trimmed();
    if (text.compare(u"Stretch", Qt::CaseInsensitive) == 0) {
        return Alignment::Stretch;
    }
    if (text.compare(u"Center", Qt::CaseInsensitive) == 0) {
        return Alignment::Center;
    }
    if (text.compare(start, Qt::CaseInsensitive) == 0) {
        return Alignment::Start;
    }
    if (text.compare(end, Qt::CaseInsensitive) == 0) {
        return Alignment::End;
    }
    return std::nullopt;
}

std::optional<Wrapping> ParseWrapping(QStringView text) {
    text = text.trimmed();
    if (text.compare(u"NoWrap", Qt::CaseInsensitive) == 0) {
        return Wrapping::NoWrap;
    }
    if (text.compare(u"Wrap", Qt::CaseInsensitive) == 0) {
        return Wrapping::Wrap;
    }
    if (text.compare(u"WrapWithOverflow", Qt::CaseInsensitive) == 0) {
        return Wrapping::WrapWithOverflow;
    }
    return std::nullopt;
}

// Joins parsing and storing: the target is written only when a value came out, and the result
// tells the caller whether to go on. Target and value types are separate because some targets,
// such as a border's brush, are themselves optional.
template <typename Target, typename Value>
bool Assign(Target& target, std::optional<Value> value) {
    if (!value) {
        return false;
    }
    target = std::move(*value);
    return true;
}

bool ApplyTextProperty(MarkupTextStyle& style, QStringView name, QStringView value) {
    if (name == u"FontFamily") {
        const QStringView family = value.trimmed();
        if (family.isEmpty()) {
            return false;
        }
        style.fontFamily = family.toString();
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
bool ApplyAttribute(MarkupElement& element, MarkupTextStyle& own, QStringView name,
                    QStringView value) {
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
            element.text = value.toString();
            return true;
        }
        break;
    }
    // Text properties: a text block or run sets its own; any element passes them on to the text
    // below it in the attached form TextBlock.FontFamily and the like.
    constexpr QStringView kAttached = u"TextBlock.";
    // TextBlock.FontSize on a Border becomes FontSize in the border's own style, which its
    // children then inherit. Plain FontSize on a Border falls through to the refusal at the end.
    if (name.startsWith(kAttached)) {
        return ApplyTextProperty(own, name.sliced(kAttached.size()), value);
    }
    if (element.kind == Kind::TextBlock || element.kind == Kind::Run) {
        return ApplyTextProperty(own, name, value);
    }
    return false;
}

// Just the four blanks of XML; a no-break space or an ideographic space counts as text and is
// kept.
bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// White space in a text block as XAML treats it: every run of blanks becomes one space across run
// boundaries, none is left right after the start tag or right before the end tag, and loose
// white space between runs that is left with nothing goes. Text attributes keep theirs.
void CollapseBlanks(std::vector<MarkupElement>& runs, const std::vector<TextSource>& sources) {
    // Starts as if a blank had just passed, which drops leading blanks. Traced with loose "\n Hi
    // ", a Run holding " you " and a loose "\n": this pass leaves "Hi ", "you " and "", the next
    // one trims "you " to "you", and the last one removes the empty loose piece.
    bool afterBlank = true;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        QString& text = runs[i].text;
        if (sources[i] == TextSource::TextAttribute) {
            // Its last character still decides whether a blank that opens the next run is dropped;
            // an empty one leaves the state as it was.
            if (!text.isEmpty()) {
                afterBlank = IsBlank(text.back());
            }
            continue;
        }
        QString collapsed;
        collapsed.reserve(text.size());
        for (const QChar c : std::as_const(text)) {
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
    // Walks back from the end past pieces with no text and trims the last one that has some. One
    // chop is enough, since the first pass leaves no two blanks side by side in a collapsed piece.
    // A text attribute with content ends the walk untouched.
    for (std::size_t i = runs.size(); i-- > 0;) {
        QString& text = runs[i].text;
        if (sources[i] != TextSource::TextAttribute && text.endsWith(u' ')) {
            text.chop(1);
        }
        if (!text.isEmpty()) {
            break;
        }
    }
    // Runs written as elements stay even when empty. From here on the sources no longer match the
    // runs by index.
    std::vector<MarkupElement> kept;
    kept.reserve(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (sources[i] != TextSource::LooseText || !runs[i].text.isEmpty()) {
            kept.push_back(std::move(runs[i]));
        }
    }
    runs = std::move(kept);
}

// Reads the element whose start tag the reader has just reported, through its end tag.
std::optional<MarkupElement> ReadElement(QXmlStreamReader& reader, std::optional<Kind> parent,
                                         const MarkupTextStyle& inherited, int depth) {
    // The reader's name is the part after any prefix, so the prefix is checked apart; otherwise
    // x:Border would pass as Border. The root has depth 0, so depth 16, the seventeenth level, is
    // the last one accepted.
    const std::optional<Kind> kind = KindNamed(reader.name());
    if (depth > kMaxDepth || !reader.prefix().isEmpty() || !kind || !MayHold(parent, *kind)) {
        return std::nullopt;
    }
    MarkupElement element;
    element.kind = *kind;
    MarkupTextStyle own;
    const QXmlStreamAttributes attributes = reader.attributes();
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (!attribute.prefix().isEmpty() ||
            !ApplyAttribute(element, own, attribute.name(), attribute.value())) {
            return std::nullopt;
        }
    }
    // Must come after the attributes and before the first child, since children and loose text
    // take this merged style.
    element.style = inherited.OverriddenBy(own);
    const bool hasTextAttribute = attributes.hasAttribute(QStringLiteral("Text"));

    // Kept in step with the children, one entry for each, because CollapseBlanks pairs them by
    // index.
    std::vector<TextSource> sources;
    while (true) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (element.kind == Kind::Border && !element.children.empty()) {
                return std::nullopt;
            }
            // Asked before the child is read: afterwards the reader stands on the child's end tag,
            // which has no attributes.
            const TextSource source = reader.attributes().hasAttribute(QStringLiteral("Text"))
                                          ? TextSource::TextAttribute
                                          : TextSource::RunContent;
            std::optional<MarkupElement> child =
                ReadElement(reader, kind, element.style, depth + 1);
            if (!child) {
                return std::nullopt;
            }
            element.children.push_back(std::move(*child));
            sources.push_back(source);
            break;
        }
        case QXmlStreamReader::Characters:
            // A comment can split text into several Characters tokens. In a text block each
            // becomes its own run, and CollapseBlanks treats blanks across them as one stretch; in
            // a Run the pieces are joined.
            if (element.kind == Kind::TextBlock) {
                MarkupElement run;
                run.kind = Kind::Run;
                run.style = element.style;
                run.text = reader.text().toString();
                element.children.push_back(std::move(run));
                sources.push_back(TextSource::LooseText);
            } else if (element.kind == Kind::Run && !hasTextAttribute) {
                element.text += reader.text();
            } else if (!reader.isWhitespace()) {
                // Text where only elements belong, or a run's text given twice.
                return std::nullopt;
            }
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            break;
        case QXmlStreamReader::EndElement:
            if (element.kind == Kind::TextBlock) {
                CollapseBlanks(element.children, sources);
            }
            return element;
        default:
            // A reading error, or an entity reference or document type the texts never have.
            return std::nullopt;
        }
    }
}

} // namespace

std::optional<MarkupDocument> MarkupDocument::Parse(const QString& markup) {
    QXmlStreamReader reader(markup);
    std::optional<MarkupElement> root;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            break;
        case QXmlStreamReader::Characters:
            if (!reader.isWhitespace()) {
                return std::nullopt;
            }
            break;
        case QXmlStreamReader::StartElement:
            if (root) {
                return std::nullopt;
            }
            // Returns with the root's end tag consumed, so this loop sees only what stands outside
            // the root. The empty style means that nothing is inherited and the renderer's
            // defaults apply.
            root = ReadElement(reader, std::nullopt, {}, 0);
            if (!root) {
                return std::nullopt;
            }
            break;
        default:
            return std::nullopt;
        }
    }
    if (reader.hasError() || !root) {
        return std::nullopt;
    }
    return MarkupDocument(std::move(*root));
}

namespace {

// Goes depth first, so the lines come in document order. A text block is where it stops: its
// children are runs, whose texts are joined without a separator because the blanks between them
// are already in place. An empty block still adds an empty line.
void AppendBlocks(const MarkupElement& element, QStringList& blocks) {
    if (element.kind != Kind::TextBlock) {
        for (const MarkupElement& child : element.children) {
            AppendBlocks(child, blocks);
        }
        return;
    }
    QString text;
    for (const MarkupElement& run : element.children) {
        text += run.text;
    }
    blocks.append(text);
}

} // namespace

QString MarkupDocument::PlainText() const {
    QStringList blocks;
    AppendBlocks(m_root, blocks);
    return blocks.join(u'\n');
}

} // namespace morvex
