#include "cli/overrides.h"

#include <algorithm>
#include <optional>

#include "io/system_file.h"
#include "text/chars.h"

namespace vx::cli {

namespace {

const char* const key_list = "dt, steps, xs, ys, ox, oy, oz, bodyN.mass, bodyN.pos0.x, "
                             "bodyN.pos0.y, bodyN.pos0.z, bodyN.vel0.x, bodyN.vel0.y, "
                             "bodyN.vel0.z (N from 1)";

[[noreturn]] void unknown_key(const std::string& key, const std::string& option)
{
    throw OverrideError(option + ": unknown key \"" + key + "\"; the keys are " + key_list);
}

} // namespace

OverrideKey parse_key(const std::string& key, const std::string& option)
{
    static const std::pair<const char*, OverrideKey::Field> settings[] = {
        {"dt", OverrideKey::dt}, {"steps", OverrideKey::steps}, {"xs", OverrideKey::xs},
        {"ys", OverrideKey::ys}, {"ox", OverrideKey::ox},       {"oy", OverrideKey::oy},
        {"oz", OverrideKey::oz}};
    for (const auto& [name, field] : settings)
        if (key == name)
            return {field, 0, 0, key};

    // bodyN.field, N a decimal number without leading zeros.
    if (key.rfind("body", 0) != 0)
        unknown_key(key, option);
    std::size_t p = 4;
    while (p < key.size() && is_digit(key[p]))
        ++p;
    const std::string number = key.substr(4, p - 4);
    if (number.empty() || number.size() > 10 || (number[0] == '0' && number != "0") ||
        p >= key.size() || key[p] != '.')
        unknown_key(key, option);
    const long long n = std::stoll(number);
    const std::string field = key.substr(p + 1);
    OverrideKey k{OverrideKey::mass, 0, 0, key};
    if (field == "mass") {
        k.field = OverrideKey::mass;
    } else if (field.size() == 6 && (field.rfind("pos0.", 0) == 0 || field.rfind("vel0.", 0) == 0) &&
               field[5] >= 'x' && field[5] <= 'z') {
        k.field = field[0] == 'p' ? OverrideKey::pos0 : OverrideKey::vel0;
        k.axis = field[5] - 'x';
    } else {
        unknown_key(key, option);
    }
    if (n < 1 || n > INT32_MAX)
        throw OverrideError(option + " " + key + ": bodies are numbered from 1");
    k.body = static_cast<std::int32_t>(n);
    return k;
}

void apply_value(SystemState& s, const OverrideKey& key, const std::string& value,
                 const std::string& option)
{
    const std::string where = option + " " + key.text + "=" + value + ": ";
    if (key.is_integer()) {
        const std::optional<std::int32_t> v = read_integer_text(value);
        if (!v)
            throw OverrideError(where + "expected an integer (decimal, 0x hexadecimal or 0 octal)");
        (key.field == OverrideKey::ox ? s.ox : key.field == OverrideKey::oy ? s.oy : s.oz) = *v;
        return;
    }
    const std::optional<double> v = read_real_text(value);
    if (!v)
        throw OverrideError(where + "expected a real such as 8640, 1.5e+11 or -0.25");
    switch (key.field) {
    case OverrideKey::dt: s.dt = *v; return;
    case OverrideKey::steps: s.steps = *v; return;
    case OverrideKey::xs: s.xs = *v; return;
    case OverrideKey::ys: s.ys = *v; return;
    default: break;
    }
    if (key.body > s.body_count)
        throw OverrideError(where + "there is no body " + std::to_string(key.body) +
                            "; the system has " + std::to_string(std::max(s.body_count, 0)) +
                            (s.body_count == 1 ? " body" : " bodies"));
    TBody& b = s.bodies[key.body - 1];
    if (key.field == OverrideKey::mass) {
        b.mass = *v;
        b.active = b.mass != 0;
        return;
    }
    Vec3& vec = key.field == OverrideKey::pos0 ? b.pos0 : b.vel0;
    (key.axis == 0 ? vec.x : key.axis == 1 ? vec.y : vec.z) = *v;
}

void apply_overrides(SystemState& s, const std::vector<std::string>& sets)
{
    for (const std::string& set : sets) {
        const std::size_t eq = set.find('=');
        if (eq == std::string::npos)
            throw OverrideError("--set " + set + ": expected KEY=VALUE");
        apply_value(s, parse_key(set.substr(0, eq)), set.substr(eq + 1));
    }
}


} // namespace vx::cli
