#include "ui/CAboutDlg.h"

#include "ui/DialogUnits.h"

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace morvex {
namespace {

// The box as its template lays it out, in dialog units.
constexpr int kWidth = 170;
constexpr int kHeight = 62;

struct Place {
    int x;
    int y;
    int width;
    int height;
};

constexpr Place kIcon{14, 14, 21, 20};
constexpr Place kVersion{42, 14, 114, 8};
constexpr Place kCopyright{42, 26, 114, 8};
constexpr Place kOk{113, 41, 50, 14};

QFont AboutFont() {
    QFont font(QStringLiteral("MS Shell Dlg"), 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QRect ToPixels(const DialogUnits& units, const Place& place) {
    return units.ToPixels(place.x, place.y, place.width, place.height);
}

QLabel* NewText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setFont(AboutFont());
    setWindowTitle(QStringLiteral("About morvex"));
    const DialogUnits units(font());
    setFixedSize(units.X(kWidth), units.Y(kHeight));

    QIcon programIcon;
    for (const int size : {16, 24, 32, 48, 64}) {
        programIcon.addFile(QStringLiteral(":/morvex/icons/morvex-%1.png").arg(size));
    }
    auto* icon = new QLabel(this);
    const QRect iconRect = ToPixels(units, kIcon);
    // A square icon as large as the place allows, in the middle of it.
    const int side = std::min(iconRect.width(), iconRect.height());
    icon->setPixmap(programIcon.pixmap(QSize(side, side)));
    icon->setAlignment(Qt::AlignCenter);
    icon->setGeometry(iconRect);

    NewText(QStringLiteral("morvex, Version 1.0"), this)->setGeometry(ToPixels(units, kVersion));
    NewText(QStringLiteral("Copyright (C) 2026 morvex"), this)
        ->setGeometry(ToPixels(units, kCopyright));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    ok->setGeometry(ToPixels(units, kOk));
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace morvex
