#include "ui/CSelvarinApp.h"

#include "app/ApplicationName.h"
#include "app/ProcessEnd.h"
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
    // No worker may outlive the window it reports to.
    dialog.OnBnClickedStop();
    if (dialog.GaveUpOnWorker()) {
        // That worker may still be inside its request, using the request state and the debug
        // channel: the process ends without tearing them down under it.
        EndProcessNow(0);
    }
    return 0;
}

} // namespace morvex
