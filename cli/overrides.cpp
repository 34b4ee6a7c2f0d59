// SPDX-License-Identifier: MIT
#include "cli/overrides.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "cli/usage.h"
#include "io/system_file.h"
#include "sim/frame.h"
#include "text/chars.h"
#include "text/units.h"

namespace vx::cli {

namespace {

// This text only ends the unknown-key message and is kept by hand, so a key added to parse_key's
// table needs adding here and in key_names as well.
const char* const key_list =
    "dt, steps, xs, ys, ox, oy, oz, bodyN.mass, bodyN.pos0.x, "
    "bodyN.pos0.y, bodyN.pos0.z, bodyN.vel0.x, bodyN.vel0.y, "
    "bodyN.vel0.z (N from 1), frame";

// The body number a mistyped key seems to mean: its first run of digits.
std::int32_t typed_body(const std::string& key)
{
    // A key without digits is taken as body 1, so "bdy.mass" is still compared with real body
    // keys.
    const std::size_t d = key.find_first_of("0123456789");
    if (d == std::string::npos)
        return 1;
    // When the digits run to the end of the key, the subtraction gives a huge count and the limit
    // of 9 takes over. Nine digits also keep std::stoi within 32 bits.
    const std::string digits =
        key.substr(d, std::min<std::size_t>(key.find_first_not_of("0123456789", d) - d, 9));
    // Body 0 does not exist, so "body0.mas" gets suggestions for body 1.
    return std::max(1, std::stoi(digits));
}

// Suggestions are built for the number typed, so "body3.mas" is compared with "body3.mass" and not
// with body 1's keys. parse_key relies on this function not returning: the code after each call
// assumes a well-formed key.
[[noreturn]] void unknown_key(const std::string& key, const std::string& option)
{
    throw OverrideError(option + ": unknown key \"" + key + "\"" +
                        did_you_mean(key, key_names(typed_body(key))) + "; the keys are " +
                        key_list);
}

// The quantity of a real key; none for steps.
std::optional<Quantity> quantity_of(const OverrideKey& key)
{
    // The default serves steps, a real without a unit. The integer keys and frame fall there too,
    // but apply_value handles those before a quantity is asked for.
    switch (key.field) {
        case OverrideKey::dt:
            return Quantity::time;
        case OverrideKey::xs:
        case OverrideKey::ys:
        case OverrideKey::pos0:
            return Quantity::length;
        case OverrideKey::vel0:
            return Quantity::speed;
        case OverrideKey::mass:
            return Quantity::mass;
        default:
            return std::nullopt;
    }
}

// "s, min, h, d, yr" for a quantity.
std::string unit_list(Quantity q)
{
    std::string t;
    for (const Unit& u : units())
        if (u.quantity == q)
            t += (t.empty() ? "" : ", ") + std::string(u.symbol);
    return t;
}

} // namespace

OverrideKey parse_key(const std::string& key, const std::string& option)
{
    static const std::pair<const char*, OverrideKey::Field> settings[] = {
        {"dt", OverrideKey::dt}, {"steps", OverrideKey::steps}, {"xs", OverrideKey::xs},
        {"ys", OverrideKey::ys}, {"ox", OverrideKey::ox},       {"oy", OverrideKey::oy},
        {"oz", OverrideKey::oz}, {"frame", OverrideKey::frame}};
    // These names must match whole and in the same case. Their body and axis stay 0, which the
    // bodyN fields alone use.
    for (const auto& [name, field] : settings)
        if (key == name)
            return {field, 0, 0, key};

    // bodyN.field, N a decimal number without leading zeros.
    if (key.rfind("body", 0) != 0)
        unknown_key(key, option);
    // Takes the key apart by position: for "body2.vel0.z" the digits start at 4, p stops at the
    // dot at 5, and the field is "vel0.z", giving body 2 and axis 2.
    std::size_t p = 4;
    while (p < key.size() && is_digit(key[p]))
        ++p;
    const std::string number = key.substr(4, p - 4);
    // Ten digits at most keep std::stoll from overflowing. A lone "0" passes here so that it gets
    // the message about numbering below, while "body01.mass" is an unknown key.
    if (number.empty() || number.size() > 10 || (number[0] == '0' && number != "0") ||
        p >= key.size() || key[p] != '.')
        unknown_key(key, option);
    const long long n = std::stoll(number);
    const std::string field = key.substr(p + 1);
    OverrideKey k{OverrideKey::mass, 0, 0, key};
    if (field == "mass") {
        k.field = OverrideKey::mass;
    } else if (field.size() == 6 &&
               (field.rfind("pos0.", 0) == 0 || field.rfind("vel0.", 0) == 0) && field[5] >= 'x' &&
               field[5] <= 'z') {
        k.field = field[0] == 'p' ? OverrideKey::pos0 : OverrideKey::vel0;
        // Works because x, y and z are consecutive characters and the test above admits no others.
        k.axis = field[5] - 'x';
    } else {
        unknown_key(key, option);
    }
    // Ten digits can exceed 32 bits, so the range is checked before the cast narrows n.
    if (n < 1 || n > INT32_MAX)
        throw OverrideError(option + " " + key + ": bodies are numbered from 1");
    k.body = static_cast<std::int32_t>(n);
    return k;
}

// Handles the integer keys first, then frame, then the reals. A real is read before its body is
// looked up, so a bad value is reported ahead of a missing body. The system is changed only after
// the checks for that key have passed.
void apply_value(SystemState& s, const OverrideKey& key, const std::string& value,
                 const std::string& option)
{
    const std::string where = option + " " + key.text + "=" + value + ": ";
    if (key.is_integer()) {
        const std::optional<std::int32_t> v = read_integer_text(value);
        // A recognised unit in the rejected text selects the more specific message; other text
        // gets the list of accepted integer forms.
        if (!v)
            throw OverrideError(where + (find_unit(split_unit(value).unit)
                                             ? key.text + " takes no unit"
                                             : std::string("expected an integer (decimal, 0x "
                                                           "hexadecimal or 0 octal)")));
        (key.field == OverrideKey::ox ? s.ox : key.field == OverrideKey::oy ? s.oy : s.oz) = *v;
        return;
    }
    if (key.field == OverrideKey::frame) {
        if (value != "com")
            throw OverrideError(where + "the one frame is com (the centre of mass)");
        // Here the frame moves at once, using the bodies as they are now. parse_overrides instead
        // keeps frame out of its field list, so that apply_frame can run after the other settings.
        Overrides o;
        o.centre_of_mass = true;
        apply_frame(s, o);
        return;
    }
    const double real = read_real_value(key, value, where);
    const std::optional<double> v = real;
    switch (key.field) {
        case OverrideKey::dt:
            s.dt = *v;
            return;
        case OverrideKey::steps:
            s.steps = *v;
            return;
        case OverrideKey::xs:
            s.xs = *v;
            return;
        case OverrideKey::ys:
            s.ys = *v;
            return;
        default:
            break;
    }
    // parse_key guarantees a body of at least 1, so with a count of zero or less every body key is
    // refused, and the message then shows 0.
    if (key.body > s.body_count)
        throw OverrideError(where + "there is no body " + std::to_string(key.body) +
                            "; the system has " + std::to_string(std::max(s.body_count, 0)) +
                            (s.body_count == 1 ? " body" : " bodies"));
    TBody& b = s.bodies[key.body - 1];
    if (key.field == OverrideKey::mass) {
        b.mass = *v;
        // The flag must follow each change of mass: setting 0 takes the body out, and a later
        // nonzero mass brings it back.
        b.active = b.mass != 0;
        return;
    }
    Vec3& vec = key.field == OverrideKey::pos0 ? b.pos0 : b.vel0;
    (key.axis == 0 ? vec.x : key.axis == 1 ? vec.y : vec.z) = *v;
}

double read_real_value(const OverrideKey& key, const std::string& value, const std::string& where)
{
    // A bare number is already in SI units and is returned as read; only text that fails here is
    // searched for a unit.
    if (const std::optional<double> v = read_real_text(value))
        return *v;
    const UnitSplit split = split_unit(value);
    const std::optional<Unit> unit = find_unit(split.unit);
    // An unknown unit leaves the number empty too, so both failures share the message below. Past
    // that check, unit is known to hold a value.
    const std::optional<double> number = unit ? read_real_text(split.number) : std::nullopt;
    if (!number)
        throw OverrideError(where + "expected a real such as 8640, 1.5e+11 or -0.25");
    // steps is the real key that ends here with no quantity: a number with a valid unit is still
    // refused for it.
    const std::optional<Quantity> q = quantity_of(key);
    if (!q)
        throw OverrideError(where + key.text + " takes no unit, and " + unit->symbol + " is " +
                            quantity_name(unit->quantity));
    if (*q != unit->quantity)
        throw OverrideError(where + unit->symbol + " is " + quantity_name(unit->quantity) +
                            ", and " + key.text + " takes " + quantity_name(*q) + " (" +
                            unit_list(*q) + ")");
    // An SI unit changes nothing; nor does any factor an infinity or a NaN.
    if (unit->si() || !std::isfinite(*number))
        return *number;
    // The number as typed, white space around it dropped, scaled exactly.
    std::string_view t = split.number;
    while (!t.empty() && is_blank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && is_blank(t.back()))
        t.remove_suffix(1);
    // Scales the typed text, not *number, which has already been rounded to a double; multiplying
    // that would round a second time.
    return scaled_decimal(t, *unit).value();
}

Overrides parse_overrides(const std::vector<std::string>& sets)
{
    Overrides o;
    for (const std::string& set : sets) {
        // Splits at the first equals sign, so any later one belongs to the value. "dt=60" gives
        // the key "dt" and the value "60".
        const std::size_t eq = set.find('=');
        if (eq == std::string::npos)
            throw OverrideError("--set " + set + ": expected KEY=VALUE");
        OverrideKey key = parse_key(set.substr(0, eq));
        const std::string value = set.substr(eq + 1);
        if (key.field == OverrideKey::frame) {
            if (value != "com")
                throw OverrideError("--set " + set + ": the one frame is com (the centre of mass)");
            o.centre_of_mass = true;
            continue;
        }
        // Values stay as text and are read when applied. A repeated key is kept each time, and the
        // last one wins because apply_fields goes in order.
        o.fields.emplace_back(std::move(key), value);
    }
    return o;
}

// A value that throws leaves the fields before it already changed; nothing is rolled back.
void apply_fields(SystemState& s, const Overrides& o)
{
    for (const auto& [key, value] : o.fields)
        apply_value(s, key, value);
}

void apply_frame(SystemState& s, const Overrides& o)
{
    if (o.centre_of_mass && !move_to_centre_of_mass(s))
        throw OverrideError(
            "--set frame=com: the active bodies' masses sum to 0; the system has "
            "no centre of mass");
}

void apply_overrides(SystemState& s, const std::vector<std::string>& sets)
{
    // All the keys are parsed before the system is touched, so a misspelt one changes nothing. The
    // frame goes last because new masses, positions or velocities would shift the centre of mass.
    const Overrides o = parse_overrides(sets);
    apply_fields(s, o);
    apply_frame(s, o);
}

std::vector<std::string> key_names(std::int32_t body)
{
    // These must be spelt as parse_key accepts them, or a suggestion would itself be refused. The
    // list holds 15 names: eight settings, the mass and six components.
    std::vector<std::string> k{"dt", "steps", "xs", "ys", "ox", "oy", "oz", "frame"};
    const std::string b = "body" + std::to_string(body) + ".";
    k.push_back(b + "mass");
    for (const char* f : {"pos0.", "vel0."})
        for (const char* a : {"x", "y", "z"})
            k.push_back(b + f + a);
    return k;
}

} // namespace vx::cli
