#pragma once

#include <string_view>

namespace morvex {

// Whether every character of `xml` is one XML 1.0 allows (anywhere: in comments and CDATA
// sections too), and every & outside comments, CDATA sections and processing instructions starts
// a reference to one of the five entities XML defines (&lt; &gt; &amp; &apos; &quot;) or to such
// a character (&#65; &#x41;). XmlLite on Windows refuses any other text itself; Wine's XmlLite
// takes it and gives the reference's text as it was written, so the reader asks this first.
bool IsSoundXmlText(std::u16string_view xml);

} // namespace morvex
