#include "res/MorvexResources.h"
#include "ui/CSelvarinApp.h"

#include <QApplication>

int main(int argc, char** argv) {
    const QApplication application(argc, argv);
    morvex::InitMorvexResources();
    return morvex::CSelvarinApp().InitInstance();
}
