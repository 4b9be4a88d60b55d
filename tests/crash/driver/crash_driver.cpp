// A small stand-in for the learning page, for the kill tests: the real
// schedule code answering one sentence after another on a study database,
// with nothing of the window around it.
//
//   lx_crash_driver next DB [N]   answers N sentences (default: until killed),
//                                 puzzle, typing and recording in turn
//   lx_crash_driver delete DB NAME
//                                 deletes the module NAME (its sounds.sfname)
//                                 as the Setting page's delete button does
//   lx_crash_driver wordstats DB  rebuilds the word statistics as the word
//                                 statistics page's button does
//
// Which exercise an answer is depends only on the history rows already in the
// database (count % 3: puzzle, typing, recording), so a test can tell from the
// file alone what every recorded answer must have written. A typing answer
// raises the word "apple" (the test gives it a row in wrdstt).
// Messages for the learner go to stderr; "ready", "answered K" and the
// progress window's stages to stdout ("LABEL DONE/TOTAL" when the label
// changes and when its count is complete).
// Exit status: 0 when every answer was committed (the module deleted, the
// statistics rebuilt), 1 when not, 2 for bad arguments or a database that
// cannot be opened.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "db/dbdeals.h"
#include "db/modules.h"
#include "schedule/schedule.h"
#include "schedule/wordstats.h"
#include "text/message.h"
#include "text/settings.h"

namespace {

int answerLoop(const std::string& file, long long count) {
    bool failed = false;
    setMessageHandler([&failed](const std::string& text, const std::string& caption, MsgKind) {
        failed = true;
        std::fprintf(stderr, "%s %s\n", caption.c_str(), text.c_str());
    });
    DbDeals db;
    if (!db.openDB(file)) {
        std::fprintf(stderr, "cannot open %s: %s\n", file.c_str(), db.lastOpenError().c_str());
        return 2;
    }
    Settings settings;
    LearningSession s;
    ReadData(db, s);
    db.getAnswers(&s.vcAnswPn);
    s.fDayToAimPrev = CountDaysLeft(s);
    if (!chooseTopAndNext(db, settings, s)) {
        std::fprintf(stderr, "nothing to learn in %s\n", file.c_str());
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (long long k = 0; count < 0 || k < count; ++k) {
        const int done = db.getInt("SELECT count(*) FROM answcn;", "count(*)");
        const Exercise kind = done % 3 == 0 ? Exercise::Puzzle : done % 3 == 1 ? Exercise::Input : Exercise::Recording;
        SentenceFacts facts;
        if (kind == Exercise::Input) {
            IncreaseWordInput(s, "apple");
            facts.typingRating = 5.0f;
            facts.strind = "1 0 ";
        }
        s.bDone = true;
        s.bRecording = kind == Exercise::Recording;
        failed = false;
        recordNextAnswer(db, settings, s, kind, /*revealed=*/k % 5 == 4, facts, std::time(nullptr));
        if (failed) return 1;
        std::printf("answered %lld\n", k + 1);
        std::fflush(stdout);
    }
    return 0;
}

int deleteNamed(const std::string& file, const std::string& name) {
    setMessageHandler([](const std::string& text, const std::string& caption, MsgKind) {
        std::fprintf(stderr, "%s %s\n", caption.c_str(), text.c_str());
    });
    DbDeals db;
    if (!db.openDB(file)) return 2;
    const int id = db.getInt("SELECT ididnt FROM sounds WHERE sfname=?;", "ididnt", {name});
    if (id < 0) return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    return deleteModule(db, id) ? 0 : 1;
}

// The progress labels tell the test how far the rebuild came before a kill.
int rebuildStatistics(const std::string& file) {
    setMessageHandler([](const std::string& text, const std::string& caption, MsgKind) {
        std::fprintf(stderr, "%s %s\n", caption.c_str(), text.c_str());
    });
    std::string stage;
    setProgressHandler([&stage](const std::string& label, int done, int total) {
        if (label == stage && done < total) return;
        stage = label;
        std::printf("%s %d/%d\n", label.c_str(), done, total);
        std::fflush(stdout);
    });
    DbDeals db;
    if (!db.openDB(file)) return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    const int words = rebuildWordStatistics(db);
    if (words < 0) return 1;
    std::printf("%d words\n", words);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "next")
        return answerLoop(argv[2], argc >= 4 ? std::atoll(argv[3]) : -1);
    if (argc == 4 && std::string(argv[1]) == "delete") return deleteNamed(argv[2], argv[3]);
    if (argc == 3 && std::string(argv[1]) == "wordstats") return rebuildStatistics(argv[2]);
    std::fprintf(stderr, "usage: lx_crash_driver next DB [N] | delete DB NAME | wordstats DB\n");
    return 2;
}
