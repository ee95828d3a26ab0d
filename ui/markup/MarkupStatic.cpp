#include "ui/markup/MarkupStatic.h"

#include "ui/markup/MarkupRenderer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QStringView>
#include <string_view>

namespace morvex {

MarkupStatic::MarkupStatic(QWidget* parent) : QWidget(parent) {
    // Qt fills the background with the palette's window colour, which a child takes from the
    // dialog: the box looks empty, not blank white, while it has nothing to show.
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
}

void MarkupStatic::setMarkup(const QString& markup) {
    // Each update hands over the address again, mostly unchanged: parsing it, renaming the box
    // for screen readers and repainting it would change nothing that is shown.
    if (markup == m_markup) {
        return;
    }
    m_markup = markup;
    const QStringView text(m_markup);
    m_document = MarkupDocument::Parse(
        std::u16string_view(text.utf16(), static_cast<std::size_t>(text.size())));
    // Screen readers (and the desktop tests) read the box through its accessible name.
    setAccessibleName(m_document ? QStringView(m_document->PlainText()).toString() : QString());
    update();
}

void MarkupStatic::paintEvent(QPaintEvent* /*event*/) {
    if (!m_document) {
        return;
    }
    QPainter painter(this);
    const MarkupRenderer renderer(font(), palette().color(QPalette::WindowText));
    renderer.Paint(painter, m_document->Root(), rect());
}

} // namespace morvex
