// The sample plug-in libZUVire.so, loaded from the build folder as the program
// loads it from its own: its window shows the word's article from a small
// dictionary made by the test (ZUVIRE_DICT_DIR), and goes away on Esc, on a
// click elsewhere and at the next look-up. LX_SHOTS=<folder> keeps pictures.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "common/testutil.h"
#include "common/window_support.h"
#include "dict/DictW.h"
#include "fixtures/dictdfiles.h"

namespace {

// The plug-in's windows on screen.
std::vector<wxTopLevelWindow*> popups() {
    std::vector<wxTopLevelWindow*> v;
    for (wxWindow* w : wxTopLevelWindows) {
        auto* t = wxDynamicCast(w, wxTopLevelWindow);
        if (t && t->IsShown() && !t->IsBeingDeleted() && t->GetTitle().StartsWith("ZUVire: ")) v.push_back(t);
    }
    return v;
}

wxString shownText(wxWindow* popup) {
    std::function<wxHtmlWindow*(wxWindow*)> find = [&](wxWindow* w) -> wxHtmlWindow* {
        if (auto* h = dynamic_cast<wxHtmlWindow*>(w)) return h;
        for (wxWindow* c : w->GetChildren())
            if (auto* h = find(c)) return h;
        return nullptr;
    };
    wxHtmlWindow* html = find(popup);
    return html ? html->ToText() : wxString();
}

// A picture for people to look at, when LX_SHOTS names a folder for it.
void screenshot(const wxRect& r, const std::string& name) {
    const char* folder = std::getenv("LX_SHOTS");
    if (folder && *folder) captureScreen(r, std::string(folder) + "/" + name + ".png");
}

class ZuvireWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = new wxFrame(nullptr, wxID_ANY, "Lexorin", wxPoint(40, 40), wxSize(700, 500));
        host->Show();
        waitFor([&] { return host->IsShownOnScreen(); });
        pump(100);
    }
    void TearDown() override {
        for (auto* p : popups()) p->Destroy();
        host->Destroy();
        pump(100);
        unsetenv("ZUVIRE_DICT_DIR");
    }
    void useDictionary(const std::string& name, const std::vector<fx::DictArticle>& articles) {
        fx::writeDictd(dict.path().string(), name, articles, fx::DictPacking::Dictzip, 4096);
        setenv("ZUVIRE_DICT_DIR", dict.path().string().c_str(), 1);
    }
    wxTopLevelWindow* lookUp(const std::string& word, int x = 300, int y = 200) {
        hook.ShowDictionary(word, 0, host->GetHandle(), x, y);
        waitFor([] { return !popups().empty(); });
        pump(200);
        auto v = popups();
        return v.size() == 1 ? v[0] : nullptr;
    }

    wxFrame* host = nullptr;
    ScratchDir dict{"lx-zuvire"};
    Dictionary hook{LX_BINARY_DIR};  // where libZUVire.so is built, beside the program
};

}  // namespace

TEST_F(ZuvireWindowTest, ShowsTheMuellerArticleBesideThePointer) {
    useDictionary("mueller7", fx::muellerStyleArticles());
    wxTopLevelWindow* popup = lookUp("Apples", 300, 200);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->GetTitle(), "ZUVire: Apples");
    EXPECT_EQ(popup->GetPosition(), wxPoint(320, 180));
    const wxString text = shownText(popup);
    EXPECT_TRUE(text.Contains("яблоко")) << text;
    EXPECT_TRUE(text.Contains("[ˈæpl]")) << text;
    EXPECT_TRUE(text.Contains("Mueller")) << text;
    screenshot(popup->GetScreenRect().Inflate(30), "zuvire-mueller");
}

TEST_F(ZuvireWindowTest, ShowsTheFreeDictArticles) {
    useDictionary("freedict-eng-rus", fx::freedictStyleArticles());
    wxTopLevelWindow* popup = lookUp("East");
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->GetTitle(), "ZUVire: East");
    const wxString text = shownText(popup);
    EXPECT_TRUE(text.Contains("восток")) << text;
    EXPECT_TRUE(text.Contains("восточный")) << text;
    screenshot(popup->GetScreenRect().Inflate(30), "zuvire-freedict");
}

TEST_F(ZuvireWindowTest, SaysSoWhenTheWordOrTheDictionaryIsMissing) {
    setenv("ZUVIRE_DICT_DIR", dict.path().string().c_str(), 1);  // still empty
    wxTopLevelWindow* popup = lookUp("apple");
    ASSERT_TRUE(popup);
    EXPECT_TRUE(shownText(popup).Contains("No dictionary is installed")) << shownText(popup);
    EXPECT_TRUE(shownText(popup).Contains("mueller7-dict"));
    screenshot(popup->GetScreenRect().Inflate(30), "zuvire-none");

    useDictionary("mueller7", fx::muellerStyleArticles());
    popup = lookUp("zebra");
    ASSERT_TRUE(popup);
    EXPECT_TRUE(shownText(popup).Contains("not in the dictionary")) << shownText(popup);
    popup = lookUp("a<b>&c");
    ASSERT_TRUE(popup);
    EXPECT_TRUE(shownText(popup).Contains("a<b>&c")) << shownText(popup);
    // Nothing picked: the last window goes and no other comes.
    hook.ShowDictionary(" ", 0, host->GetHandle(), 300, 200);
    EXPECT_TRUE(waitFor([] { return popups().empty(); }));
}

