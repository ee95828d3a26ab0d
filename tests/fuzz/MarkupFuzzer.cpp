// Feeds arbitrary text to the markup parser and to the reading of attribute values (no widget, no
// drawing), and checks what the window relies on:
// - a parsed document keeps the nesting the language allows, and values in range;
// - a value read once reads the same again when written out in its plain form, and a length reads
//   as the Qt program's reading (Qt's number reading) read it;
// - text from the service, escaped and wrapped as the program does for the public IP box and the
//   expiry box, parses and shows exactly that text (with the blanks as XML and the parser treat
//   them).
#include "FuzzProperty.h"
#include "common/AnsiToUtf16.h"
#include "markup/MarkupDocument.h"
#include "markup/MarkupValues.h"
#include "service/MarkupTexts.h"

#include <QString>
#include <QStringDecoder>
#include <QStringView>
#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

using morvex::MarkupColor;
using morvex::MarkupDocument;
using morvex::MarkupElement;
using morvex::MarkupTextStyle;
using morvex::MarkupThickness;
using morvex::fuzz::Require;
using Kind = MarkupElement::Kind;

bool IsLength(double value) {
    return std::isfinite(value) && value >= 0;
}

bool IsThickness(const MarkupThickness& t) {
    return IsLength(t.left) && IsLength(t.top) && IsLength(t.right) && IsLength(t.bottom);
}

bool Inherits(const MarkupTextStyle& child, const MarkupTextStyle& parent) {
    return (!parent.fontFamily || child.fontFamily) &&
           (!parent.fontPixelSize || child.fontPixelSize) &&
           (!parent.fontWeight || child.fontWeight) && (!parent.foreground || child.foreground);
}

void CheckElement(const MarkupElement& element, const MarkupElement* parent) {
    if (parent == nullptr) {
        Require(element.kind != Kind::Run, "a run is never the root");
    } else {
        Require((parent->kind == Kind::TextBlock) == (element.kind == Kind::Run),
                "runs live only in text blocks, and only runs do");
        Require(parent->kind != Kind::Run, "a run holds nothing");
        Require(Inherits(element.style, parent->style), "a text property set above is inherited");
    }
    Require(element.kind != Kind::Border || element.children.size() <= 1,
            "a border holds one element at most");
    Require(element.kind == Kind::Run || element.text.empty(), "only runs carry text");
    Require(IsThickness(element.padding) && IsThickness(element.borderThickness),
            "thicknesses are lengths");
    // A colour is four channels of 0 to 255: any value it holds is one.
    Require(!element.style.fontPixelSize ||
                (IsLength(*element.style.fontPixelSize) && *element.style.fontPixelSize > 0),
            "font sizes are lengths above 0");
    for (const MarkupElement& child : element.children) {
        CheckElement(child, &element);
    }
}

std::u16string_view View(const QString& text) {
    return {QStringView(text).utf16(), static_cast<std::size_t>(text.size())};
}

// A number in its shortest form that reads back the same.
std::u16string Written(double value) {
    std::array<char, 32> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    Require(error == std::errc(), "a length can be written");
    return {digits.data(), end};
}

std::u16string Written(const MarkupColor& color) {
    char hex[10];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x%02x", color.alpha, color.red, color.green,
                  color.blue);
    return {hex, hex + 9};
}

// A length as the Qt program read it, before the reading was shared: trimmed of Qt's blanks,
// then Qt's number reading, then the same range.
std::optional<double> QtLength(const QString& text) {
    bool ok = false;
    const double value = QStringView(text).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0 || value > 1000) {
        return std::nullopt;
    }
    return value;
}

void CheckValues(const QString& qtText) {
    const std::u16string_view text = View(qtText);
    const std::optional<double> length = morvex::ParseMarkupLength(text);
    Require(length == QtLength(qtText), "a length reads as Qt read it");
    if (length) {
        Require(IsLength(*length), "a length is finite and not negative");
        Require(morvex::ParseMarkupLength(Written(*length)) == length, "a length reads back");
    }
    if (const std::optional<double> size = morvex::ParseMarkupFontSize(text)) {
        Require(IsLength(*size) && *size > 0, "a font size is a length above 0");
    }
    if (const std::optional<MarkupThickness> thickness = morvex::ParseMarkupThickness(text)) {
        Require(IsThickness(*thickness), "a thickness is four lengths");
        const std::u16string written = Written(thickness->left) + u',' + Written(thickness->top) +
                                       u',' + Written(thickness->right) + u',' +
                                       Written(thickness->bottom);
        Require(morvex::ParseMarkupThickness(written) == thickness, "a thickness reads back");
    }
    if (const std::optional<MarkupColor> color = morvex::ParseMarkupColor(text)) {
        Require(morvex::ParseMarkupColor(Written(*color)) == color,
                "a colour reads back from #aarrggbb");
    }
    morvex::ParseMarkupFontWeight(text);
}

