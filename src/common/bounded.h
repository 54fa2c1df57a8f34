#pragma once
// Arithmetic on numbers from outside (the panel's prices, fees, traffic,
// counts and times). A result past the 64-bit range is undefined behaviour,
// and the panel may send any number: these say when a result would not fit
// instead of computing it, or hold it at the range's nearer end.

#include <QtGlobal>
#include <cmath>
#include <limits>
#include <optional>

namespace bounded {

inline constexpr qint64 kMax = std::numeric_limits<qint64>::max();
inline constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// None when the result does not fit.
inline std::optional<qint64> add(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
    return r;
}

inline std::optional<qint64> subtract(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_sub_overflow(a, b, &r)) return std::nullopt;
    return r;
}

inline std::optional<qint64> multiply(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
    return r;
}

// Held at the end of the range the true result lies beyond.
inline qint64 saturatedAdd(qint64 a, qint64 b)
{
    if (const std::optional<qint64> r = add(a, b)) return *r;
    return b > 0 ? kMax : kMin;
}

inline qint64 saturatedSubtract(qint64 a, qint64 b)
{
    if (const std::optional<qint64> r = subtract(a, b)) return *r;
    return b < 0 ? kMax : kMin;
}

inline qint64 saturatedMultiply(qint64 a, qint64 b)
{
    if (const std::optional<qint64> r = multiply(a, b)) return *r;
    return (a < 0) != (b < 0) ? kMin : kMax;
}

// A sum or difference worked out exactly in 128 bits, held to the range.
inline qint64 held(__int128 n)
{
    if (n > kMax) return kMax;
    if (n < kMin) return kMin;
    return qint64(n);
}

// x without its fraction; none when x is no finite number or its whole
// part does not fit. 2^63 is exact as a double, so the test is exact.
inline std::optional<qint64> truncated(double x)
{
    if (!std::isfinite(x)) return std::nullopt;
    const double t = std::trunc(x);
    if (t < -9223372036854775808.0 || t >= 9223372036854775808.0) return std::nullopt;
    return qint64(t);
}

// x rounded to the nearest integer, halves away from zero; none as above.
inline std::optional<qint64> roundedHalfAway(double x)
{
    if (!std::isfinite(x)) return std::nullopt;
    return truncated(std::round(x));
}

// A 64-bit integer narrowed to int; none when it does not fit.
inline std::optional<int> narrowed(qint64 n)
{
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
    return int(n);
}

} // namespace bounded
