// The learning loop on a real study database and a real window: the top
// sentence shuffled on the board, tiles dragged into order with the mouse,
// "Next sentence" enabled exactly when the line is right, the answer recorded
// and the next sentence shown; the empty database and sentences of no, one and
// a hundred tiles.
#include <sqlite3.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <ctime>

#include "db/modulezip.h"
#include "learning_support.h"
#include "text/datetime.h"

namespace {

DbRow rowOf(DbDeals& dbDeals, int id) {
    DbRows rows;
    dbDeals.exec("SELECT * FROM items2 WHERE ididnt=?;", &rows, {static_cast<long long>(id)});
    return rows.empty() ? DbRow{} : rows.front();
}

wxString checkLineOf(const std::string& text) {
    wxString line;
    for (const std::string& w : wordsOf(text)) line += wxString::FromUTF8(w) + " ";
    return line.Upper();
}

}  // namespace

TEST_F(LearnTest, TopSentenceIsShuffledInThePoolWithItsContext) {
    const int m = db->addModule("Lesson.mp3");
    const int first = db->addSentence(m, "Before the first.", "The cat sat on the mat.", "After the first.");
    db->addSentence(m, "", "Dogs bark at night.", "");
    openLearn();

    EXPECT_EQ(win->session.iTopItem, first);
    EXPECT_EQ(win->sentence.iWordsN, 6);
    EXPECT_EQ(win->sentence.sCheckLine, "THE CAT SAT ON THE MAT. ");
    EXPECT_EQ(win->txtBefore->GetValue(), "\nBefore the first.");
    EXPECT_EQ(win->txtAfter->GetValue(), "\nAfter the first.");
    EXPECT_EQ(win->iGlbActWord, -1);
    EXPECT_FALSE(win->session.bDone);
    EXPECT_FALSE(win->btnNextSent->IsEnabled());
    // In the pool: on no row, in the pool colour, inside the board.
    for (int i = 0; i < win->sentence.iWordsN; ++i) {
        const ELWord& t = win->sentence.aWords[i];
        EXPECT_EQ(t.iRow, -1);
        EXPECT_EQ(t.lColour, DarkClw);
        EXPECT_GE(t.iX, 0);
        EXPECT_LE(t.iX + t.iW, board().x);
        EXPECT_LE(t.iY + t.iH, board().y);
    }
    for (wxTextCtrl* f : win->typingBoxes()) EXPECT_FALSE(f->IsShown());

    // The tiles are on the composed board: a tile's fill at its inside.
    wxColour c;
    const ELWord& t = win->sentence.aWords[0];
    ASSERT_TRUE(win->dcWords->GetPixel(t.iX + 3, t.iY + t.iH / 2, &c));
    EXPECT_EQ(c, wxColour(222, 232, 232));

    // Without "Show next sentence" the lower text stays empty.
    settings.iShowNextSntc = 0;
    win->ShowTopItem();
    EXPECT_TRUE(win->txtAfter->IsEmpty());
}

