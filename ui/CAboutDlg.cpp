/*
 * Builds the About box from its constant template, then makes OK the default button that closes
 * it.
 */
#include "ui/CAboutDlg.h"

#include "ui/AboutDialogTemplate.h"
#include "ui/DialogControls.h"

#include <QPushButton>

namespace morvex {

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    const DialogControls controls(*this, kAboutDialog);
    // The id must match the push button's row in kAboutDialogControls.
    auto* ok = controls.Get<QPushButton>(IDOK);
    ok->setDefault(true);
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace morvex
