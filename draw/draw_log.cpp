// SPDX-License-Identifier: MIT
#include "draw/draw_log.h"

#include <cstdio>

namespace vx {

// Each drawing call goes through put, which formats it as one line at once; a repaint logs the
// image size.
DrawLog::DrawLog(std::int32_t width, std::int32_t height, std::ostream& out)
    : width_(width), height_(height), out_(out)
{}

void DrawLog::put(const char* op, std::int32_t a, std::int32_t b)
{
    // The longest line, "clear" with two 11-character numbers, takes 30 bytes and a NUL.
    char buf[48];
    const int len = std::snprintf(buf, sizeof buf, "%s %d %d\n", op, a, b);
    out_.write(buf, len);
}

void DrawLog::repaint_now() { put("clear", width_, height_); }
void DrawLog::move_to(std::int32_t x, std::int32_t y) { put("move", x, y); }
void DrawLog::line_to(std::int32_t x, std::int32_t y) { put("line", x, y); }

} // namespace vx
