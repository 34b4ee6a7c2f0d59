// SPDX-License-Identifier: MIT
// What the core uses of C++20 and emscripten 3.1.6's C++ library lacks,
// given to every source of the page's build (-include): std::bit_cast on
// the compiler's builtin, and to_chars and from_chars of a double, here on
// the C library's exact printf and correctly rounded strtod, giving the
// texts the standard prescribes (shortest round trip, printf's forms).
#pragma once

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept
{
    return __builtin_bit_cast(To, from);
}
} // namespace std
#endif

#if !defined(__cpp_lib_to_chars)
namespace vx_compat {

inline std::to_chars_result put(char* first, char* last, const std::string& text)
{
    if (text.size() > static_cast<std::size_t>(last - first))
        return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc{}};
}

inline std::string printed(const char* format, int precision, double v)
{
    const int n = std::snprintf(nullptr, 0, format, precision, v);
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, precision, v);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

inline std::string non_finite(double v)
{
    return std::string(std::signbit(v) ? "-" : "") + (std::isnan(v) ? "nan" : "inf");
}

// The shortest digits that read back as v, nearest to it, with the
// decimal exponent of the first: v = d.ddd x 10^exp10.
inline std::string shortest_digits(double v, int& exp10)
{
    std::string e;
    for (int digits = 1; digits <= 17; ++digits) {
        e = printed("%.*e", digits - 1, v);
        if (std::strtod(e.c_str(), nullptr) == v)
            break;
    }
    const std::size_t at = e.find('e');
    exp10 = std::atoi(e.c_str() + at + 1);
    std::string d;
    for (std::size_t i = 0; i < at; ++i)
        if (e[i] >= '0' && e[i] <= '9')
            d.push_back(e[i]);
    return d;
}

// The shortest text: fixed or scientific, whichever is shorter (fixed on
// a tie), as printf writes them.
inline std::string shortest(double v, std::chars_format fmt)
{
    if (!std::isfinite(v))
        return non_finite(v);
    const std::string sign = std::signbit(v) ? "-" : "";
    if (v == 0)
        return sign + (fmt == std::chars_format::scientific ? "0e+00" : "0");
    int x = 0;
    const std::string d = shortest_digits(std::fabs(v), x);
    const int n = static_cast<int>(d.size());
    std::string sci = d.substr(0, 1) + (n > 1 ? "." + d.substr(1) : "") + "e" +
                      (x < 0 ? "-" : "+") + (std::abs(x) < 10 ? "0" : "") +
                      std::to_string(std::abs(x));
    std::string fixed;
    if (x >= n - 1)
        // A whole number is written with its exact digits, as the
        // standard library writes it, not its shortest ones padded.
        fixed = printed("%.*f", 0, std::fabs(v));
    else if (x >= 0)
        fixed = d.substr(0, static_cast<std::size_t>(x + 1)) + "." +
                d.substr(static_cast<std::size_t>(x + 1));
    else
        fixed = "0." + std::string(static_cast<std::size_t>(-x - 1), '0') + d;
    if (fmt == std::chars_format::scientific)
        return sign + sci;
    if (fmt == std::chars_format::fixed)
        return sign + fixed;
    return sign + (fixed.size() <= sci.size() ? fixed : sci);
}

} // namespace vx_compat

namespace std {

inline to_chars_result to_chars(char* first, char* last, double v)
{
    return vx_compat::put(first, last, vx_compat::shortest(v, chars_format::general));
}

inline to_chars_result to_chars(char* first, char* last, double v, chars_format fmt)
{
    return vx_compat::put(first, last, vx_compat::shortest(v, fmt));
}

inline to_chars_result to_chars(char* first, char* last, double v, chars_format fmt, int precision)
{
    if (!isfinite(v))
        return vx_compat::put(first, last, vx_compat::non_finite(v));
    const char* format = fmt == chars_format::scientific ? "%.*e"
                         : fmt == chars_format::fixed    ? "%.*f"
                                                         : "%.*g";
    return vx_compat::put(first, last, vx_compat::printed(format, precision, v));
}

// A decimal real (no sign "+", no leading space, no hexadecimal form, as
// the standard reads one); out of range when it would be infinite or 0 from
// digits that are not all zero, the value then left as it was.
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general)
{
    string text(first, last);
    const bool lead_ok = !text.empty() && text[0] != '+' &&
                         !isspace(static_cast<unsigned char>(text[0])) &&
                         !(text[0] == '-' && text.size() > 1 &&
                           (text[1] == '+' || isspace(static_cast<unsigned char>(text[1]))));
    if (!lead_ok)
        return {first, errc::invalid_argument};
    // strtod would read a hexadecimal form; from_chars reads its "0" alone.
    const size_t x = text.find_first_of("xX");
    if (x != string::npos && x > 0 && text[x - 1] == '0' && (x == 1 || (x == 2 && text[0] == '-')))
        text.resize(x);
    const char* s = text.c_str();
    char* end = nullptr;
    const double v = strtod(s, &end);
    if (end == s)
        return {first, errc::invalid_argument};
    const char* stop = first + (end - s);
    bool digits_non_zero = false, infinite_text = false;
    for (const char* p = s; p < end && *p != 'e' && *p != 'E'; ++p) {
        digits_non_zero = digits_non_zero || (*p >= '1' && *p <= '9');
        infinite_text = infinite_text || *p == 'i' || *p == 'I';
    }
    if ((isinf(v) && !infinite_text) || (v == 0 && digits_non_zero))
        return {stop, errc::result_out_of_range};
    // "-nan" is a NaN with its sign bit set, which strtod leaves clear.
    value = isnan(v) ? copysign(v, text[0] == '-' ? -1.0 : 1.0) : v;
    return {stop, errc{}};
}

} // namespace std
#endif
