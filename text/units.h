// SPDX-License-Identifier: MIT
// The units a value on the command line may carry ("1d", "2.5 au",
// "30km/s", "1Mjup") and the exact conversion of a decimal number in one
// of them to SI. Each unit's factor is an exact rational; a value is the
// decimal number times that factor, computed exactly and rounded once to
// the nearest double (ties to even).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

enum class Quantity { time, length, speed, mass };

// The quantity's name for messages: "a time", "a length", "a speed", "a mass".
const char* quantity_name(Quantity q);

// One unit: its symbol, quantity and factor to SI, numerator x 10^power /
// denominator.
struct Unit {
    const char* symbol;
    Quantity quantity;
    std::uint64_t numerator;
    int power;
    std::uint64_t denominator;
    bool si() const { return numerator == 1 && power == 0 && denominator == 1; }
};

// s, min, h, d, yr; m, km, au; m/s, km/s; kg, Mearth, Mjup, Msun.
const std::vector<Unit>& units();

// The unit of that symbol (case matters), nothing for any other text.
std::optional<Unit> find_unit(std::string_view symbol);

// A value text split into its number and its unit: the unit is the
// longest symbol of the table that ends the text (white space after it and
// between the two allowed), empty when none does.
struct UnitSplit {
    std::string_view number, unit;
};
UnitSplit split_unit(std::string_view text);

// The decimal number "[+-]digits[.digits][(e|E)[+-]digits]" (at least one
// digit before the exponent) times the unit's factor, rounded once to the
// nearest double, ties to even; infinity beyond the largest double.
// Nothing when `decimal` is not of that form.
std::optional<double> scaled_decimal(std::string_view decimal, const Unit& unit);

} // namespace vx