TEST_F(ZuvireWindowTest, StaysOnTheScreenNearItsEdges) {
    useDictionary("mueller7", fx::muellerStyleArticles());
    const wxRect screen = wxGetClientDisplayRect();
    wxTopLevelWindow* popup = lookUp("go", screen.GetRight() - 5, screen.GetBottom() - 5);
    ASSERT_TRUE(popup);
    const wxRect r = popup->GetScreenRect();
    EXPECT_TRUE(screen.Contains(r)) << r.x << "," << r.y << " " << r.width << "x" << r.height;
    EXPECT_LT(r.GetRight(), screen.GetRight() - 5);  // left of the pointer, not over it
}

TEST_F(ZuvireWindowTest, GoesAwayOnEscAClickElsewhereAndTheNextLookUp) {
    useDictionary("mueller7", fx::muellerStyleArticles());
    wxUIActionSimulator sim;

    wxTopLevelWindow* first = lookUp("apple");
    ASSERT_TRUE(first);
    wxTopLevelWindow* second = lookUp("go");  // the next look-up replaces it
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetTitle(), "ZUVire: go");

    ASSERT_TRUE(waitFor([&] { return second->IsActive(); }));
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(waitFor([] { return popups().empty(); }));

    // Another window takes the focus (as another program would).
    ASSERT_TRUE(lookUp("box", 100, 100));
    auto* other = new wxFrame(nullptr, wxID_ANY, "other", wxPoint(800, 600), wxSize(200, 150));
    other->Show();
    other->Raise();
    EXPECT_TRUE(waitFor([] { return popups().empty(); }));
    other->Destroy();
    pump(100);

    ASSERT_TRUE(lookUp("box", 100, 100));
    // A click on the host window, away from the plug-in's window.
    sim.MouseMove(host->GetScreenPosition() + wxPoint(600, 400));
    pump(100);
    sim.MouseClick();
    EXPECT_TRUE(waitFor([] { return popups().empty(); }));
    // A click inside it leaves it open.
    wxTopLevelWindow* popup = lookUp("box", 100, 100);
    ASSERT_TRUE(popup);
    sim.MouseMove(popup->GetScreenRect().GetPosition() + wxPoint(30, 20));
    pump(100);
    sim.MouseClick();
    pump(300);
    EXPECT_EQ(popups().size(), 1u);
}

// The dictionary Debian installs (mueller7-dict), as the learner gets it.
TEST_F(ZuvireWindowTest, ShowsArticlesOfTheInstalledDictionary) {
    if (!wxFileExists("/usr/share/dictd/mueller7.index")) GTEST_SKIP() << "mueller7-dict is not installed";
    unsetenv("ZUVIRE_DICT_DIR");
    const std::pair<const char*, const char*> words[] = {
        {"apple", "яблоко"}, {"dogs", "собака"}, {"went", "go"}, {"children", "child"}, {"Thought", "мысль"},
    };
    for (const auto& [word, expected] : words) {
        SCOPED_TRACE(word);
        wxTopLevelWindow* popup = lookUp(word);
        ASSERT_TRUE(popup);
        EXPECT_TRUE(shownText(popup).Contains(wxString::FromUTF8(expected))) << shownText(popup);
    }
    wxTopLevelWindow* popup = lookUp("go");
    ASSERT_TRUE(popup);
    screenshot(popup->GetScreenRect().Inflate(30), "zuvire-installed-go");
}

// The hook may go before the plug-in's window (the main window owns both):
// the plug-in stays loaded, so the window still closes cleanly.
TEST_F(ZuvireWindowTest, ThePlugInOutlivesTheHook) {
    useDictionary("mueller7", fx::muellerStyleArticles());
    {
        Dictionary shortLived(LX_BINARY_DIR);
        shortLived.ShowDictionary("apple", 0, host->GetHandle(), 300, 200);
        ASSERT_TRUE(waitFor([] { return !popups().empty(); }));
    }
    pump(100);
    wxUIActionSimulator().Char(WXK_ESCAPE);
    EXPECT_TRUE(waitFor([] { return popups().empty(); }));
    // And a popup still open when the windows are torn down.
    Dictionary again(LX_BINARY_DIR);
    again.ShowDictionary("go", 0, nullptr, 300, 200);
    ASSERT_TRUE(waitFor([] { return !popups().empty(); }));
}
