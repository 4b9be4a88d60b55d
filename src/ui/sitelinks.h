#pragma once
// The ways out to the product web site: the page that the online-help button,
// the About page's links and the comments window's link open, and the notice
// on the help button when the site knows a newer version.
//
// With no site (SiteHost empty or unusable) the same places open the help
// page shipped beside the program, so the help button always helps.
#include <functional>
#include <string>

#include <wx/string.h>

class wxBitmapButton;

// Opens a URL in the learner's web browser; true when the browser took it.
using BrowserLauncher = std::function<bool(const wxString& url)>;
// The desktop's default browser, started directly, never through a shell,
// and quietly: false when none could be started. With failedLater, the
// desktop's xdg-open starts it and is watched, because it says only by its
// exit status, after the launch looked fine, that it found no browser; then
// failedLater is called on the GUI thread. Without one (or without xdg-open)
// the toolkit's wxLaunchDefaultBrowser.
BrowserLauncher defaultBrowser(std::function<void()> failedLater = {});

// The site's page, on the host of SiteHost.
inline constexpr const char* kSitePagePath = "/v_10_00_00_57.php";
// The learner's help page beside the program (relative to the program's
// folder, the working directory); the About page stands in when it is missing.
inline constexpr const char* kHelpPage = "Data/Help.htm";
inline constexpr const char* kAboutPage = "Data/About.htm";

// A shipped page in the interface's language: "Data/Help.htm" becomes
// "Data/Help.ru.htm" when the Russian texts are in use and that page is
// beside the program; otherwise the page itself. Relative to the program's
// folder, as shippedFile takes it.
std::string pageInLanguage(const std::string& relativePath);

// "http://" + host + kSitePagePath; with no usable site the help page as a
// file:// URL; empty when there is no site and no page beside the program.
wxString sitePageUrl(const wxString& siteHost);

// Opens sitePageUrl(siteHost) in the browser. With nothing to open the learner
// is told so. False when nothing was handed to the browser.
bool GoToTheSite(const wxString& siteHost, const BrowserLauncher& browser = defaultBrowser());

// True when the site reported a version and it is newer than ours (plain
// string order, see isSiteVersionNewer). "null" (the version query failed or
// its answer had no version) and an empty text (the site was not asked) are
// no news.
bool siteHasNewerVersion(const wxString& siteVersion, const wxString& ownVersion);

// What the online-help button shows.
struct HelpButtonLook {
    wxString picture;  // PNG path relative to the program's folder
    wxString toolTip;
};
HelpButtonLook helpButtonLook(const wxString& siteVersion, const wxString& ownVersion);
// Gives the button its look for the site's version; the main window calls it
// once, at the end of its construction.
void showNewVersionNotice(wxBitmapButton& btnGoToSite, const wxString& siteVersion, const wxString& ownVersion);
