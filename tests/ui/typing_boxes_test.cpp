// When a sentence gets typing boxes (a mastered puzzle with sound, typing
// switched on, not a learned sentence come back), how the boxes sit on their
// tiles and follow the board's layout.
#include "learning_support.h"

namespace {

class TypingBoxes : public LearnTest {
protected:
    // "Cats like warm milk." mastered as a puzzle; cats, warm and milk are to
    // be typed (keys 0), like is counted but not ticked.
    void makeSentence() {
        module = db->addModule("Lesson.mp3");
        id = db->addSentence(module, "", "Cats like warm milk.", "", 7);
        dbDeals.exec("UPDATE items2 SET rgansw=100.0, irng_2=10 WHERE ididnt=?;", nullptr, {static_cast<long long>(id)});
        for (const char* w : {"cats", "warm", "milk"})
            dbDeals.exec("INSERT INTO wrdstt (icount, ianswr, istate, twordd) VALUES (3, 0, 1, ?);", nullptr,
                         {std::string(w)});
        dbDeals.exec("INSERT INTO wrdstt (icount, ianswr, istate, twordd) VALUES (3, 0, 0, 'like');");
    }
    void show() {
        win->session.iTopItem = id;
        win->ShowTopItem();
        pump(20);
    }
    int boxesShown() const {
        int n = 0;
        for (wxTextCtrl* b : win->typingBoxes()) n += b->IsShown() ? 1 : 0;
        return n;
    }

    int module = -1, id = -1;
};

}  // namespace

TEST_F(TypingBoxes, OnlyAMasteredSentenceWithSoundAndTypingOnGetsThem) {
    makeSentence();
    openLearn();
    struct Case {
        const char* name;
        double rgansw;
        const char* isound;  // SQL value
        int doInput;         // "Do input words"
        bool old;            // came as a learned sentence
        int typing;          // irng_2
        const char* ticked;  // istate of every word
        int boxes;
    } cases[] = {
        {"mastered", 100.0, "isound", 1, false, 10, "istate", 3},
        {"above the mastery line", 114.3, "isound", 1, false, 10, "istate", 3},
        {"not mastered yet", 99.9, "isound", 1, false, 10, "istate", 0},
        {"typing switched off", 100.0, "isound", 0, false, 10, "istate", 0},
        {"a sentence of no module", 100.0, "NULL", 1, false, 10, "istate", 0},
        {"module -1", 100.0, "-1", 1, false, 10, "istate", 0},
        {"an old sentence with its typing done", 100.0, "isound", 1, true, 900, "istate", 0},
        {"an old sentence with typing 8", 100.0, "isound", 1, true, 8, "istate", 0},
        {"an old sentence still being typed counts as new", 100.0, "isound", 1, true, 450, "istate", 3},
        {"no word ticked for typing", 100.0, "isound", 1, false, 10, "0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dbDeals.exec(std::string("UPDATE items2 SET rgansw=?, irng_2=?, isound=") + c.isound + " WHERE ididnt=?;",
                     nullptr, {c.rgansw, static_cast<long long>(c.typing), static_cast<long long>(id)});
        dbDeals.exec(std::string("UPDATE wrdstt SET istate=") + c.ticked + " WHERE twordd!='like';");
        settings.iDoInpWords = c.doInput;
        win->session.bTopIsTheOld = c.old;
        show();
        EXPECT_EQ(win->iActInpWN, c.boxes);
        EXPECT_EQ(boxesShown(), c.boxes);
        // With boxes the words stand in reading order; without, in the pool.
        for (int i = 0; i < win->sentence.iWordsN; ++i)
            EXPECT_EQ(win->sentence.aWords[i].iRow >= 0, c.boxes > 0) << i;
        dbDeals.exec("UPDATE items2 SET isound=? WHERE ididnt=?;", nullptr,
                     {static_cast<long long>(module), static_cast<long long>(id)});
    }
    dbDeals.exec("UPDATE wrdstt SET istate=1 WHERE twordd!='like';");
    settings.iDoInpWords = 1;
    win->session.bTopIsTheOld = false;

    // In the recording view the tiles are not on the board, nor the boxes.
    win->session.bRecording = true;
    settings.iRecordingMod = 2;
    show();
    EXPECT_EQ(win->iActInpWN, 0);
    EXPECT_EQ(boxesShown(), 0);
    win->session.bRecording = false;
    settings.iRecordingMod = 0;
    show();
    EXPECT_EQ(boxesShown(), 3);
}

TEST_F(TypingBoxes, EachBoxCoversItsTileAndFollowsTheLayout) {
    makeSentence();
    openLearn();
    ASSERT_EQ(win->iActInpWN, 3);
    // Tiles: 0 milk., 1 warm, 2 like, 3 Cats.
    EXPECT_EQ(win->ActInpWds[0], 0);
    EXPECT_EQ(win->ActInpWds[1], 1);
    EXPECT_EQ(win->ActInpWds[2], 3);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const ELWord& t = win->sentence.aWords[win->ActInpWds[k]];
        const wxRect r = win->typingBox(k)->GetRect();
        EXPECT_EQ(r.GetPosition(), wxPoint(t.iX, t.iY));
        EXPECT_EQ(r.width, t.iW);
        // Within the row: the box never reaches into the next row's tiles.
        EXPECT_LE(r.height, win->iVStep - 4);
        EXPECT_GE(r.height, t.iH - 2);
    }
    // The tile under a box is not drawn: the board shows paper there, under
    // and beside the box (the tile's fill would be (234, 234, 234)).
    const ELWord& like = win->sentence.aWords[2];
    wxColour c;
    ASSERT_TRUE(win->dcWords->GetPixel(like.iX + 3, like.iY + like.iH / 2, &c));
    EXPECT_EQ(c, wxColour(234, 234, 234));
    const ELWord& cats = win->sentence.aWords[3];
    ASSERT_TRUE(win->dcWords->GetPixel(cats.iX + 3, cats.iY + cats.iH / 2, &c));
    EXPECT_NE(c, wxColour(234, 234, 234));

    // A new layout of the same tiles carries the boxes along.
    win->sentence.aWords[0].iX = 300;
    win->sentence.aWords[0].iY = 2 * win->iVStep + 4;
    win->ShowSentence();
    EXPECT_EQ(win->typingBox(0)->GetPosition(), wxPoint(300, 2 * win->iVStep + 4));
}
