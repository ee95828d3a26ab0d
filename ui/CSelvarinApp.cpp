#include "ui/CSelvarinApp.h"

#include "app/ApplicationName.h"
#include "app/SettingsStore.h"
#include "app/SingleInstance.h"
#include "ui/CselvarinDlg.h"

#include <QMessageBox>

namespace morvex {

int CSelvarinApp::InitInstance() {
    const std::string name = ApplicationName();
    if (!IsFirstInstance()) {
        QMessageBox::warning(nullptr, QString::fromLocal8Bit(name), QStringLiteral("程序已经运行"));
        return 0;
    }

    SettingsStore settings(name);
    CselvarinDlg dialog(settings);
    dialog.DoModal();
    dialog.OnWindowEnded();
    return 0;
}

} // namespace morvex
