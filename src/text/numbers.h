#pragma once
// The C library's number conversions, always in the C locale (GTK switches the
// process to the user's locale, where a decimal comma would misread "12.5").
double cToDouble(const char* s);
// "%.*f" in the C locale.
#include <string>
std::string cFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A real as an int, saturating instead of overflowing (NaN gives 0).
inline int toIntSaturated(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(x);
}
