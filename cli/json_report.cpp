// SPDX-License-Identifier: MIT
#include "cli/json_report.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "text/real_text.h"

#include "vexorbia_version.h"

namespace vx::cli {

void BoundsSurface::note(std::int32_t x, std::int32_t y)
{
    // The first point becomes the whole box; starting from zeros would pull the origin into it.
    if (!any_) {
        box_ = {x, y, x, y};
        any_ = true;
        return;
    }
    box_.left = std::min(box_.left, x);
    box_.top = std::min(box_.top, y);
    box_.right = std::max(box_.right, x);
    box_.bottom = std::max(box_.bottom, y);
}

void BoundsSurface::line_to(std::int32_t x, std::int32_t y)
{
    // A line of no length marks nothing, but the current point is set either way. A first line
    // from (2, 3) to (5, 1) gives left 2, top 1, right 5, bottom 3.
    if (x != x_ || y != y_) {
        note(x_, y_);
        note(x, y);
    }
    x_ = x;
    y_ = y;
}

std::optional<BoundsSurface::Box> BoundsSurface::box() const
{
    if (!any_)
        return std::nullopt;
    return box_;
}

namespace {

using nlohmann::json;

// nlohmann writes non-finite numbers as null; this says so at the source.
json real(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

json vec(const Vec3& v) { return json::array({real(v.x), real(v.y), real(v.z)}); }
json vec(double x, double y, double z) { return json::array({real(x), real(y), real(z)}); }

json totals(const Invariants& t)
{
    json j = {{"energy_J", real(t.energy)}, {"momentum_kg_m_s", vec(t.px, t.py, t.pz)}};
    // A total mass of 0 has no centre of mass velocity; null says so and avoids the division.
    j["centre_of_mass_velocity_m_s"] =
        t.mass != 0 ? vec(t.px / t.mass, t.py / t.mass, t.pz / t.mass) : json(nullptr);
    return j;
}

// j as dump(2) writes it, but each real in real_text's form; a string's
// bytes that are not UTF-8 replaced by U+FFFD. Appends to t, so that a
// large final state is written in one pass.
void append_json(std::string& t, const json& j, int depth)
{
    const auto indent = [&](int d) { t.append(2 * static_cast<std::size_t>(d), ' '); };
    // Values that went through real() are finite here; NaN and infinities are null by then and
    // take the last branch.
    if (j.is_number_float()) {
        t += real_text(j.get<double>());
    } else if (j.is_object() && !j.empty()) {
        t += "{\n";
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it != j.begin())
                t += ",\n";
            indent(depth + 1);
            // The key goes through dump to gain its quotes and escapes.
            t += json(it.key()).dump(-1, ' ', false, json::error_handler_t::replace);
            t += ": ";
            append_json(t, it.value(), depth + 1);
        }
        t += '\n';
        indent(depth);
        t += '}';
    } else if (j.is_array() && !j.empty()) {
        // At depth 0 the elements are indented by 2 spaces and the closing bracket by none; at
        // depth 1 by 4 and 2.
        t += "[\n";
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (i != 0)
                t += ",\n";
            indent(depth + 1);
            append_json(t, j[i], depth + 1);
        }
        t += '\n';
        indent(depth);
        t += ']';
    } else {
        // Strings, integers, booleans and null, and also empty containers, which come out as {} or
        // [] on one line.
        t += j.dump(-1, ' ', false, json::error_handler_t::replace);
    }
}

} // namespace

void print_json(const JsonInputs& in, const SystemState& after, const Invariants& start,
                const Invariants* end, const RunSummary& r,
                const std::optional<BoundsSurface::Box>& box, std::ostream& out)
{
    // One state serves for both ends: masses, pos0, vel0 and the settings are read from it as the
    // input, pos and vel as the result. The run must therefore leave the input fields as they
    // were.
    const SystemState& input = after;
    // An explicit array prints as [] with no bodies, where a default json would print null.
    json bodies = json::array();
    for (std::int32_t i = 0; i < input.body_count; ++i) {
        const TBody& b = input.bodies[i];
        // The state's own active flag may have been cleared during the run, so the flag at the
        // start comes from the sorted list that invariants() collected, which counts from 1.
        bodies.push_back(
            {{"body", i + 1},
             {"mass_kg", real(b.mass)},
             {"pos0_m", vec(b.pos0)},
             {"vel0_m_s", vec(b.vel0)},
             {"active", std::binary_search(start.active.begin(), start.active.end(), i + 1)}});
    }
    // This json type keeps an object's keys sorted, so the report's order is alphabetical and not
    // that of these assignments.
    json j;
    j["program"] = "vexorbia-cli";
    j["version"] = program_version;
    j["inputs"] = {{"file", in.file.empty() ? json(nullptr) : json(in.file)},
                   {"system_sha256", in.system_sha256},
                   {"arguments", in.arguments},
                   {"size", {{"width", in.width}, {"height", in.height}}},
                   {"sets", in.sets},
                   {"dt_s", real(input.dt)},
                   {"steps", real(input.steps)},
                   {"xs_m", real(input.xs)},
                   {"ys_m", real(input.ys)},
                   {"ox_deg", input.ox},
                   {"oy_deg", input.oy},
                   {"oz_deg", input.oz},
                   {"bodies", bodies}};
    j["steps"] = r.steps;
    j["time_s"] = real(r.time_s);
    j["stopped"] = r.stopped;
    // The message decides: when it is empty the fault is null, whatever fault_code holds.
    j["fault"] =
        r.fault.empty() ? json(nullptr) : json{{"code", r.fault_code}, {"message", r.fault}};
    json final_bodies = json::array();
    for (std::int32_t i = 0; i < after.body_count; ++i) {
        const TBody& b = after.bodies[i];
        final_bodies.push_back({{"body", i + 1},
                                {"active", b.active},
                                {"pos_m", vec(b.pos)},
                                {"vel_m_s", vec(b.vel)}});
    }
    j["final_state"] = {{"bodies", final_bodies}};
    j["active"] = r.active;
    j["switched_off"] = r.switched_off;
    // null means not known, which a zero or empty value would not tell apart from a known result.
    j["escaping"] = r.escaping_known ? json(r.escaping) : json(nullptr);
    json energy = {{"start", totals(start)},
                   {"energy_drift", real(r.energy_drift)},
                   {"momentum_drift", real(r.momentum_drift)}};
    // The key is present even without end totals, so a reader finds null and not a gap.
    energy["end"] = end ? totals(*end) : json(nullptr);
    if (r.no_step)
        energy["not_computed"] = "no step ran";
    j["energy_and_momentum"] = energy;
    j["bounding_box"] = box ? json{{"left", box->left},
                                   {"top", box->top},
                                   {"right", box->right},
                                   {"bottom", box->bottom}}
                            : json(nullptr);
    // A file name or a --set need not be UTF-8; JSON text must be: each
    // byte that is not is replaced by U+FFFD.
    std::string text;
    append_json(text, j, 0);
    text += '\n';
    out << text;
}

} // namespace vx::cli
