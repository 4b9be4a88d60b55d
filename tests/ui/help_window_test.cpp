// Help on a machine where no web browser can be started: the help button
// shows the help page shipped beside the program in a window of its own, and
// the toolkit's "Failed to open URL" never reaches the learner.
#include <wx/html/htmlwin.h>
#include <wx/log.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "main_window_support.h"
#include "ui/HelpFrame.h"

namespace {

// Environment variables set for the scope, then put back.
class ScopedEnv {
public:
    void set(const char* name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name);
        m_old.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    ~ScopedEnv() {
        for (auto it = m_old.rbegin(); it != m_old.rend(); ++it)
            it->second ? setenv(it->first, it->second->c_str(), 1) : unsetenv(it->first);
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> m_old;
};

// What the toolkit logs, kept instead of shown.
class LogKeeper : public wxLog {
public:
    LogKeeper() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~LogKeeper() override { wxLog::SetActiveTarget(m_previous); }
    wxString all;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { all << msg << "\n"; }

private:
    wxLog* m_previous;
};

wxFrame* helpWindow(wxWindow* parent) {
    return dynamic_cast<wxFrame*>(wxWindow::FindWindowByName("HelpFrame", parent));
}

struct NoBrowser {
    const char* name;
    // A stand-in xdg-open on PATH with this script, or none on PATH at all.
    const char* xdgOpen;
};

class HelpWithoutBrowserTest : public MainWindowTest, public testing::WithParamInterface<NoBrowser> {};

// Without xdg-open the toolkit asks GIO, which finds no opener: PATH and
// the desktop's data folders lead nowhere and there is no session bus. The
// stand-in xdg-open tries BROWSER as xdg-open does outside a known desktop
// and ends as it does when that fails: status 3, long after the launch
// looked fine.
TEST_P(HelpWithoutBrowserTest, TheHelpButtonShowsTheShippedPageInAWindow) {
    ScratchDir bin("lx-nobrowser");
    if (GetParam().xdgOpen) {
        writeFile(bin.file("xdg-open"), GetParam().xdgOpen);
        std::filesystem::permissions(bin.file("xdg-open"), std::filesystem::perms::owner_all);
    }
    ScopedEnv env;
    env.set("PATH", bin.path().string());
    env.set("BROWSER", "/bin/false");
    env.set("XDG_DATA_HOME", bin.path().string());
    env.set("XDG_DATA_DIRS", bin.path().string());
    env.set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    LogKeeper log;
    openWindow();
    win->Move(0, 0);
    pump(50);

    wxUIActionSimulator sim;
    const wxRect r = win->btnGoToSite->GetScreenRect();
    sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    pump(30);
    sim.MouseClick();
    wxFrame* help = nullptr;
    ASSERT_TRUE(waitFor([&] { return (help = helpWindow(win)) != nullptr; })) << "no help window";
    EXPECT_TRUE(help->IsShown());
    auto* page = dynamic_cast<wxHtmlWindow*>(help->FindWindow("HelpPage"));
    ASSERT_TRUE(page);
    // The page's text, not its style sheet.
    const wxString text = page->ToText();
    EXPECT_NE(text.Find("Learning a sentence"), wxNOT_FOUND) << text;
    EXPECT_NE(text.Find("Drag the tiles into the right order."), wxNOT_FOUND);
    EXPECT_EQ(text.Find("font-family"), wxNOT_FOUND);
    EXPECT_EQ(help->GetTitle(), "Lexorin help");

    // Asked again, the same window comes to the front.
    sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    pump(30);
    sim.MouseClick();
    pump(GetParam().xdgOpen ? 1500 : 300);
    int windows = 0;
    for (wxWindow* w : wxTopLevelWindows) windows += w->GetName() == "HelpFrame" && !w->IsBeingDeleted();
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(log.all.Find("Failed to open URL"), wxNOT_FOUND) << log.all;
}

INSTANTIATE_TEST_SUITE_P(Desktops, HelpWithoutBrowserTest,
                         testing::Values(NoBrowser{"NoXdgOpen", nullptr},
                                         NoBrowser{"XdgOpenFindsNoBrowser",
                                                   "#!/bin/sh\n\"$BROWSER\" \"$1\" && exit 0\n"
                                                   "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n"}),
                         [](const testing::TestParamInfo<NoBrowser>& i) { return std::string(i.param.name); });

// Links inside the shown page: its own anchors and the pages beside it open
// in the window; a link out of the program leaves it as it is.
TEST_F(MainWindowTest, TheHelpWindowFollowsOnlyLinksInsideTheProgram) {
    openWindow();
    wxFrame* help = showShippedHelp(win);
    ASSERT_TRUE(help);
    auto* page = dynamic_cast<wxHtmlWindow*>(help->FindWindow("HelpPage"));
    ASSERT_TRUE(page);
    EXPECT_EQ(help->GetTitle(), "Lexorin help");
    struct Case {
        const char* href;
        const char* shows;  // a text of the page shown after the click
    } cases[] = {
        {"http://example.org/", "Learning a sentence"},
        {"mailto:someone@example.org", "Learning a sentence"},
        {"#top", "Learning a sentence"},
        {"Missing.htm", "Learning a sentence"},
        {"About.htm", "Version"},
    };
    for (const Case& c : cases) {
        page->OnLinkClicked(wxHtmlLinkInfo(c.href));
        pump(30);
        EXPECT_NE(page->ToText().Find(c.shows), wxNOT_FOUND) << c.href;
    }
    EXPECT_EQ(showShippedHelp(win), help);
}

}  // namespace
