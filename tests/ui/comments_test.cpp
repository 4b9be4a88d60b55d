// The comments window on a real study database under Xvfb: saving the text
// (storage form, 1023-byte cut between characters, edit time), the page of
// setInfo, the check against a stand-in site, the link, the window's first
// show at the settings' default size; and the site links and the new-version
// notice of the help button.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/display.h>
#include <wx/html/htmlwin.h>
#include <wx/sizer.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "common/testutil.h"
#include "common/window_support.h"
#include "db/dbdeals.h"
#include "site/standin.h"
#include "text/datetime.h"
#include "text/storedtext.h"
#include "ui/CommentsFrame.h"
#include "ui/resources.h"
#include "ui/sitelinks.h"

namespace {

using namespace std::chrono_literals;

void clickOn(wxWindow* w) {
    wxUIActionSimulator sim;
    const wxPoint centre = w->GetScreenRect().GetPosition() + w->GetSize() / 2;
    sim.MouseMove(centre);
    pump(60);
    sim.MouseClick();
    pump(120);
}

std::string repeat(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

wxString utf8(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }

const char* const kOldEdit = "2020-01-02 03:04:05";
// Sentence 6 is the fourth of module 2 ("lesson 1.mp3"): position 3.
constexpr int kTop = 6;
const std::string kTranslation =
    "Я собирался позвонить тебе вчера вечером, но было уже слишком поздно. Давай встретимся завтра утром "
    "у входа в библиотеку и обсудим, что нам нужно сделать до конца недели.";
// Longer than the window at its default size: the learner must see its start.
const std::string kLongTranslation =
    kTranslation + "\nЕсли что-то изменится, напиши мне сообщение, и мы договоримся о другом времени. "
                   "Не забудь взять с собой тетрадь и словарь.";

// A study database with two modules whose sentences are interleaved.
class CommentsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.openDB(dbFile));
        ASSERT_TRUE(db.exec("INSERT INTO sounds (isigns, icodes, sfname) VALUES (1, 0, 'other.mp3'), "
                            "(1, 0, 'lesson 1.mp3');"));
        const int modules[] = {2, 1, 2, 1, 2, 2, 1, 2, 2};
        for (int i = 0; i < 9; ++i) {
            const std::string trn = i + 1 == kTop ? kTranslation : "перевод " + std::to_string(i + 1);
            ASSERT_TRUE(db.exec("INSERT INTO items2 (isound, stract, strtrn, dtedit) VALUES (?, ?, ?, ?);", nullptr,
                                {static_cast<long long>(modules[i]), "Sentence " + std::to_string(i + 1) + ".", trn,
                                 std::string(kOldEdit)}));
        }
        parent = new wxFrame(nullptr, wxID_ANY, "Lexorin", wxPoint(0, 0), wxSize(700, 480));
        parent->Show();
        frame = new CommentsFrame(parent, CommentsContext{db, [this] { return top; }, [this] { return site; },
                                                          [this](const wxString& url) {
                                                              opened.push_back(url);
                                                              return true;
                                                          }});
        pump();
    }
    void TearDown() override {
        parent->Destroy();
        pump();
        EXPECT_TRUE(messages.entries.empty()) << messages.entries.front().text;
    }

    // As the start-up and ShowTopItem do: the settings' placement, then the
    // sentence on screen.
    void placeAndFill(const std::string& comment) {
        frame->SetSize(0, 500, 400, 100);
        frame->setInfo(0, comment, kOldEdit, "2");
    }

    // strtrn and dtedit of a sentence as stored in the file.
    std::pair<std::string, std::string> stored(int id) {
        sqlite3* raw = nullptr;
        std::pair<std::string, std::string> r;
        if (sqlite3_open_v2(dbFile.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(raw, "SELECT strtrn, dtedit FROM items2 WHERE ididnt=?;", -1, &st, nullptr);
            sqlite3_bind_int(st, 1, id);
            if (sqlite3_step(st) == SQLITE_ROW) {
                auto text = [st](int c) {
                    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, c))) : std::string("NULL");
                };
                r = {text(0), text(1)};
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(raw);
        return r;
    }

    void check() {
        wxCommandEvent click(wxEVT_BUTTON, CommentsFrame::ID_BITMAPBUTTON2);
        click.SetEventObject(frame->checkButton());
        frame->checkButton()->ProcessWindowEvent(click);
    }

    MessageRecorder messages;
    ScratchDir dir{"lx-comments"};
    std::string dbFile = dir.file("LX_01.db");
    DbDeals db;
    int top = kTop;
    SiteConfig site;
    std::vector<wxString> opened;
    wxFrame* parent = nullptr;
    CommentsFrame* frame = nullptr;
};

