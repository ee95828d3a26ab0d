#include "ui/CTransparentStatic.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace morvex {

CTransparentStatic::CTransparentStatic(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
}

void CTransparentStatic::LoadImage(const QString& resourcePath) {
    if (m_pImage) {
        return;
    }
    QImage image;
    if (!image.load(resourcePath)) {
        return;
    }
    m_pImage = std::move(image);
    const qsizetype dot = resourcePath.lastIndexOf(QLatin1Char('.'));
    if (QImage sharp;
        dot > resourcePath.lastIndexOf(QLatin1Char('/')) &&
        sharp.load(resourcePath.left(dot) + QStringLiteral("@2x") + resourcePath.mid(dot))) {
        m_sharpImage = std::move(sharp);
    }
    // From now on every paint covers the whole control, so Qt need not draw the parent under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    update();
}

void CTransparentStatic::paintEvent(QPaintEvent* /*event*/) {
    if (!m_pImage || width() <= 0 || height() <= 0) {
        return;
    }
    // Composed off-screen at the control's size and copied in one step, so the screen never
    // shows the white without the picture. Transparent parts of the picture show white, not
    // the window behind.
    const qreal ratio = devicePixelRatioF();
    QImage frame(size() * ratio, QImage::Format_RGB32);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::white);
    {
        QPainter composer(&frame);
        composer.setCompositionMode(QPainter::CompositionMode_SourceOver);
        composer.setRenderHint(QPainter::SmoothPixmapTransform);
        // Width and height are stretched each on its own: the picture fills the control, with
        // its proportions changed if need be. A picture of no size leaves the white alone.
        const QImage& source = ratio > 1.5 && m_sharpImage ? *m_sharpImage : *m_pImage;
        composer.drawImage(QRectF(rect()), source, QRectF(source.rect()));
    }
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), frame);
}

void CTransparentStatic::mousePressEvent(QMouseEvent* event) {
    // Taking the press keeps the release with this control rather than the window under it.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CTransparentStatic::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        emit clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace morvex
