#pragma once
// A module's sentences for a flashcard program: an Anki package (.apkg, the
// layout Anki 2.1's importer reads: collection.anki2 of schema 11, a "media"
// map and the numbered media files), or a plain table (.tsv) with the same
// fields and the sound files beside it.
//
// One note per sentence: Sentence, Sound ([sound:...], the sentence's own
// stretch of the module's recording: its MP3 frames copied as they are, not
// encoded again), Translation, Before, After, Picture (<img> of the
// sentence's pictures, when the module has them); tagged learned, learning or
// new by the puzzle rating; one card "listen, then recall" each.
//
// Reading the module (readModuleExport) uses the database; writing
// (exportModule) touches files only, so it may run on a worker.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

class DbDeals;

struct ModuleExport {
    std::string moduleName;  // "Everyday": the deck's and the files' name
    std::string recording;   // the module's MP3 file ("Data/Everyday.mp3")
    std::string pictures;    // its pictures file ("Data/Everyday.ims"), which may be missing
    struct Sentence {
        long long id = 0;
        std::string text, translation, before, after;  // plain text
        int isndbg = 0, isndfn = 0;                    // the span in the recording, 1/11025 s
        std::vector<int> pictures;                     // indices in the pictures file
        std::string rating;                            // "learned", "learning" or "new"
    };
    std::vector<Sentence> sentences;  // in the order of the recording
};

// The tag of a sentence's puzzle rating: "new" when it was never answered,
// "learned" at 100 %, else "learning".
std::string ratingTag(int answers, double puzzleRating);

// Reads module moduleId of the study database; false (and *error for the
// learner) when it is not there.
bool readModuleExport(DbDeals& db, long long moduleId, ModuleExport* out, std::string* error);
// The same for the module called name ("Everyday" or "Everyday.mp3").
bool readModuleExportByName(DbDeals& db, const std::string& name, ModuleExport* out, std::string* error);

struct ExportOptions {
    std::function<void(int done, int total)> progress;  // after each sentence (on the exporting thread)
    const std::atomic<bool>* cancel = nullptr;          // set: stop, leave nothing behind
    long long nowMs = 0;                                // the export's time; 0: the clock's
};

struct ExportResult {
    bool ok = false;
    std::string path;       // what was written (the package, or the table)
    std::string message;    // for the learner: why it failed, or what is missing from a written export
    int notes = 0;
    int sounds = 0;         // sentences with their sound
    int pictures = 0;       // picture files written
    double seconds = 0;
};

// Writes the package (a path ending in ".tsv": the table and its files)
// whole or not at all: files are written under other names and renamed
// when complete.
ExportResult exportModule(const ModuleExport& module, const std::string& path, const ExportOptions& options = {});