TEST_F(LearnTest, DraggingTheTilesIntoOrderEnablesNextWhichRecordsTheAnswer) {
    const int m = db->addModule("Lesson.mp3");
    const std::string firstText = "Where is the station?";
    const std::string secondText = "It's a lovely day.";
    const int first = db->addSentence(m, "Excuse me.", firstText, "Thank you.");
    const int second = db->addSentence(m, "Look outside.", "It#*#s a lovely day.", "Yes.");
    const int third = db->addSentence(m, "", "See you later.", "");
    openLearn();
    ASSERT_EQ(win->session.iTopItem, first);
    ASSERT_EQ(win->session.iNxtItem, second);
    const time_t start = std::time(nullptr);

    // All but the last word in order: not right yet.
    const std::vector<std::string> words = wordsOf(firstText);
    int x = 20;
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        const int k = poolTile(words[i]);
        ASSERT_GE(k, 0);
        dragTile(k, x, 4);
        EXPECT_EQ(win->sentence.aWords[k].iRow, 0);
        EXPECT_EQ(win->sentence.aWords[k].iY, 4);
        EXPECT_EQ(win->sentence.aWords[k].iX, x);
        x += win->sentence.aWords[k].iW + 15;
        EXPECT_FALSE(win->btnNextSent->IsEnabled());
    }
    // The last one makes the line right.
    dragTile(poolTile(words.back()), x, 4);
    EXPECT_TRUE(win->session.bDone);
    EXPECT_TRUE(win->btnNextSent->IsEnabled());

    // Taking a tile away again makes it wrong again.
    const int moved = win->sentence.hitTest(25, 10);
    ASSERT_GE(moved, 0);
    dragTile(moved, x + 200, 4);
    EXPECT_FALSE(win->session.bDone);
    EXPECT_FALSE(win->btnNextSent->IsEnabled());
    dragTile(moved, 20, 4);  // back in front: pushed apart, still in order
    EXPECT_TRUE(win->btnNextSent->IsEnabled());

    clickButton(win->btnNextSent);

    const DbRow answered = rowOf(dbDeals, first);
    EXPECT_EQ(answered.at("iaansw"), "1");
    EXPECT_EQ(answered.at("igansw"), "1");
    EXPECT_NEAR(std::atof(answered.at("rgansw").c_str()), 100.0 / 7, 0.01);
    EXPECT_GE(GetTimeFromChar(answered.at("dtansw").c_str()), start - 1);
    EXPECT_GT(GetTimeFromChar(answered.at("dtansn").c_str()), start + 3 * 3600);  // due in about 3.75 hours
    EXPECT_EQ(countOf("SELECT count(*) FROM answcn;"), 1);
    EXPECT_EQ(win->session.vcAnswPn.size(), 1u);
    // The others are untouched.
    EXPECT_EQ(rowOf(dbDeals, second).at("iaansw"), "0");

    // The next sentence is on the board, shuffled, with its context; Next is off.
    EXPECT_EQ(win->session.iTopItem, second);
    EXPECT_EQ(win->session.iNxtItem, third);
    EXPECT_EQ(win->sentence.sCheckLine, checkLineOf(secondText));
    EXPECT_EQ(win->txtBefore->GetValue(), "\nLook outside.");
    for (int i = 0; i < win->sentence.iWordsN; ++i) EXPECT_EQ(win->sentence.aWords[i].iRow, -1);
    EXPECT_FALSE(win->session.bDone);
    EXPECT_FALSE(win->btnNextSent->IsEnabled());
    EXPECT_EQ(win->stInfo->GetLabel(), wxString::Format("%.4f", win->session.fRating));
    EXPECT_EQ(wxWindow::FindFocus(), win->btnGoToSite);

    // The second one, with an apostrophe on a tile, solved the same way.
    solveWithMouse(secondText);
    EXPECT_TRUE(win->btnNextSent->IsEnabled());
    clickButton(win->btnNextSent);
    EXPECT_EQ(rowOf(dbDeals, second).at("iaansw"), "1");
    EXPECT_EQ(countOf("SELECT count(*) FROM answcn;"), 2);
    EXPECT_EQ(win->session.iTopItem, third);
}

TEST_F(LearnTest, TheImportedSampleModuleIsLearnedOneSentenceAfterAnother) {
    ASSERT_EQ(importModuleFile(dbDeals, "Data/Everyday.txt", settings.iMaxTimesPzzl), kAddOk);
    openLearn();
    ASSERT_GE(win->session.iTopItem, 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int shown = win->session.iTopItem;
        const std::string text = rowOf(dbDeals, shown).at("stract");
        EXPECT_EQ(win->sentence.sCheckLine, checkLineOf(text));
        solveWithMouse(text);
        ASSERT_TRUE(win->btnNextSent->IsEnabled()) << text;
        clickButton(win->btnNextSent);
        EXPECT_EQ(rowOf(dbDeals, shown).at("iaansw"), "1");
        EXPECT_NE(win->session.iTopItem, shown);
    }
    EXPECT_EQ(countOf("SELECT count(*) FROM answcn;"), 2);
}

TEST_F(LearnTest, RevealedAnswerIsRecordedAsHelped) {
    const int m = db->addModule("Lesson.mp3");
    const int first = db->addSentence(m, "", "Good morning.", "", 3);
    db->addSentence(m, "", "Good night.", "");
    openLearn();
    win->session.bHaveBeenAns = true;  // "Show answer" was answered with Yes
    solveWithMouse("Good morning.");
    clickButton(win->btnNextSent);
    const DbRow row = rowOf(dbDeals, first);
    EXPECT_EQ(row.at("igansw"), "2");
    EXPECT_NEAR(GetTimeFromChar(row.at("dtansn").c_str()) - GetTimeFromChar(row.at("dtansw").c_str()), 1728, 1);
    EXPECT_FALSE(win->session.bHaveBeenAns);
}

// ---------------------------------------------------------------- nothing to learn