TEST_F(CommentsWindow, LayoutAsBuilt) {
    EXPECT_FALSE(frame->IsShown()) << "it starts hidden";
    EXPECT_EQ(frame->GetTitle(), "Comments");
    EXPECT_EQ(frame->GetParent(), parent);
    for (long flag : {wxCAPTION, wxRESIZE_BORDER, wxFRAME_FLOAT_ON_PARENT, wxFRAME_NO_TASKBAR})
        EXPECT_TRUE(frame->HasFlag(flag)) << flag;
    EXPECT_FALSE(frame->HasFlag(wxCLOSE_BOX));
    EXPECT_FALSE(frame->HasFlag(wxSYSTEM_MENU));

    const long ids[] = {CommentsFrame::ID_TEXTCTRL1, CommentsFrame::ID_HTMLWINDOW1, CommentsFrame::ID_BITMAPBUTTON2,
                        CommentsFrame::ID_BITMAPBUTTON1};
    const wxWindow* controls[] = {frame->textView(), frame->htmlView(), frame->checkButton(), frame->saveButton()};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(frame->FindWindow(ids[i]), controls[i]) << i;
        for (int j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]);
    }
    EXPECT_TRUE(frame->textView()->IsMultiLine());
    EXPECT_EQ(frame->textView()->GetFont().GetPointSize(), 12);
    EXPECT_FALSE(frame->htmlView()->IsShown());
    EXPECT_FALSE(frame->checkButton()->IsShown());
    EXPECT_TRUE(frame->saveButton()->IsShown());
    EXPECT_TRUE(frame->saveButton()->GetBitmapLabel().IsOk());

    auto* grid = dynamic_cast<wxFlexGridSizer*>(frame->GetSizer());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCols(), 3);
    EXPECT_TRUE(grid->IsColGrowable(0));
    EXPECT_TRUE(grid->IsColGrowable(1));
    EXPECT_TRUE(grid->IsRowGrowable(0));
    EXPECT_EQ(frame->GetMinSize(), frame->GetSize()) << "fitted, with the fitted size as its smallest";
}

// What the learner typed -> what the file holds: AdjustString's storage form
// (apostrophe as #*#, runs of spaces as one, line breaks kept) of at most the
// first 1023 bytes, never a piece of a character.
TEST_F(CommentsWindow, SaveStoresTheTextInItsStoredFormWithTheEditTime) {
    struct Case {
        const char* what;
        std::string typed;
        std::string stored;
    } cases[] = {
        {"apostrophe", "don't", "don#*#t"},
        {"empty", "", ""},
        {"spaces and a line break", "  two   words\nnext line  ", "two words\nnext line"},
        {"2000 bytes of Cyrillic: 1023 would split a letter, 1022 kept", repeat("я", 1000), repeat("я", 511)},
        {"2001 bytes, one ASCII first: exactly 1023 kept", "a" + repeat("я", 1000), "a" + repeat("я", 511)},
        {"apostrophes grow: the stored form is cut to 1023 too", repeat("'", 400), repeat("#*#", 341)},
    };
    frame->SetSize(0, 500, 400, 100);
    frame->Show();
    pump(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame->textView()->SetValue(utf8(c.typed));
        const std::string before = nowDateTimeText();
        clickOn(frame->saveButton());
        // Each case stores something other than the case before it.
        EXPECT_TRUE(waitFor([&] { return stored(kTop).first == c.stored; }));
        const std::string after = nowDateTimeText();

        const auto [text, edit] = stored(kTop);
        EXPECT_EQ(text, c.stored);
        EXPECT_LE(c.stored.size(), kStoredTextMax);
        EXPECT_GE(edit, before);
        EXPECT_LE(edit, after);
        EXPECT_EQ(frame->textView()->GetValue(), utf8(c.typed)) << "the window keeps what was typed";
        EXPECT_EQ(frame->editTime(), "") << "the stored edit time changes only in setInfo";
        for (int other : {kTop - 1, kTop + 1}) EXPECT_EQ(stored(other).second, kOldEdit) << other;
    }
}

