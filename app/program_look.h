// SPDX-License-Identifier: MIT
// What the whole program looks like, set once at start-up: the window icon
// in its drawn sizes and the small sans serif font whose letters fit the
// tool panel's fixed places.
#pragma once

namespace vx {

// Call once the application exists, before the first window.
void set_program_look();

} // namespace vx
