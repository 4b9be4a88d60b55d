// The sample dictionary plug-in's look-ups on the installed dictionary (the
// Mueller dictionary, else FreeDict's; ZUVIRE_DICT_DIR names another folder):
//  - a first look-up, which reads the dictionary: at most 3x the reference,
//    reading the dictionary's .index file once with plain reads as cat does;
//  - a later look-up: at most 1 ms.
// Both with the files in the page cache (each is read once before timing).
//
//   build/bench/dict/bench_dict [runs]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/timing.h"
#include "dictd.h"

namespace {

// What cat does: one buffer, read until the end.
size_t catRead(const std::string& path) {
    static char buf[128 << 10];
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    size_t total = 0;
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) total += static_cast<size_t>(n);
    ::close(fd);
    return total;
}

// Words of everyday sentences, spread over the alphabet and so over the
// dictionary's chunks; a few need an ending removed.
const char* const kWords[] = {"apple", "because", "children", "doctor", "evening", "family",  "garden",
                              "house", "important", "kitchen", "letters", "morning", "never",   "opened",
                              "people", "question", "running", "street", "thought", "usually", "water",
                              "wanted", "yesterday", "young"};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const char* env = std::getenv("ZUVIRE_DICT_DIR");
    const std::string folder = env && *env ? env : "/usr/share/dictd";
    zuvire::DictionaryFiles files;
    if (!zuvire::findDictionary(folder, files)) {
        std::printf("no dictionary in %s (install mueller7-dict or dict-freedict-eng-rus)\n", folder.c_str());
        return 1;
    }
    std::string why;
    if (!zuvire::openDictionary(files, &why)) {
        std::printf("%s\n", why.c_str());
        return 1;
    }
    std::printf("dictionary: %s (%s)\n", files.name.c_str(), files.dataPath.c_str());
    if (files.name != "mueller7")
        std::printf("(the targets are set for the Mueller dictionary: a small index makes the reference tiny,\n"
                    " while a look-up still inflates one compressed chunk of the articles)\n");

    const size_t indexBytes = catRead(files.indexPath);
    const double reference = medianMs(runs, [&] { catRead(files.indexPath); });
    std::printf("reference: reading %s once with plain reads (%zu bytes): %.3f ms\n", files.indexPath.c_str(),
                indexBytes, reference);

    // First look-up: the dictionary opened and read, then the word found.
    std::vector<double> firsts;
    for (const char* w : kWords) {
        size_t found = 0;
        firsts.push_back(medianMs(runs, [&] {
            auto dict = zuvire::openDictionary(files);
            found = dict ? dict->lookUp(w).size() : 0;
        }));
        if (!found) std::printf("  (%s: not in the dictionary)\n", w);
    }
    std::vector<double> sorted = firsts;
    std::sort(sorted.begin(), sorted.end());
    const double firstMedian = sorted[sorted.size() / 2], firstWorst = sorted.back();
    std::printf("first look-up, median over %zu words: %.3f ms = %.2fx the reference (target <= 3x); slowest word %.3f ms = %.2fx\n",
                sorted.size(), firstMedian, firstMedian / reference, firstWorst, firstWorst / reference);

    // Later look-ups: one dictionary, each word after another word.
    auto dict = zuvire::openDictionary(files);
    std::vector<double> laters;
    for (size_t i = 0; i < std::size(kWords); ++i) {
        const char* w = kWords[i];
        const char* other = kWords[(i + 7) % std::size(kWords)];
        std::vector<double> one;
        for (int r = 0; r < runs; ++r) {
            dict->lookUp(other);
            one.push_back(medianMs(1, [&] { dict->lookUp(w); }));
        }
        std::sort(one.begin(), one.end());
        laters.push_back(one[one.size() / 2]);
    }
    std::sort(laters.begin(), laters.end());
    std::printf("later look-up, median over %zu words: %.3f ms; slowest word %.3f ms (target <= 1 ms)\n", laters.size(),
                laters[laters.size() / 2], laters.back());
    const bool ok = firstMedian <= 3 * reference && laters.back() <= 1.0;
    std::printf("%s\n", ok ? "within the targets" : "OVER A TARGET");
    return ok ? 0 : 2;
}