TEST_F(CommentsWindow, SavedApostropheComesBackWhenTheSentenceReturns) {
    frame->SetSize(0, 500, 400, 100);
    frame->Show();
    pump(100);
    clickOn(frame->textView());  // focus the way the learner does, also under a window manager
    wxUIActionSimulator sim;
    sim.Text("I don't know");
    ASSERT_TRUE(waitFor([&] { return frame->textView()->GetValue() == "I don't know"; }));
    clickOn(frame->saveButton());
    EXPECT_TRUE(waitFor([&] { return stored(kTop).first == "I don#*#t know"; })) << stored(kTop).first;

    DbRows rows;
    ASSERT_TRUE(db.exec("SELECT strtrn, dtedit, isound FROM items2 WHERE ididnt=?;", &rows, {static_cast<long long>(kTop)}));
    ASSERT_EQ(rows.size(), 1u);
    frame->setInfo(0, "", "", "");
    frame->setInfo(0, rows[0]["strtrn"], rows[0]["dtedit"], rows[0]["isound"]);
    EXPECT_EQ(frame->textView()->GetValue(), "I don't know");
    EXPECT_EQ(frame->editTime(), rows[0]["dtedit"]);
    EXPECT_EQ(frame->moduleId(), "2");
}

TEST_F(CommentsWindow, SetInfoShowsTheCommentAsTextInBothViews) {
    site.host = "127.0.0.1:8080";
    frame->setInfo(0, "", "2021-05-06 07:08:09", "2");
    EXPECT_EQ(frame->textView()->GetValue(), "");
    EXPECT_EQ(frame->htmlPage(), "<html><body><br><a href='http://127.0.0.1:8080'>LX</a></html></body>");
    EXPECT_EQ(frame->editTime(), "2021-05-06 07:08:09");
    EXPECT_EQ(frame->moduleId(), "2");

    // Markup in a comment is shown as it was written, not obeyed.
    const std::string comment = "<b>bold</b> & \"quoted\" <a href='x'>перевод</a>";
    frame->setInfo(0, comment, kOldEdit, "1");
    EXPECT_EQ(frame->textView()->GetValue(), utf8(comment));
    EXPECT_EQ(frame->htmlPage(),
              utf8("<html><body>&lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot; &lt;a href=&#39;x&#39;&gt;"
                   "перевод&lt;/a&gt;<br><a href='http://127.0.0.1:8080'>LX</a></html></body>"));
    EXPECT_TRUE(frame->htmlView()->ToText().Contains(utf8(comment))) << frame->htmlView()->ToText();
    EXPECT_EQ(frame->moduleId(), "1");
}

// The check of sentence 6 of "lesson 1.mp3" (position 3): the lines it
// appends at once, the exact request, and, when the site has answered (the
// button waits meanwhile), the answer or the failure.
TEST_F(CommentsWindow, CheckAsksTheSiteAndAppendsWhatItLearns) {
    const std::string body = "{\"sentenceR\":\"Перевод\"}";
    StandInSite standIn(heldAnswer(httpAnswer("200 OK", body)));
    site.host = standIn.host();
    frame->setInfo(0, "Мой комментарий", kOldEdit, "2");
    check();

    const wxString asked = utf8("Мой комментарий\n" + std::string(kOldEdit) + "\nlesson 1.mp3\n3\n");
    const wxString path = "/lxtransl/for_program.php?action=get_info_of_item&fsound=lesson%201&positn=3";
    ASSERT_TRUE(waitFor([&] { return standIn.holding() == 1; }, 60000));
    EXPECT_EQ(frame->textView()->GetValue(), asked) << "the window does not wait for the site";
    EXPECT_FALSE(frame->checkButton()->IsEnabled());
    standIn.release();
    ASSERT_TRUE(waitFor([&] { return !frame->checking() && frame->checkButton()->IsEnabled(); }, 60000));
    EXPECT_EQ(frame->textView()->GetValue(), asked + path + "\n" + utf8(body));
    ASSERT_EQ(standIn.requests().size(), 1u);
    EXPECT_EQ(standIn.requests()[0].rfind("GET " + path.ToStdString() + " HTTP/1.0\r\n", 0), 0u)
        << standIn.requests()[0];

    RefusingPort refusing;
    site.host = refusing.host();
    frame->setInfo(0, "", kOldEdit, "2");
    check();
    ASSERT_TRUE(waitFor([&] { return frame->checkButton()->IsEnabled(); }, 60000));
    EXPECT_EQ(frame->textView()->GetValue(),
              "\n" + wxString(kOldEdit) + "\nlesson 1.mp3\n3\n" + path + "\nUnable to connect!");
}

