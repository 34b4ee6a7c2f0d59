#include "cli/trace.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "sim/energy_samples.h"

namespace vx {

Trace::Trace(OutputFile& out, const SystemState& s, std::uint64_t every, TraceFormat format,
             std::size_t copy_limit)
    : s_(s), every_(every), format_(format), out_(out), copy_limit_(copy_limit)
{
    if (copy_limit_ > 0)
        copy_.emplace();
    every_ = sample_spacing(s, every); // about 10000 rows for 0
    for (std::int32_t i = 0; i < s.body_count; ++i)
        if (s.bodies[i].active)
            traced_.push_back(i);
    if (format_ == TraceFormat::long_rows) {
        emit("step,time_s,body,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s\n");
    } else {
        emit("step,time_s");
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

void Trace::put(const char* text, int length)
{
    emit({text, static_cast<std::size_t>(length)});
}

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
    if (copy_->empty() || copy_->back().size() + bytes.size() > piece) {
        copy_->emplace_back();
        copy_->back().reserve(std::max(piece, bytes.size()));
    }
    copy_->back().append(bytes);
}

std::optional<TraceBytes> Trace::take_copy()
{
    std::optional<TraceBytes> c = std::move(copy_);
    copy_.reset();
    return c;
}

void Trace::row(std::uint64_t step, bool initial)
{
    char buf[256];
    const int head = std::snprintf(buf, sizeof buf, "%llu,%.17g",
                                   static_cast<unsigned long long>(step),
                                   static_cast<double>(step) * s_.dt);
    if (format_ == TraceFormat::long_rows) {
        const std::string start(buf, static_cast<std::size_t>(head));
        for (std::int32_t i : traced_) {
            const TBody& b = s_.bodies[i];
            if (!initial && !b.active)
                continue;
            const Vec3& p = initial ? b.pos0 : b.pos;
            const Vec3& v = initial ? b.vel0 : b.vel;
            emit(start);
            put(buf, std::snprintf(buf, sizeof buf, ",%d,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n",
                                   i + 1, p.x, p.y, p.z, v.x, v.y, v.z));
        }
        last_written_ = step;
        return;
    }
    put(buf, head);
    for (std::int32_t i : traced_) {
        const TBody& b = s_.bodies[i];
        if (!initial && !b.active) {
            emit(",,,,,,");
            continue;
        }
        const Vec3& p = initial ? b.pos0 : b.pos;
        const Vec3& v = initial ? b.vel0 : b.vel;
        put(buf, std::snprintf(buf, sizeof buf, ",%.17g,%.17g,%.17g,%.17g,%.17g,%.17g", p.x, p.y,
                               p.z, v.x, v.y, v.z));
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
    if (last_step_ != last_written_)
        row(last_step_, false);
    out_.commit();
}

} // namespace vx
