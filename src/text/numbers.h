#pragma once
// The C library's number conversions, always in the C locale (GTK switches the
// process to the user's locale, where a decimal comma would misread "12.5").
double cToDouble(const char* s);
// "%.*f" in the C locale.
#include <string>
std::string cFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
