#pragma once

#include <QIcon>

namespace morvex {

// The program's icon at every size it is drawn in, from the program's images.
QIcon ProgramIcon();

} // namespace morvex