// An answer that comes after the learner moved on to another sentence is not
// written into that sentence's comment (which a save would store).
TEST_F(CommentsWindow, ALateAnswerStaysOutOfTheNextSentencesComment) {
    StandInSite standIn(heldAnswer(httpAnswer("200 OK", "about sentence 6")));
    site.host = standIn.host();
    frame->setInfo(0, "six", kOldEdit, "2");
    check();
    ASSERT_TRUE(waitFor([&] { return standIn.holding() == 1; }, 60000));
    frame->setInfo(0, "seven", kOldEdit, "2");
    standIn.release();
    ASSERT_TRUE(waitFor([&] { return !frame->checking() && frame->checkButton()->IsEnabled(); }, 60000));
    pump(50);
    EXPECT_EQ(frame->textView()->GetValue(), "seven");
}

TEST_F(CommentsWindow, LinkOpensTheSitePageWhateverItsTarget) {
    StandInSite standIn(httpAnswer("200 OK", ""));
    site.host = standIn.host();
    frame->setInfo(0, "x", kOldEdit, "2");
    wxHtmlLinkEvent link(CommentsFrame::ID_HTMLWINDOW1, wxHtmlLinkInfo("http://elsewhere.example/page"));
    link.SetEventObject(frame->htmlView());
    frame->htmlView()->ProcessWindowEvent(link);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "http://" + standIn.host() + "/v_10_00_00_57.php");
    EXPECT_TRUE(standIn.requests().empty()) << "the browser goes there, not the window";
}

// The learner sees the translation when the button first shows the window:
// the settings' default placement (0, 500, 400 x 100) on screen, the text
// view wide and tall enough for lines of text, and the translation's start
// in view (setInfo appends while the window is hidden).
TEST_F(CommentsWindow, FirstShowPutsTheTranslationOnScreen) {
    placeAndFill(kLongTranslation);
    EXPECT_FALSE(frame->IsShown());
    frame->toggleShown();
    ASSERT_TRUE(waitFor([&] { return frame->IsShownOnScreen() && frame->textView()->GetClientSize().y > 0; }));
    pump(200);

    const wxRect screen = wxDisplay(0u).GetGeometry();
    EXPECT_TRUE(screen.Contains(frame->GetScreenRect())) << "frame at " << frame->GetScreenRect().x << ","
                                                          << frame->GetScreenRect().y;
    const wxSize view = frame->textView()->GetClientSize();
    const int line = frame->textView()->GetCharHeight();
    EXPECT_GE(view.x, 300) << "the text takes the width the hidden parts leave";
    EXPECT_GE(view.y, 3 * line) << "three lines at least";
    const wxPoint start = frame->textView()->PositionToCoords(0);
    EXPECT_TRUE(wxRect(view).Contains(start)) << "start at " << start.x << "," << start.y;
    EXPECT_EQ(frame->textView()->GetValue(), utf8(kLongTranslation));

    if (const char* shots = std::getenv("LX_SHOTS")) {
        // With a margin: a window manager's frame and title lie outside the rectangle.
        const wxRect r = frame->GetScreenRect().Inflate(12, 40).Intersect(screen);
        const std::string cmd = "import -window root -crop " + std::to_string(r.width) + "x" +
                                std::to_string(r.height) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y) +
                                " '" + std::string(shots) + "/comments-default-size.png'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }

    // Clicks of the button come with the event loop running in between (a
    // hide in the same breath as a show is undone by GTK's late map event).
    frame->toggleShown();
    pump(100);
    EXPECT_FALSE(frame->IsShown());
    frame->toggleShown();
    pump(100);
    EXPECT_TRUE(frame->IsShown());
    // A window manager's close (no close box, but Alt+F4) only hides it.
    EXPECT_FALSE(frame->Close());
    pump();
    ASSERT_NE(std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), frame), wxTopLevelWindows.end());
    EXPECT_FALSE(frame->IsBeingDeleted());
    EXPECT_FALSE(frame->IsShown());
}