// What a document shows: the text of its runs one after another.
QString ShownText(const MarkupElement& element) {
    QString text = QStringView(element.text).toString();
    for (const MarkupElement& child : element.children) {
        text += ShownText(child);
    }
    return text;
}

std::optional<QString> Shown(std::u16string_view markup) {
    const std::optional<MarkupDocument> document = MarkupDocument::Parse(markup);
    if (!document) {
        return std::nullopt;
    }
    return ShownText(document->Root());
}

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Loose text in a text block as the parser shows it: each run of blanks one space, none at the
// ends.
QString CollapsedBlanks(const QString& text) {
    QString collapsed;
    bool blankPending = false;
    for (const QChar c : text) {
        if (IsBlank(c)) {
            blankPending = !collapsed.isEmpty();
            continue;
        }
        if (blankPending) {
            collapsed += u' ';
            blankPending = false;
        }
        collapsed += c;
    }
    return collapsed;
}

// An attribute value as XML reads it: each line break (CR LF, CR or LF) and each tab one space.
QString NormalizedAttribute(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar& c : text) {
        if (IsBlank(c)) {
            c = u' ';
        }
    }
    return text;
}

// XML 1.0 cannot carry the other C0 controls, U+FFFE or U+FFFF in any form, escaped or not. The
// program writes '?' for such a control; a U+FFFE or U+FFFF (which only a reply's UTF-8 can hold)
// still makes the box's text malformed, and the checks below leave such text out.
bool HasNoncharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() == 0xFFFE || c.unicode() == 0xFFFF; });
}

QString ControlsAsShown(QString text) {
    for (QChar& c : text) {
        if (c.unicode() < 0x20 && !IsBlank(c)) {
            c = u'?';
        }
    }
    return text;
}

// The public IP box: the address as the reply gave it, escaped and wrapped in narrow text, which
// the window reads as local 8-bit text.
void CheckPublicIpBox(const std::string& ip) {
    // Local 8-bit text is UTF-8 on Linux. A text read alone, unlike one inside the markup, would
    // lose a leading byte order mark in QString::fromLocal8Bit, hence a decoder that keeps it (and
    // that, like fromLocal8Bit, takes a cut-off sequence at the end as one bad character).
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    const QString original = utf8.decode(ip);
    if (HasNoncharacter(original)) {
        return;
    }
    const QString markup = QString::fromLocal8Bit(morvex::PublicIpMarkup(ip));
    Require(Shown(View(markup)) == CollapsedBlanks(ControlsAsShown(original)),
            "the public IP box shows the address given");
}

// The expiry box: the day as the reply gave it, escaped, widened, and set as a run's Text.
void CheckExpiryBox(const std::string& day, const QString& prefix) {
    // Copied as it is: QString::fromStdU16String would read a leading U+FEFF or U+FFFE as a byte
    // order mark.
    const QString original = QStringView(morvex::AnsiToUtf16(day)).toString();
    if (HasNoncharacter(original)) {
        return;
    }
    const std::u16string markup =
        morvex::ExpiryRunningMarkup(morvex::AnsiToUtf16(morvex::EscapeMarkup(day)));
    Require(Shown(markup) == prefix + NormalizedAttribute(ControlsAsShown(original)),
            "the expiry box shows the day given");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The program runs in the desktop's locale, a UTF-8 one.
    std::setlocale(LC_ALL, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // What the expiry box shows before the day.
    static const QString expiryPrefix = Shown(morvex::ExpiryRunningMarkup(u"")).value();

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const QString text = QString::fromUtf8(bytes);

    if (const std::optional<MarkupDocument> document = MarkupDocument::Parse(View(text))) {
        CheckElement(document->Root(), nullptr);
    }
    CheckValues(text);
    CheckPublicIpBox(bytes);
    CheckExpiryBox(bytes, expiryPrefix);
    return 0;
}
