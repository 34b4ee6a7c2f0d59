// `vexorbia-cli bench`: the speed table of the step on this machine.
#pragma once

namespace vx {

// Prints ns per pair term and per step for 2 to 3000 bodies, the plain
// transcription beside the program's kernel on 1, 2, 4 and 8 threads, and
// the built-in run end to end; returns the exit code (0).
int bench_command();

} // namespace vx
