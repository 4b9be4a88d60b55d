// lx_make_bigdb <file>: writes the synthetic large study database used by the
// benchmarks (200 modules, 100,000 sentences, 40,000 history rows, 20,000 words).
#include <cstdio>

#include "common/bigdb.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file>\n", argv[0]);
        return 2;
    }
    BigDbInfo info;
    if (!makeBigDb(argv[1], BigDbShape{}, &info)) {
        std::fprintf(stderr, "lx_make_bigdb: %s\n", info.error.c_str());
        return 1;
    }
    std::printf("%s: %d modules, %d sentences, %d history rows, %d words in %.2f s\n", argv[1], info.modules,
                info.sentences, info.historyRows, info.words, info.seconds);
    return 0;
}
