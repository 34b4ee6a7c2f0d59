// The module without its run, for a target whose core arithmetic does not
// build: the page opens, edits and saves systems, and says it cannot run.
#include "web/module/session.h"

namespace vx::web {

// The run's fault text (sim/fp.cpp), which this build cannot link.
const char* invalid_operation_message() { return "Invalid floating point operation"; }

} // namespace vx::web
