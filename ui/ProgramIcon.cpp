/*
 * Builds the icon from six images in the program's resources, 16 to 128 pixels.
 */
#include "ui/ProgramIcon.h"

#include <QString>

namespace morvex {

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        icon.addFile(QStringLiteral(":/morvex/icons/morvex-%1.png").arg(size));
    }
    return icon;
}

} // namespace morvex
