// SPDX-License-Identifier: MIT
// The message of the exception of type E that f throws, or `none` when it
// throws nothing; for assertions on the exact text:
// EXPECT_EQ(message_of<FileError>(f), "orbit.png: cannot save: ...").
#pragma once

#include <string>

namespace vx {

template <class E, class F>
std::string message_of(F&& f, const char* none = "no error")
{
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return none;
}

} // namespace vx
