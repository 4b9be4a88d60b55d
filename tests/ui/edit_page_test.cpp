// The Edit page: filled from the sentence on the board when it is opened,
// "Save changes" stores the three texts in their stored form (single spaces,
// no line breaks, apostrophes as #*#, at most 1023 bytes cut between
// characters), and the board shows the new text the next time.
#include "learning_support.h"
#include "text/codepage.h"

namespace {

class EditPage : public LearnTest {
protected:
    // The three stored texts as they are in the file (#*# not turned back).
    struct Stored {
        std::string before, text, after;
    };
    Stored stored(int id) {
        DbRows rows;
        dbDeals.exec("SELECT strbef AS b, stract AS t, straft AS a FROM items2 WHERE ididnt=?;", &rows,
                     {static_cast<long long>(id)});
        if (rows.empty()) return {};
        return {rows[0]["b"], rows[0]["t"], rows[0]["a"]};
    }
    void save(const wxString& before, const wxString& text, const wxString& after) {
        win->txtEditBefore->ChangeValue(before);
        win->txtEditSentence->ChangeValue(text);
        win->txtEditAfter->ChangeValue(after);
        clickButton(win->btnSaveEdit);
    }
};

}  // namespace

TEST_F(EditPage, OpensWithTheSentenceOnTheBoardAndSavesItsStoredForm) {
    const int m = db->addModule("Lesson.mp3");
    const int first = db->addSentence(m, "Mind the #*#gap#*#.", "It#*#s  here.", "\xD0\x94\xD0\xB0 \xE2\x80\x94 yes");
    const int second = db->addSentence(m, "", "Another one.", "");
    openLearn();
    ASSERT_EQ(win->session.iTopItem, first);

    goTo(kPageEdit);
    EXPECT_EQ(win->txtEditBefore->GetValue(), "Mind the 'gap'.");
    EXPECT_EQ(win->txtEditSentence->GetValue(), "It's  here.");
    EXPECT_EQ(win->txtEditAfter->GetValue(), wxString::FromUTF8("\xD0\x94\xD0\xB0 \xE2\x80\x94 yes"));

    struct Case {
        const char* name;
        const char* typed;  // UTF-8, into the sentence field
        const char* want;   // as stored
    } cases[] = {
        {"apostrophe and spaces", "It's  fine ", "It#*#s fine"},
        {"a line break", "First line\nsecond line", "First line second line"},
        {"a Windows line break and tabs", "  one\r\n\ttwo\t three  ", "one two three"},
        {"curly quotes and accents stay", "Caf\xC3\xA9 isn\xE2\x80\x99t \xE2\x80\x9Copen\xE2\x80\x9D",
         "Caf\xC3\xA9 isn\xE2\x80\x99t \xE2\x80\x9Copen\xE2\x80\x9D"},
        {"Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82,  \xD0\xBC\xD0\xB8\xD1\x80!",
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80!"},
        {"a quote meant as SQL", "x'); DROP TABLE items2; --", "x#*#); DROP TABLE items2; --"},
        {"emptied", " \n ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        save("Before.", wxString::FromUTF8(c.typed), "After.");
        const Stored s = stored(first);
        EXPECT_EQ(s.text, c.want);
        EXPECT_EQ(s.before, "Before.");
        EXPECT_EQ(s.after, "After.");
        // The field shows what was stored, apostrophes as the learner wrote them.
        wxString shown = wxString::FromUTF8(c.want);
        shown.Replace("#*#", "'");
        EXPECT_EQ(win->txtEditSentence->GetValue(), shown);
    }
    EXPECT_EQ(countOf("SELECT count(*) FROM items2;"), 2);
    EXPECT_EQ(stored(second).text, "Another one.");
    EXPECT_TRUE(messages.entries.empty());

    // Back on the Learn page the board is cut from the new text.
    save("", "The new  sentence.", "");
    goTo(kPageLearn);
    EXPECT_EQ(win->session.iTopItem, first);
    EXPECT_EQ(win->sentence.sCheckLine, "THE NEW SENTENCE. ");
    EXPECT_EQ(win->txtBefore->GetValue(), "\n");
}

TEST_F(EditPage, LongTextsAreCutBetweenCharactersToTheStoredLength) {
    const int m = db->addModule("Lesson.mp3");
    const int id = db->addSentence(m, "", "Short.", "");
    openLearn();
    goTo(kPageEdit);
    struct Case {
        const char* name;
        wxString typed;
        size_t bytes;  // stored length
    } cases[] = {
        {"two-byte letters", wxString(wxUniChar(0x00E9), 2000), 1022},   // 511 x é, the 512th would not fit
        {"three-byte dashes", wxString(wxUniChar(0x2014), 1000), 1023},  // 341 x —
        {"apostrophes grow to three bytes", wxString('\'', 600), 1023},  // 341 x #*#
        {"a whole marker or none", "ab" + wxString('\'', 600), 1022},   // ab and 340 markers
        {"just fits", wxString('a', 1023), 1023},
        {"spaces collapse before the cut", wxString(' ', 3000) + wxString('b', 1000), 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        save(c.typed, c.typed, c.typed);
        const Stored s = stored(id);
        for (const std::string* t : {&s.before, &s.text, &s.after}) {
            EXPECT_EQ(t->size(), c.bytes);
            EXPECT_TRUE(isWellFormedUtf8(*t));
        }
    }
}

TEST_F(EditPage, WithoutASentenceSavingChangesNothing) {
    const int m = db->addModule("Lesson.mp3", false);  // switched off: nothing to learn
    const int id = db->addSentence(m, "", "Untouched.", "");
    openLearn();
    ASSERT_EQ(win->session.iTopItem, -1);
    messages.entries.clear();
    goTo(kPageEdit);
    EXPECT_TRUE(win->txtEditSentence->IsEmpty());
    save("a", "b", "c");
    EXPECT_EQ(stored(id).text, "Untouched.");
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(EditPage, ACorrectionAlsoMendsTheCopiesItsNeighboursHoldAndThePageSaysSo) {
    const int m = db->addModule("Lesson.mp3");
    const int other = db->addModule("Other.mp3");
    const int before = db->addSentence(m, "Hello.", "Excuse me.", "What time is it?");
    const int current = db->addSentence(m, "Excuse me.", "What time is it?", "It#*#s late.");
    const int after = db->addSentence(m, "What time is it?", "It#*#s late.", "");
    // Another module that happens to hold the same text, and a later row of
    // this module that is no neighbour: both stay as they are.
    const int elsewhere = db->addSentence(other, "What time is it?", "Noon.", "What time is it?");
    const int later = db->addSentence(m, "What time is it?", "Bye.", "");
    openLearn();
    ASSERT_EQ(win->session.iTopItem, before);
    win->session.iTopItem = current;
    win->ShowTopItem();

    goTo(kPageEdit);
    EXPECT_TRUE(win->stEditSaved->GetLabel().empty());
    save("Excuse me.", "What time is it now?", "It's late.");
    EXPECT_EQ(stored(current).text, "What time is it now?");
    EXPECT_EQ(stored(before).after, "What time is it now?");
    EXPECT_EQ(stored(after).before, "What time is it now?");
    EXPECT_EQ(stored(elsewhere).before, "What time is it?");
    EXPECT_EQ(stored(elsewhere).after, "What time is it?");
    EXPECT_EQ(stored(later).before, "What time is it?");
    EXPECT_TRUE(win->stEditSaved->GetLabel().StartsWith("Saved."));

    // A neighbour whose copy the learner changed on its own keeps it.
    dbDeals.exec("UPDATE items2 SET strbef='Something else.' WHERE ididnt=?;", nullptr,
                 {static_cast<long long>(after)});
    save("Excuse me.", "What time is it, please?", "It's late.");
    EXPECT_EQ(stored(before).after, "What time is it, please?");
    EXPECT_EQ(stored(after).before, "Something else.");

    // Coming back to the page, the line is gone until the next save.
    goTo(kPageList);
    goTo(kPageEdit);
    EXPECT_TRUE(win->stEditSaved->GetLabel().empty());
}
