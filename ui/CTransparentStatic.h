#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

class QMouseEvent;
class QPaintEvent;

namespace morvex {

// The logo: one image stretched over the whole control in both directions, shown on white.
// Until it has an image it draws nothing, so its parent's background shows. A click on it is
// reported with or without an image.
class CTransparentStatic : public QWidget {
    Q_OBJECT

public:
    explicit CTransparentStatic(QWidget* parent = nullptr);

    // Decodes the image at `resourcePath` (a resource ":/..." or any file Qt can read) and shows
    // it. A path that is missing or does not decode changes nothing and says nothing. Once the
    // control holds an image it keeps it: later calls do nothing. A copy twice as large beside it,
    // named with "@2x" before the suffix, is drawn instead on screens drawn at scale 2 or more.
    void LoadImage(const QString& resourcePath);

    bool HasImage() const { return m_pImage.has_value(); }

signals:
    // A left button press and release inside the control.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QImage> m_pImage;
    std::optional<QImage> m_sharpImage; // the "@2x" copy, if there is one
};

} // namespace morvex
