/*
 * Both dialogs are constructed with f_main, so it is made first and deleted last; each pointer
 * goes back to null after its delete.
 */
#include "app/forms.h"

#include "app/f_main.h"
#include "ui/f_dane.h"
#include "ui/f_lp.h"

namespace vx {

Tf_main* f_main = nullptr;
Tf_lp* f_lp = nullptr;
Tf_dane* f_dane = nullptr;

void create_forms()
{
    f_main = new Tf_main;
    f_lp = new Tf_lp(f_main);
    f_dane = new Tf_dane(f_main);
}

void destroy_forms()
{
    delete f_dane;
    f_dane = nullptr;
    delete f_lp;
    f_lp = nullptr;
    delete f_main;
    f_main = nullptr;
}

} // namespace vx