TEST_F(LearnTest, EmptyDatabaseShowsTheBoxAndNextRecordsNothing) {
    openLearn();
    EXPECT_EQ(win->session.iTopItem, -1);
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_EQ(messages.entries[0].text, "There is no selected lessons.\nPlease add or choose one.");
    EXPECT_EQ(messages.entries[0].caption, "Ooops....");
    EXPECT_EQ(win->sentence.iWordsN, 0);
    EXPECT_FALSE(win->session.vcTopItem.has_value());
    EXPECT_TRUE(win->txtBefore->IsEmpty());

    // An empty board never counts as right, whatever was left over.
    win->session.bDone = true;
    win->DoCheckSentence();
    EXPECT_FALSE(win->session.bDone);
    EXPECT_FALSE(win->btnNextSent->IsEnabled());
    // Even a button left enabled records nothing.
    win->session.bDone = true;
    win->btnNextSent->Enable(true);
    clickButton(win->btnNextSent);
    EXPECT_EQ(countOf("SELECT count(*) FROM answcn;"), 0);
    EXPECT_TRUE(win->session.vcAnswPn.empty());
    EXPECT_FALSE(win->session.bDone);
    EXPECT_FALSE(win->btnNextSent->IsEnabled());

    // Mouse and right button over the empty board do nothing.
    drag({100, 100}, {300, 50});
    moveTo(50, 50);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    pump(20);
    win->RightButtonPress(true);
    EXPECT_EQ(win->iGlbActWord, -1);
    EXPECT_FALSE(win->btnNextSent->IsEnabled());
}

TEST_F(LearnTest, SwitchedOffModulesAndAVanishedRowShowTheBox) {
    const int off = db->addModule("Off.mp3", false);
    db->addSentence(off, "", "Nobody learns me.", "");
    openLearn();
    EXPECT_EQ(win->session.iTopItem, -1);
    EXPECT_EQ(messages.entries.size(), 1u);

    const int on = db->addModule("On.mp3");
    const int id = db->addSentence(on, "", "Here I am.", "");
    win->session.iTopItem = id;
    win->ShowTopItem();
    EXPECT_EQ(win->sentence.iWordsN, 3);
    EXPECT_EQ(messages.entries.size(), 1u);
    // Deleted between the choice and the showing.
    dbDeals.exec("DELETE FROM items2;");
    win->ShowTopItem();
    EXPECT_EQ(messages.entries.size(), 2u);
    EXPECT_EQ(win->sentence.iWordsN, 0);
    EXPECT_FALSE(win->btnNextSent->IsEnabled());
}

TEST_F(LearnTest, ASentenceWithoutWordsNeverEnablesNext) {
    const int m = db->addModule("Lesson.mp3");
    const int empty = db->addSentence(m, "Before.", "", "After.");
    openLearn();
    ASSERT_EQ(win->session.iTopItem, empty);
    EXPECT_EQ(win->sentence.iWordsN, 0);
    EXPECT_TRUE(messages.entries.empty());
    win->DoCheckSentence();  // the empty line equals the empty answer, and still
    EXPECT_FALSE(win->session.bDone);
    EXPECT_FALSE(win->btnNextSent->IsEnabled());
    drag({100, 100}, {10, 10});
    win->TreatMouseEvents(5, 5, false, true);
    win->TreatMouseEvents(5, 5, false, false);
    EXPECT_FALSE(win->btnNextSent->IsEnabled());
    win->NextBtnClick();
    EXPECT_EQ(countOf("SELECT count(*) FROM answcn;"), 0);
}

TEST_F(LearnTest, ACheckForAnotherSentenceDoesNotCarryOver) {
    const int m = db->addModule("Lesson.mp3");
    db->addSentence(m, "", "First one.", "");
    const int second = db->addSentence(m, "", "Second one.", "");
    openLearn();
    solveWithMouse("First one.");
    ASSERT_TRUE(win->btnNextSent->IsEnabled());
    // Back from another page with another sentence chosen: not solved.
    win->session.iTopItem = second;
    win->ShowTopItem();
    EXPECT_FALSE(win->session.bDone);
    EXPECT_FALSE(win->btnNextSent->IsEnabled());
    win->NextBtnClick();
    EXPECT_EQ(countOf("SELECT count(*) FROM answcn;"), 0);
}

// ---------------------------------------------------------------- tile counts

