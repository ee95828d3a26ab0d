/*
 * Turns a template into live child widgets of a dialog. The constructor sets the font first,
 * measures the dialog units from it, then walks the controls once: NewControl makes each widget
 * and the constructor places it. Pairs of id and widget are kept for Get to search, while the
 * dialog, as parent, owns the widgets.
 */
#include "ui/DialogControls.h"

#include "ui/CTransparentStatic.h"
#include "ui/DialogUnits.h"
#include "ui/ProgramIcon.h"
#include "ui/markup/MarkupStatic.h"

#include <QDialog>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace morvex {
namespace {

QFont TemplateFont(const DialogTemplate& dialogTemplate) {
    // The style hint matters only where the named family is not installed: Qt then looks for a
    // sans-serif substitute.
    QFont font(QString::fromLatin1(dialogTemplate.fontFamily), dialogTemplate.fontPointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// `place` only sizes the icon's pixmap here; the constructor sets the geometry. Edits, markup
// boxes, the status line, logo and icon ignore the template's text.
QWidget* NewControl(const ControlTemplate& control, const QRect& place, QDialog& dialog) {
    const QString text = QString::fromUtf8(control.text);
    switch (control.kind) {
    case ControlKind::PushButton:
        return new QPushButton(text, &dialog);
    case ControlKind::Edit:
    case ControlKind::PasswordEdit: {
        auto* edit = new QLineEdit(&dialog);
        if (control.kind == ControlKind::PasswordEdit) {
            edit->setEchoMode(QLineEdit::Password);
        }
        return edit;
    }
    case ControlKind::GroupBox:
        return new QGroupBox(text, &dialog);
    case ControlKind::Label:
        return new QLabel(text, &dialog);
    case ControlKind::PlainText: {
        auto* label = new QLabel(text, &dialog);
        // QLabel would otherwise guess the format from the text and could take it for rich text.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case ControlKind::Markup: {
        auto* markup = new MarkupStatic(&dialog);
        // Until it has a text, the box shows what lies under it: the window or its frame.
        markup->setAutoFillBackground(false);
        return markup;
    }
    case ControlKind::StatusLine: {
        auto* status = new QLabel(&dialog);
        // The status line shows the service's own words: never read them as rich text.
        status->setTextFormat(Qt::PlainText);
        status->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        return status;
    }
    case ControlKind::Logo:
        return new CTransparentStatic(&dialog);
    case ControlKind::ProgramIcon: {
        auto* icon = new QLabel(&dialog);
        // The shorter side keeps the icon square: a place of 40 by 30 pixels gives a 30 by 30
        // pixmap.
        const int side = std::min(place.width(), place.height());
        icon->setPixmap(ProgramIcon().pixmap(QSize(side, side)));
        icon->setAlignment(Qt::AlignCenter);
        return icon;
    }
    }
    // Each kind returns above. A new kind needs its own case, since the constructor uses the
    // widget unconditionally.
    return nullptr;
}

} // namespace

DialogControls::DialogControls(QDialog& dialog, const DialogTemplate& dialogTemplate) {
    dialog.setFont(TemplateFont(dialogTemplate));
    dialog.setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
    // Must follow setFont, as the units come from the font's measures. With a base width of 7
    // pixels, 50 units give 350 / 4 = 87.5, rounded to 88.
    const DialogUnits units(dialog.font());
    const QSize size(units.X(dialogTemplate.width), units.Y(dialogTemplate.height));
    if (dialogTemplate.fixedSize) {
        dialog.setFixedSize(size);
    } else {
        dialog.resize(size);
    }

    std::vector<QWidget*> groupBoxes;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        const QRect place = units.ToPixels(control.x, control.y, control.width, control.height);
        QWidget* widget = NewControl(control, place, dialog);
        if (dialogTemplate.namedControls) {
            widget->setObjectName(QStringLiteral("control%1").arg(control.id));
        }
        widget->setGeometry(place);
        if (control.kind == ControlKind::GroupBox) {
            groupBoxes.push_back(widget);
        }
        // Get stops at the first match, so of several controls sharing an id only the first can be
        // fetched.
        m_widgets.emplace_back(control.id, widget);
    }
    // Frames lie under what they frame, and let clicks through to it.
    for (QWidget* group : groupBoxes) {
        // Lowering changes the stacking, not the tab order, which still follows creation.
        group->lower();
        group->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

} // namespace morvex
