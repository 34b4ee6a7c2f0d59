// The program's three windows, one instance each, reached through globals:
// they exist from create_forms() until destroy_forms().
#pragma once

namespace vx {

class Tf_main;
class Tf_lp;
class Tf_dane;

extern Tf_main* f_main;
extern Tf_lp* f_lp;
extern Tf_dane* f_dane;

// Creates f_main (whose creation stores the built-in system), then the
// hidden dialogs f_lp and f_dane.
void create_forms();
// Stops a run still going and destroys the three windows.
void destroy_forms();

} // namespace vx