TEST_F(LearnTest, OneTileSentenceIsSolvedWithTheRightButton) {
    const int m = db->addModule("Lesson.mp3");
    const int only = db->addSentence(m, "", "Hello!", "");
    openLearn();
    ASSERT_EQ(win->sentence.iWordsN, 1);
    EXPECT_FALSE(win->btnNextSent->IsEnabled());
    rightClickTile(0);
    EXPECT_EQ(win->sentence.aWords[0].iX, 25);
    EXPECT_EQ(win->sentence.aWords[0].iY, 4);
    EXPECT_EQ(win->sentence.aWords[0].iRow, 0);
    EXPECT_TRUE(win->btnNextSent->IsEnabled());
    clickButton(win->btnNextSent);
    EXPECT_EQ(rowOf(dbDeals, only).at("iaansw"), "1");
    // The only sentence leaves nothing to follow it.
    EXPECT_EQ(win->session.iTopItem, -1);
    EXPECT_EQ(messages.entries.size(), 1u);
    EXPECT_FALSE(win->btnNextSent->IsEnabled());
}

TEST_F(LearnTest, AHundredTilesSurviveEveryGesture) {
    const int m = db->addModule("Lesson.mp3");
    std::string text;
    for (int i = 0; i < 130; ++i) text += (i ? " w" : "W") + std::to_string(i);
    db->addSentence(m, "", text, "");
    openLearn();
    ASSERT_EQ(win->sentence.iWordsN, 100);

    // Every tile sent to the end of the answer, then random drags and drops
    // all over the board and past its edges.
    for (int k = 0; k < win->sentence.iWordsN; ++k) {
        win->iGlbActWord = k;
        win->RightButtonPress(true);
    }
    std::srand(7);
    const wxSize b = board();
    for (int i = 0; i < 400; ++i) {
        const int k = std::rand() % win->sentence.iWordsN;
        const wxPoint c = centre(k);
        win->TreatMouseEvents(c.x, c.y, false, false);
        win->TreatMouseEvents(c.x, c.y, true, false);
        const int tx = std::rand() % (b.x + 40) - 20, ty = std::rand() % (b.y + 40) - 20;
        win->TreatMouseEvents(tx, ty, true, false);
        win->TreatMouseEvents(tx, ty, false, false);
        if (i % 50 == 0) {
            win->TreatMouseEvents(tx, ty, false, true);
            win->TreatMouseEvents(tx, ty, false, false);
        }
    }
    EXPECT_EQ(win->sentence.iWordsN, 100);
    for (int i = 0; i < win->sentence.iWordsN; ++i) {
        const ELWord& t = win->sentence.aWords[i];
        EXPECT_GT(t.iX, 4) << i;  // nothing left at the left edge
        if (t.iRow >= 0) {
            EXPECT_LT(t.iX, b.x - t.iW - 4) << i;  // nor past the right edge
        }
    }
    // Real mouse gestures too.
    drag(centre(0), {b.x - 10, 10});
    rightClickTile(1);
    win->ShowSentence();
    SUCCEED();
}

// ---------------------------------------------------------------- history

