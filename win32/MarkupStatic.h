#pragma once

#include "markup/MarkupDocument.h"
#include "service/DisplayHandOver.h"

#include <windows.h>

#include <optional>
#include <string>

namespace morvex {

// One of the window's markup boxes (the public IP box, the service level, the expiry date): an
// owner-drawn static that draws its markup text with GDI (MarkupPainter), in its own place only,
// and carries what the text says as its window text, which screen readers read out. Until a text
// is set, and while the text is empty or malformed, it shows only the window's background.
class MarkupStatic {
public:
    // Shows `markup` in `control`: narrow (in the program's narrow encoding) or UTF-16, parsed
    // once here. The text already shown is left alone.
    void SetMarkup(HWND control, const DisplayText& markup);
    // Paints the control for its owner's WM_DRAWITEM, the markup's lengths scaled to `dpi`.
    void DrawItem(const DRAWITEMSTRUCT& item, UINT dpi) const;

private:
    std::u16string m_markup;
    std::optional<MarkupDocument> m_document;
};

} // namespace morvex
