#include "service/MarkupTexts.h"

namespace morvex {

namespace {

bool XmlCannotCarry(char c) {
    // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would count
    // as control characters without the cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

} // namespace

std::string EscapeMarkup(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        // The templates quote their attributes with apostrophes, so a raw one in the text would
        // end the value early.
        case '\'':
            escaped += "&apos;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            // XML cannot carry these even escaped: one would make the whole text malformed and
            // leave the box empty. They become '?', as unconvertible characters do.
            escaped += XmlCannotCarry(c) ? '?' : c;
        }
    }
    return escaped;
}

std::string MarkupShownText(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        c = XmlCannotCarry(c) ? '?' : c;
    }
    return shown;
}

std::string PublicIpMarkup(std::string_view ip) {
    return "<Border Padding='4' BorderThickness='1' BorderBrush='#767676' Background='#e4ecf7'>"
           "<StackPanel VerticalAlignment='Center' HorizontalAlignment='Center' "
           "TextBlock.FontFamily='Tahoma'>   "
           "<TextBlock Padding='5, 6, 5, 7' FontWeight='Bold' FontSize='20' TextWrapping='Wrap'>" +
           EscapeMarkup(ip) + "<Run Foreground='Blue' Text=''/></TextBlock></StackPanel></Border>";
}

std::u16string ServiceLevelMarkup(int level) {
    switch (level) {
    case 0:
        return u"<TextBlock> <Run Foreground='Gray'>服务级别：免费</Run> </TextBlock> ";
    case 1:
        return u"<TextBlock> <Run Foreground='Green'>服务级别：VIP1</Run> </TextBlock>";
    case 2:
        return u"<TextBlock> <Run Foreground='Green'>服务级别：VIP2</Run> </TextBlock>";
    case 3:
        return u"<TextBlock> <Run Foreground='Green'>服务级别：VIP3</Run> </TextBlock>";
    // An unknown level gives an empty text, which DisplayReport hands over like any other, so an
    // earlier level's text is replaced.
    default:
        return {};
    }
}

std::u16string ExpiryRunningMarkup(std::u16string_view day) {
    return u"<TextBlock> <Run Foreground='Green' Text='到期日期：" + std::u16string(day) +
           u"' /> </TextBlock>";
}

std::u16string ExpiryEndedMarkup() {
    return u"<TextBlock> <Run Foreground='Red' Text='到期日期：已过期' /> </TextBlock>";
}

} // namespace morvex