TEST_F(LearnTest, HistoryIsLoadedWithTheGraphsView) {
    struct Case {
        std::vector<double> scores;
        float pos, scale;
    };
    const Case cases[] = {
        {{}, 0.0f, 100.0f / 5.0f},
        {{3.0, 4.0}, 0.0f, 100.0f / 9.0f},
        {{20.0, 42.5, 31.0}, 15.0f, 100.0f / (47.5f - 15.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scores.size());
        dbDeals.exec("DELETE FROM answcn;");
        int i = 0;
        for (double s : c.scores) db->addHistory("2024-05-01 10:0" + std::to_string(i++) + ":00", s, 3);
        openWindow();
        EXPECT_EQ(win->session.vcAnswPn.size(), c.scores.size());
        EXPECT_FLOAT_EQ(win->graphs.fHorStart, static_cast<float>(c.scores.size()) - 2000.0f);
        EXPECT_FLOAT_EQ(win->graphs.fLvlPos, c.pos);
        EXPECT_FLOAT_EQ(win->graphs.fLvlScale, c.scale);
        closeWindow();
        dbDeals.openDB(db->file());
    }
}

// ---------------------------------------------------------------- recording mode

TEST_F(LearnTest, RecordingModeShowsTheRecordingViewWhenTheRatingsSaySo) {
    const int m = db->addModule("Lesson.mp3");
    const int id = db->addSentence(m, "Said before.", "We record this sentence now.", "Said after.");
    openLearn();
    struct Case {
        bool recording;
        int mode;
        double r;
        int typing;  // irng_2
        double v;
        bool recordingView;
    };
    const Case cases[] = {
        {false, 2, 100, 900, 0, false},  // recording mode off
        {true, 0, 100, 900, 50, true},   // recording lags behind both
        {true, 0, 100, 900, 100, false},
        {true, 0, 100, 8, 99, true},     // typing 8 counts as 100
        {true, 0, 40, 900, 50, false},
        {true, 1, 100, 900, 100, true},  // puzzle and typing done
        {true, 1, 100, 450, 0, false},
        {true, 2, 0, 0, 100, true},      // always
        {true, 3, 100, 900, 0, false},   // never
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recording << " mode " << c.mode << " r " << c.r << " t " << c.typing
                                        << " v " << c.v);
        dbDeals.exec("UPDATE items2 SET rgansw=?, irng_2=?, rv_rtn=? WHERE ididnt=?;", nullptr,
                     {c.r, static_cast<long long>(c.typing), c.v, static_cast<long long>(id)});
        win->session.bRecording = c.recording;
        settings.iRecordingMod = c.mode;
        win->session.iTopItem = id;
        win->ShowTopItem();
        wxColour top;
        ASSERT_TRUE(win->dcWords->GetPixel(500, 2, &top));
        if (c.recordingView) {
            EXPECT_TRUE(win->txtBefore->GetValue().StartsWith("Said before.\n\n")) << win->txtBefore->GetValue();
            EXPECT_EQ(top.Red(), 230);  // the recording view's pale blue, no paper
        } else {
            EXPECT_EQ(win->txtBefore->GetValue(), "\nSaid before.");
            EXPECT_EQ(top, wxColour(255, 255, 230));
        }
        // (A mastered puzzle may add, once, how to get typing.)
        EXPECT_TRUE(win->txtAfter->GetValue().StartsWith("\nSaid after.")) << win->txtAfter->GetValue();
    }
    win->session.bRecording = false;
    settings.iRecordingMod = 0;
}

TEST_F(LearnTest, AnOldSentenceWithUnfinishedTypingCountsAsANormalOne) {
    const int m = db->addModule("Lesson.mp3");
    const int id = db->addSentence(m, "", "Old but not typed.", "");
    openLearn();
    for (const auto& [typing, stillOld] : {std::pair{8, true}, {9, false}, {899, false}, {900, true}}) {
        SCOPED_TRACE(typing);
        dbDeals.exec("UPDATE items2 SET irng_2=? WHERE ididnt=?;", nullptr,
                     {static_cast<long long>(typing), static_cast<long long>(id)});
        win->session.bTopIsTheOld = true;
        win->ShowTopItem();
        EXPECT_EQ(win->session.bTopIsTheOld, stillOld);
    }
    win->session.bTopIsTheOld = false;
}

// Another program reads the study database over the commit of an answer: the
// answer is not recorded, the same sentence stays solved on the board with
// Next on, and the learner is told; the next click records it. (The board
// moved on to the next sentence and the answer was lost without a word.)
TEST_F(LearnTest, AnAnswerTheDatabaseDidNotTakeLeavesTheBoardAsItWas) {
    const int m = db->addModule("Lesson.mp3");
    const int first = db->addSentence(m, "", "Good morning.", "");
    db->addSentence(m, "", "Good night.", "");
    openLearn();
    ASSERT_EQ(win->session.iTopItem, first);
    solveWithMouse("Good morning.");
    ASSERT_TRUE(win->btnNextSent->IsEnabled());
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(db->file().c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM items2;", nullptr, nullptr, nullptr), SQLITE_OK);

    messages.entries.clear();
    clickButton(win->btnNextSent);
    EXPECT_EQ(win->session.iTopItem, first);
    EXPECT_EQ(win->sentence.sCheckLine, checkLineOf("Good morning."));
    EXPECT_TRUE(win->sentence.doCheckSentence()) << "the tiles stay where the learner put them";
    EXPECT_TRUE(win->btnNextSent->IsEnabled());
    EXPECT_EQ(rowOf(dbDeals, first).at("iaansw"), "0");
    EXPECT_EQ(countOf("SELECT count(*) FROM answcn;"), 0);
    // One message, saying why, not the database's own box first.
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_EQ(messages.entries.back().text, answerNotSavedText("database is locked"));

    sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    messages.entries.clear();
    clickButton(win->btnNextSent);
    EXPECT_EQ(rowOf(dbDeals, first).at("iaansw"), "1");
    EXPECT_EQ(countOf("SELECT count(*) FROM answcn;"), 1);
    EXPECT_NE(win->session.iTopItem, first);
}
