#include "ui/CSelvarinApp.h"

#include <QApplication>

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // A fixed threshold: blocks from 128 KiB up, such as a reply's buffer near its 1 MiB cap, are
    // mapped on their own and given back when freed. glibc would otherwise raise the threshold
    // after the first such reply and keep later ones in the worker's heap, so resident memory
    // would wander by megabytes with the sizes of past replies.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    QApplication application(argc, argv);
    // The launcher's name: desktops and Wayland compositors match the window, the menu entry and
    // the icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("morvex"));
    // The window hides into the tray when closed; only its end, or the tray's exit, ends the
    // program.
    QApplication::setQuitOnLastWindowClosed(false);
    return morvex::CSelvarinApp().InitInstance();
}
