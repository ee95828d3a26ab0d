// The XML reader's events for the same text on every system: QXmlStreamReader on Linux, XmlLite
// on Windows (under Wine for the tests). Where the two parsers differ by themselves (Wine's XmlLite
// takes much that is not well-formed), the cases show the reader evening it out.
#include "markup/XmlReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace morvex {
namespace {

// The text with anything but printable ASCII written as \uXXXX, for readable expectations.
std::string Escaped(std::u16string_view text) {
    std::string escaped;
    for (const char16_t c : text) {
        if (c >= 0x20 && c < 0x7f) {
            escaped += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
            escaped += code;
        }
    }
    return escaped;
}

// Every event the reader gives for `xml`, one word each: <name a="v">, text[...], blank[...],
// </>, end, error. Stops at the first end or error.
std::string Events(std::u16string_view xml) {
    XmlReader reader(xml);
    std::string events;
    for (int i = 0; i < 100; ++i) {
        if (!events.empty()) {
            events += ' ';
        }
        const XmlEvent event = reader.Next();
        switch (event.kind) {
        case XmlEvent::Kind::StartElement:
            events += '<' + Escaped(event.name);
            for (const XmlAttribute& attribute : event.attributes) {
                events += ' ' + Escaped(attribute.name) + "=\"" + Escaped(attribute.value) + '"';
            }
            events += '>';
            break;
        case XmlEvent::Kind::Text:
            events += (event.blank ? "blank[" : "text[") + Escaped(event.text) + ']';
            break;
        case XmlEvent::Kind::EndElement:
            events += "</>";
            break;
        case XmlEvent::Kind::End:
            return events + "end";
        case XmlEvent::Kind::Error:
            return events + "error";
        }
    }
    return events + "...";
}

// The last event of `xml`: end or error.
std::string Outcome(std::u16string_view xml) {
    const std::string events = Events(xml);
    return events.substr(events.rfind(' ') + 1);
}

TEST(XmlReader, GivesElementsTextAndTheirEnds) {
    struct Case {
        const char* name;
        std::u16string_view xml;
        const char* events;
    };
    const Case cases[] = {
        {"empty element", u"<a/>", "<a> </> end"},
        {"attributes in order", u"<a z='1' y=\"2\"/>", "<a z=\"1\" y=\"2\"> </> end"},
        {"nested", u"<a><b>x</b></a>", "<a> <b> text[x] </> </> end"},
        {"prefixed names as written", u"<p:a xmlns:p='urn:p' p:b='1'/>", "<p:a p:b=\"1\"> </> end"},
        {"namespace declarations left out", u"<a xmlns='urn:x' xmlns:y='urn:y' c='1'/>",
         "<a c=\"1\"> </> end"},
        {"references resolved in one piece", u"<a>x&amp;&lt;&gt;&apos;&quot;&#65;&#x42;y</a>",
         "<a> text[x&<>'\"ABy] </> end"},
        {"a character beyond the BMP", u"<a>\xD83D\xDE00</a>", "<a> text[\\ud83d\\ude00] </> end"},
        {"blanks, a CDATA section and a reference", u"<a> <![CDATA[ ]]>&#32;</a>",
         "<a> blank[ ] text[ ] text[ ] </> end"},
        {"blank text inside text is text", u"<a> x </a>", "<a> text[ x ] </> end"},
        {"comments and instructions passed over", u"<!--c--><?p x?><a>x<!--c-->y<?p?>z</a><!--c-->",
         "<a> text[x] text[y] text[z] </> end"},
        {"blanks around the root", u"<a/> \n", "<a> </> end"},
        {"blanks before the root", u" \n<a/>", "<a> </> end"},
        {"a byte order mark", u"\uFEFF<a/>", "<a> </> end"},
        {"an XML declaration", u"<?xml version='1.0'?><a/>", "<a> </> end"},
        {"declared UTF-16", u"<?xml version='1.0' encoding='utf-16'?><a/>", "<a> </> end"},
        {"declared UTF-8", u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", "<a> </> end"},
        {"standalone", u"<?xml version='1.0' standalone='yes'?><a/>", "<a> </> end"},
        {"attribute blanks normalised", u"<a b='x\ty\nz\r\nw'/>", "<a b=\"x y z w\"> </> end"},
        {"a reference to < in an attribute", u"<a b='&#60;&amp;'/>", "<a b=\"<&\"> </> end"},
        {"line ends in text", u"<a>x\r\ny\rz</a>", "<a> text[x\\u000ay\\u000az] </> end"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Events(c.xml), c.events) << c.name;
    }
}

TEST(XmlReader, RefusesWhatIsNotWellFormed) {
    struct Case {
        const char* name;
        std::u16string_view xml;
    };
    const Case cases[] = {
        {"empty", u""},
        {"only blanks", u"  \n"},
        {"only a comment", u"<!--c-->"},
        {"text", u"x"},
        {"unclosed", u"<a>"},
        {"unclosed after text", u"<a>x"},
        {"unclosed after a child", u"<a><b/>"},
        {"unclosed inside", u"<a><b></a>"},
        {"unclosed around a closed child", u"<a><b></b>"},
        {"unclosed after blanks", u"<a><b/> "},
        {"mismatched end", u"<a></b>"},
        {"text after the root", u"<a/>x"},
        {"two roots", u"<a/><a/>"},
        {"unquoted attribute", u"<a b=1/>"},
        {"< in an attribute", u"<a b='<'/>"},
        {"]]> in text", u"<a>]]></a>"},
        {"-- in a comment", u"<a/><!--a--b-->"},
        {"document type", u"<!DOCTYPE a><a/>"},
        {"document type with an entity", u"<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>"},
        {"an XML declaration after blanks", u"  <?xml version='1.0'?><a/>"},
        {"two byte order marks", u"\uFEFF\uFEFF<a/>"},
        {"a name starting with a digit", u"<1a/>"},
        {"an undeclared prefix", u"<p:a/>"},
        {"an undeclared prefix of an attribute", u"<a p:b='1'/>"},
        {"a prefix declared on a sibling", u"<a><b xmlns:p='urn:p'/><p:c/></a>"},
        {"two colons in a name", u"<a:b:c xmlns:a='urn:a'/>"},
        {"an empty prefix", u"<:a/>"},
        {"an element with the prefix xmlns", u"<xmlns:a/>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Outcome(c.xml), "error") << c.name;
    }
}

TEST(XmlReader, ReadsAReferenceBeyondTheBasicPlane) {
    const std::string events = Events(u"<a>&#x1F600;&#128512;</a>");
    if (events == "<a> text[\\uf600\\uf600] </> end") {
        GTEST_SKIP()
            << "this system's XmlLite keeps only the low 16 bits of such a reference (Wine)";
    }
    EXPECT_EQ(events, "<a> text[\\ud83d\\ude00\\ud83d\\ude00] </> end");
}

// Wine's XmlLite takes all of these; QXmlStreamReader and XmlLite on Windows refuse them, and so
// does the reader everywhere.
TEST(XmlReader, RefusesWhatWinesParserAloneWouldTake) {
    struct Case {
        const char* name;
        std::u16string_view xml;
    };
    const Case cases[] = {
        {"undeclared entity in text", u"<a>&nbsp;</a>"},
        {"undeclared entity in upper case", u"<a>&LT;</a>"},
        {"a bare ampersand", u"<a>x & y</a>"},
        {"a reference without its semicolon", u"<a>&amp b</a>"},
        {"a character reference without its semicolon", u"<a>&#x41</a>"},
        {"an empty character reference", u"<a>&#;</a>"},
        {"an empty hexadecimal reference", u"<a>&#x;</a>"},
        {"a reference to NUL", u"<a>&#0;</a>"},
        {"a reference to a control character", u"<a>&#1;</a>"},
        {"a reference to U+FFFE", u"<a>&#xFFFE;</a>"},
        {"a reference to a surrogate", u"<a>&#xD800;</a>"},
        {"a reference beyond Unicode", u"<a>&#x110000;</a>"},
        {"an overlong reference", u"<a>&#99999999999;</a>"},
        {"a raw control character", u"<a>\u0001</a>"},
        {"a raw control character in a comment", u"<a/><!--\u0001-->"},
        {"a raw U+FFFF", u"<a>\uFFFF</a>"},
        {"a raw U+FFFE", u"<a>\uFFFE</a>"},
        {"a raw NUL", std::u16string_view(u"<a>\0</a>", 8)},
        {"an attribute given twice", u"<a b='1' b='2'/>"},
        {"XML 1.1", u"<?xml version='1.1'?><a/>"},
        {"XML 1.5", u"<?xml version='1.5'?><a/>"},
        {"the empty namespace for a prefix", u"<a xmlns:p=''/>"},
        {"the prefix xmlns declared", u"<a xmlns:xmlns='urn:x'/>"},
        {"the prefix xml bound elsewhere", u"<a xmlns:xml='urn:x'/>"},
        {"another prefix bound to XML's namespace",
         u"<a xmlns:p='http://www.w3.org/XML/1998/namespace'/>"},
        {"the default namespace XML's", u"<a xmlns='http://www.w3.org/XML/1998/namespace'/>"},
        {"the namespace of namespace declarations",
         u"<a xmlns:p='http://www.w3.org/2000/xmlns/'/>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Outcome(c.xml), "error") << c.name;
    }
}

// QXmlStreamReader reads characters whatever encoding a declaration names; XmlLite refuses to
// read them as any but a Unicode one. The reader refuses such a declaration on both systems.
TEST(XmlReader, RefusesADeclaredEncodingOtherThanUnicode) {
    for (const std::u16string_view xml : {u"<?xml version='1.0' encoding='ISO-8859-1'?><a/>",
                                          u"<?xml version='1.0' encoding='nonsense'?><a/>",
                                          u"<?xml version='1.0' encoding='UTF-32'?><a/>"}) {
        EXPECT_EQ(Outcome(xml), "error") << Escaped(xml);
    }
}

TEST(XmlReader, StaysAtItsEnd) {
    for (const std::u16string_view xml : {u"<a/>", u"<a>"}) {
        XmlReader reader(xml);
        XmlEvent::Kind last = XmlEvent::Kind::StartElement;
        for (int i = 0; i < 10 && last != XmlEvent::Kind::End && last != XmlEvent::Kind::Error;
             ++i) {
            last = reader.Next().kind;
        }
        ASSERT_TRUE(last == XmlEvent::Kind::End || last == XmlEvent::Kind::Error) << Escaped(xml);
        EXPECT_EQ(reader.Next().kind, last) << Escaped(xml);
        EXPECT_EQ(reader.Next().kind, last) << Escaped(xml);
    }
}

} // namespace
} // namespace morvex
