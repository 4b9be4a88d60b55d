#pragma once
// Chance in the program comes from generators handed to the code that draws:
// the learning session owns the one the shuffle and the scoring use, seeded
// once, so that a test seeds it again for a fixed shuffle and placement.
#include <random>

// A seed from the system's entropy source, or the clock where there is none.
unsigned freshSeed();
// A draw of 0..n-1 (n > 0), as "rand() mod n" makes one.
inline int drawBelow(std::mt19937& chance, int n) {
    return static_cast<int>(chance() % static_cast<unsigned>(n));
}
