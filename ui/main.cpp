#include "res/MorvexResources.h"
#include "ui/CSelvarinApp.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The window hides into the tray when closed; only its end, or the tray's exit, ends the
    // program.
    QApplication::setQuitOnLastWindowClosed(false);
    morvex::InitMorvexResources();
    return morvex::CSelvarinApp().InitInstance();
}
