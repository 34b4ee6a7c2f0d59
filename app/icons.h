// The pictures of the tool panel's buttons and the program's own icon,
// drawn at start-up.
#pragma once

#include <QIcon>

namespace vx {

QIcon tools_icon();     // 16 x 16: a screwdriver across a spanner
QIcon run_icon();       // 20 x 20: a black triangle pointing right
QIcon open_icon();      // 16 x 16: an opening folder under a curved arrow
QIcon save_icon();      // 16 x 16: a diskette
QIcon program_icon();   // a star with a planet on its orbit

} // namespace vx
