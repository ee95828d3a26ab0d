#pragma once

#include "markup/MarkupDocument.h"

#include <QString>
#include <QWidget>
#include <optional>

namespace morvex {

// A static control that shows one markup text of the program (the public IP box, the service
// level, the expiry date). It keeps the size it is given and draws only inside it; until a text is
// set, and while the text is empty or malformed, it shows only its parent's background.
class MarkupStatic : public QWidget {
    Q_OBJECT

public:
    explicit MarkupStatic(QWidget* parent = nullptr);

    // Shows `markup`, parsed once here. A malformed text shows nothing, not a part of it. The text
    // already shown is left alone: no parse, no repaint.
    void setMarkup(const QString& markup);

    // The last text set, as it was given.
    QString markup() const { return m_markup; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_markup;
    std::optional<MarkupDocument> m_document;
};

} // namespace morvex
