// SPDX-License-Identifier: MIT
// The page's one system and what the module's C functions share: the state
// that Open, Save, Settings and Run work on, and the text of the last
// error. Invariant: the state keeps the body array invariant of sim/body.h.
#pragma once

#include <cstddef>
#include <exception>
#include <new>
#include <string>

#include "sim/body.h"

namespace vx::web {

SystemState& state();

// Hands a text to JavaScript: valid until the next call that returns one.
const char* give(std::string text);
// The byte count of the text given last (it may hold NUL bytes).
std::size_t given_size();

// The message of the last call that failed, as the window's error box shows
// it (with its full stop).
void fail(const std::string& message);
const char* last_error();

// Runs f; a fault becomes the error text and false is returned.
template <class F>
bool guarded(F f)
{
    try {
        f();
        return true;
    } catch (const std::bad_alloc&) {
        fail("Out of memory");
    } catch (const std::exception& e) {
        fail(e.what());
    }
    return false;
}

} // namespace vx::web
