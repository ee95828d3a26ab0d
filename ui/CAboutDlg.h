#pragma once

#include <QDialog>

namespace morvex {

// The About box: the program's icon, name, version and copyright, and OK. It closes with OK,
// Enter, Esc or the close box, and keeps the size of its template.
class CAboutDlg final : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

} // namespace morvex
