// The message of the exception of type E that f throws, or "no error"; for
// assertions on the exact text: EXPECT_EQ(message_of<FileError>(f), "...").
#pragma once

#include <string>

namespace vx {

template <class E, class F>
std::string message_of(F&& f)
{
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "no error";
}

} // namespace vx
