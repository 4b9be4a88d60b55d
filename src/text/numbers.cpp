/*
 * Converts numbers to and from text in the C locale, whatever the process locale is, through one C
 * locale object made on first use.
 */
#include "text/numbers.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {
locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}
}  // namespace

double cToDouble(const char* s) { return s ? strtod_l(s, nullptr, cLocale()) : 0.0; }

std::string cFormat(const char* fmt, ...) {
    locale_t old = uselocale(cLocale());
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    // The first pass only measures, so a copy of the va_list is kept for the second; a negative n
    // from a format error gives an empty string.
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, ap2);
    va_end(ap2);
    // Gives back the thread's previous locale before returning.
    uselocale(old);
    return out;
}
