#pragma once

#include "markup/MarkupElement.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace morvex {

// A markup text of the program, parsed: Border, StackPanel, TextBlock and Run with the attributes
// the program's texts use. Plain values only, so that each front end draws it with its own
// toolkit.
class MarkupDocument {
public:
    // The document `markup` describes; nothing when the text is empty or not well-formed, or when
    // it holds an element, attribute or value that is not part of the language (never a part of
    // what it says).
    static std::optional<MarkupDocument> Parse(std::u16string_view markup);

    const MarkupElement& Root() const { return m_root; }

    // What the document says, without its looks: the runs of each text block joined, one line a
    // block. This is what assistive technology reads out for the control.
    std::u16string PlainText() const;

private:
    explicit MarkupDocument(MarkupElement root) : m_root(std::move(root)) {}

    MarkupElement m_root;
};

} // namespace morvex
