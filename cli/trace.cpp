// SPDX-License-Identifier: MIT
#include "cli/trace.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "sim/energy_samples.h"
#include "text/real_text.h"

namespace vx::cli {

// Turns the moving bodies of a run into CSV rows. Construction picks the bodies, writes the header
// and the step 0 row; after_step adds a row at each multiple of the spacing, and finish adds the
// last step if needed and commits. All text passes through emit, which feeds the output and,
// within its limit, the copy that take_copy hands over. The state is held by reference, so it must
// outlive the trace.
Trace::Trace(OutputFile& out, const SystemState& s, std::uint64_t every, TraceFormat format,
             std::size_t copy_limit)
    : s_(s), every_(every), format_(format), out_(out), copy_limit_(copy_limit)
{
    if (copy_limit_ > 0)
        copy_.emplace();
    every_ = sample_spacing(s, every); // about 10000 rows for 0
    // The list is fixed here, so wide rows keep matching the header after a body is switched off.
    for (std::int32_t i = 0; i < s.body_count; ++i)
        if (s.bodies[i].active)
            traced_.push_back(i);
    if (format_ == TraceFormat::long_rows) {
        emit("step,time_s,body,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s\n");
    } else {
        emit("step,time_s");
        // put trusts snprintf's length, so the text must fit: with ten-digit numbers the six names
        // take 93 characters.
        char buf[160];
        for (std::int32_t i : traced_) {
            const int n = i + 1;
            put(buf, std::snprintf(buf, sizeof buf, ",x%d_m,y%d_m,z%d_m,vx%d_m_s,vy%d_m_s,vz%d_m_s",
                                   n, n, n, n, n, n));
        }
        emit("\n");
    }
    row(0, true);
}

void Trace::put(const char* text, int length) { emit({text, static_cast<std::size_t>(length)}); }

void Trace::emit(std::string_view bytes)
{
    out_.write(bytes);
    if (!copy_)
        return;
    copied_ += bytes.size();
    if (copied_ > copy_limit_) {
        copy_.reset();
        return;
    }
    constexpr std::size_t piece = std::size_t{1} << 20;
    // A text that would overfill the last piece goes whole into a new one, so append stays within
    // the reserved capacity.
    if (copy_->empty() || copy_->back().size() + bytes.size() > piece) {
        copy_->emplace_back();
        copy_->back().reserve(std::max(piece, bytes.size()));
    }
    copy_->back().append(bytes);
}

std::optional<TraceBytes> Trace::take_copy()
{
    std::optional<TraceBytes> c = std::move(copy_);
    // A moved-from optional still holds a value; without the reset emit would go on copying.
    copy_.reset();
    return c;
}

void Trace::row(std::uint64_t step, bool initial)
{
    const std::string start =
        std::to_string(step) + ',' + real_text(static_cast<double>(step) * s_.dt);
    // The six reals of a body, each after a comma.
    const auto reals = [](const Vec3& p, const Vec3& v) {
        std::string t;
        for (double x : {p.x, p.y, p.z, v.x, v.y, v.z})
            t += ',' + real_text(x);
        return t;
    };
    if (format_ == TraceFormat::long_rows) {
        for (std::int32_t i : traced_) {
            const TBody& b = s_.bodies[i];
            if (!initial && !b.active)
                continue;
            const Vec3& p = initial ? b.pos0 : b.pos;
            const Vec3& v = initial ? b.vel0 : b.vel;
            emit(start + ',' + std::to_string(i + 1) + reals(p, v) + '\n');
        }
        last_written_ = step;
        return;
    }
    emit(start);
    for (std::int32_t i : traced_) {
        const TBody& b = s_.bodies[i];
        if (!initial && !b.active) {
            // Six commas make six empty fields, since each real brings its own comma.
            emit(",,,,,,");
            continue;
        }
        const Vec3& p = initial ? b.pos0 : b.pos;
        const Vec3& v = initial ? b.vel0 : b.vel;
        emit(reals(p, v));
    }
    emit("\n");
    last_written_ = step;
}

void Trace::after_step(std::uint64_t step)
{
    last_step_ = step;
    if (step % every_ == 0)
        row(step, false);
}

void Trace::finish()
{
    // With spacing 10 and 25 steps, row 25 is written here; after 20 steps, or none, nothing is
    // added.
    if (last_step_ != last_written_)
        row(last_step_, false);
    out_.commit();
}

} // namespace vx::cli
