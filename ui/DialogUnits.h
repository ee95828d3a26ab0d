#pragma once

#include <QFont>
#include <QRect>

namespace morvex {

// Turns positions of the dialog template into pixels for the dialog's font, so the window keeps
// the template's proportions at any font size or screen density: a horizontal unit is a quarter
// of the font's average character width, a vertical unit an eighth of its height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    int X(int units) const;
    int Y(int units) const;
    QRect ToPixels(int x, int y, int width, int height) const;

private:
    int m_baseX;
    int m_baseY;
};

} // namespace morvex