// GoToTheSite: the site's page, or with no usable site the help page beside
// the program (the About page when the help page is missing).
TEST(SiteLinks, GoToTheSiteOpensTheSitePageOrTheHelpPage) {
    ScratchDir dir("lx-links");
    ChangeDir into(dir.path());
    const wxString help = "file://" + wxString(dir.file("Data/Help.htm"));
    const wxString about = "file://" + wxString(dir.file("Data/About.htm"));
    std::filesystem::create_directories(dir.path() / "Data");
    writeFile(dir.file("Data/Help.htm"), "<html></html>");
    writeFile(dir.file("Data/About.htm"), "<html></html>");

    struct Case {
        const char* host;
        wxString url;
    } cases[] = {
        {"", help},
        {"   ", help},
        {"example.org", "http://example.org/v_10_00_00_57.php"},
        {" example.org:8080 ", "http://example.org:8080/v_10_00_00_57.php"},
        {"http://example.org", help},
        {"example.org:0", help},
        {"example.org:99999", help},
    };
    MessageRecorder messages;
    for (const Case& c : cases) {
        std::vector<wxString> opened;
        EXPECT_TRUE(GoToTheSite(c.host, [&](const wxString& url) {
            opened.push_back(url);
            return true;
        })) << c.host;
        EXPECT_EQ(opened, std::vector<wxString>{c.url}) << "'" << c.host << "'";
    }

    std::filesystem::remove(dir.file("Data/Help.htm"));
    std::vector<wxString> opened;
    const BrowserLauncher record = [&](const wxString& url) {
        opened.push_back(url);
        return true;
    };
    EXPECT_TRUE(GoToTheSite("", record));
    EXPECT_EQ(opened, std::vector<wxString>{about});

    std::filesystem::remove(dir.file("Data/About.htm"));
    EXPECT_FALSE(GoToTheSite("", record));
    EXPECT_EQ(opened.size(), 1u) << "nothing more opened";
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_NE(messages.entries[0].text.find("Data/Help.htm"), std::string::npos);
    EXPECT_TRUE(messages.entries[0].kind == MsgKind::Warning);
    EXPECT_TRUE(GoToTheSite("example.org", record)) << "the site needs no page beside the program";
}

// The help button after the site's version answer, compared with 10.0.8.7 as
// plain strings. "null" (the query failed or had no version) is no news.
TEST(SiteLinks, NewVersionNoticeOnTheHelpButton) {
    struct Case {
        const char* site;
        bool notice;
    } cases[] = {
        {"", false},         {"null", false},   {"10.0.8.7", false}, {"10.0.9.0", true}, {"10.1", true},
        {"11", true},        {"10.0.8.10", false}, {"9.0", true},    {"10.0.8.7a", true},
    };
    wxFrame* window = new wxFrame(nullptr, wxID_ANY, "help button");
    const wxImage notice = lxBitmap("Bmps/Record2.png").ConvertToImage();
    const wxImage help = lxBitmap("Bmps/faq01.png").ConvertToImage();
    ASSERT_TRUE(notice.IsOk() && help.IsOk());
    ASSERT_NE(std::string(reinterpret_cast<const char*>(notice.GetData()), 3u * notice.GetWidth() * notice.GetHeight()),
              std::string(reinterpret_cast<const char*>(help.GetData()), 3u * help.GetWidth() * help.GetHeight()));
    auto sameImage = [](const wxImage& a, const wxImage& b) {
        return a.GetSize() == b.GetSize() &&
               std::equal(a.GetData(), a.GetData() + 3 * a.GetWidth() * a.GetHeight(), b.GetData());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        EXPECT_EQ(siteHasNewerVersion(c.site, "10.0.8.7"), c.notice);
        // As the main window builds it, then the notice step.
        auto* button = new wxBitmapButton(window, wxID_ANY, lxBitmap("Bmps/faq01.png"));
        button->SetToolTip("Get online help");
        showNewVersionNotice(*button, c.site, "10.0.8.7");
        EXPECT_EQ(button->GetToolTipText(),
                  c.notice ? "There is new version of 'Lexorin'.\nClick to go to the site." : "Get online help");
        EXPECT_TRUE(sameImage(button->GetBitmapLabel().ConvertToImage(), c.notice ? notice : help));
        EXPECT_EQ(helpButtonLook(c.site, "10.0.8.7").picture, c.notice ? "Bmps/Record2.png" : "Bmps/faq01.png");
    }
    window->Destroy();
}

}  // namespace
