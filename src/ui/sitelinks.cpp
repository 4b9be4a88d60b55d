#include "ui/sitelinks.h"

#include <wx/bmpbuttn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/process.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include "site/sitetext.h"
#include "text/folders.h"
#include "text/message.h"
#include "text/translate.h"
#include "ui/resources.h"

namespace {

// xdg-open started for a page: it ends with 3 when no browser or opener was
// found and 4 when the opener failed, long after it was started.
class BrowserWatch : public wxProcess {
public:
    explicit BrowserWatch(std::function<void()> failed) : m_failed(std::move(failed)) {}
    void OnTerminate(int, int status) override {
        if ((status == 3 || status == 4) && m_failed) m_failed();
        delete this;
    }

private:
    std::function<void()> m_failed;
};

}  // namespace

BrowserLauncher defaultBrowser(std::function<void()> failedLater) {
    return [failedLater](const wxString& url) {
        // The toolkit's "Failed to open URL" box is not for the learner: the
        // caller has a better way when no browser takes the page.
        wxLogNull quiet;
        wxString path, xdgOpen;
        if (failedLater && wxGetEnv("PATH", &path) && wxFindFileInPath(&xdgOpen, path, "xdg-open")) {
            auto* watch = new BrowserWatch(failedLater);
            const wchar_t* argv[] = {xdgOpen.wc_str(), url.wc_str(), nullptr};
            if (wxExecute(argv, wxEXEC_ASYNC, watch) > 0) return true;
            delete watch;
        }
        return wxLaunchDefaultBrowser(url);
    };
}

std::string pageInLanguage(const std::string& relativePath) {
    wxTranslations* translations = wxTranslations::Get();
    if (!translations) return relativePath;
    // "ru" or "ru_RU": the page is named by the language alone.
    const std::string lang =
        translations->GetBestTranslation(kCatalogDomain, wxLANGUAGE_ENGLISH_US).BeforeFirst('_').utf8_string();
    const size_t dot = relativePath.rfind('.');
    if (lang.empty() || lang == "en" || dot == std::string::npos) return relativePath;
    const std::string page = relativePath.substr(0, dot) + "." + lang + relativePath.substr(dot);
    return wxFileName::FileExists(wxString::FromUTF8(shippedFile(page))) ? page : relativePath;
}

namespace {

// A page beside the program, in the interface's language when it has one, as
// a file:// URL; empty when it is not there.
wxString localPageUrl(const char* relativePath) {
    wxFileName page(wxString::FromUTF8(shippedFile(pageInLanguage(relativePath))), wxPATH_UNIX);
    page.MakeAbsolute();
    return page.FileExists() ? wxFileName::FileNameToURL(page) : wxString();
}

}  // namespace

wxString sitePageUrl(const wxString& siteHost) {
    if (const auto site = parseSiteHost(siteHost)) {
        wxString url = "http://" + site->host;
        if (site->port != 0) url << ":" << site->port;
        return url + kSitePagePath;
    }
    const wxString help = localPageUrl(kHelpPage);
    return help.empty() ? localPageUrl(kAboutPage) : help;
}

bool GoToTheSite(const wxString& siteHost, const BrowserLauncher& browser) {
    const wxString url = sitePageUrl(siteHost);
    if (url.empty()) {
        showMessage(wxString::Format(_("The help page \"%s\" is missing from Lexorin's folder."), kHelpPage).utf8_string(),
                    _("Help").utf8_string(), MsgKind::Warning);
        return false;
    }
    return browser && browser(url);
}

bool siteHasNewerVersion(const wxString& siteVersion, const wxString& ownVersion) {
    // "null" is what the client makes of a failed or empty answer: a failure is no news.
    if (siteVersion.empty() || siteVersion == "null") return false;
    return isSiteVersionNewer(siteVersion, ownVersion);
}

HelpButtonLook helpButtonLook(const wxString& siteVersion, const wxString& ownVersion) {
    if (siteHasNewerVersion(siteVersion, ownVersion))
        return {"Bmps/Record2.png", _("There is new version of 'Lexorin'.\nClick to go to the site.")};
    return {"Bmps/faq01.png", _("Get online help")};
}

void showNewVersionNotice(wxBitmapButton& btnGoToSite, const wxString& siteVersion, const wxString& ownVersion) {
    const HelpButtonLook look = helpButtonLook(siteVersion, ownVersion);
    btnGoToSite.SetBitmapLabel(lxBitmap(look.picture));
    btnGoToSite.SetToolTip(look.toolTip);
}
