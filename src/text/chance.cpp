#include "text/chance.h"

#include <ctime>
#include <exception>

unsigned freshSeed() {
    try {
        return std::random_device{}();
    } catch (const std::exception&) {
        // No entropy source (a stripped-down system): the clock still differs from run to run.
        return static_cast<unsigned>(std::time(nullptr));
    }
}
