#pragma once
// The comments window: a small frame floating beside the main window with the
// translation or comment of the sentence on screen (items2.strtrn), which the
// learner can edit and save. It also holds an HTML view with a link to the
// site and a button asking the site about the sentence; both are hidden.
//
// It starts hidden; the main window's "Show/Hide comment" button toggles it,
// and every sentence put on screen is handed to setInfo.
#include <functional>
#include <memory>
#include <string>

#include <wx/frame.h>

#include "site/NetDBEngine.h"
#include "site/sitedesk.h"
#include "ui/sitelinks.h"

class DbDeals;
class wxBitmapButton;
class wxHtmlLinkEvent;
class wxHtmlWindow;
class wxTextCtrl;

// What the window needs from the rest of the program.
struct CommentsContext {
    DbDeals& db;                      // the GUI thread's connection
    std::function<int()> topItem;     // id of the sentence on screen, read when saving or checking
    std::function<SiteConfig()> site; // the site as the settings name it, read when it is needed
    BrowserLauncher browser = defaultBrowser();
};

class CommentsFrame : public wxFrame {
public:
    static const long ID_TEXTCTRL1;
    static const long ID_HTMLWINDOW1;
    static const long ID_BITMAPBUTTON2;
    static const long ID_BITMAPBUTTON1;

    CommentsFrame(wxWindow* parent, CommentsContext context, wxWindowID id = wxID_ANY,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // A new sentence: its strtrn, dtedit and isound as the row gives them
    // (UTF-8). The int is not used (callers pass 0).
    void setInfo(int, const std::string& comment, const std::string& editTime, const std::string& moduleId);
    // The main window's button: shown when hidden, hidden when shown.
    void toggleShown();

    void btnSaveInfoClick(wxCommandEvent& event);
    void btnTrnslCheck(wxCommandEvent& event);
    void onLinkClicked(wxHtmlLinkEvent& event);

    wxTextCtrl* textView() const { return m_text; }
    wxHtmlWindow* htmlView() const { return m_html; }
    wxBitmapButton* checkButton() const { return m_check; }
    wxBitmapButton* saveButton() const { return m_save; }
    // The HTML view's page as last set.
    const wxString& htmlPage() const { return m_page; }
    const std::string& editTime() const { return m_editTime; }
    const std::string& moduleId() const { return m_moduleId; }
    // A check asked of the site and not yet answered.
    bool checking();

private:
    void onClose(wxCloseEvent& event);
    SiteConfig siteConfig() const;  // no site when the context names none
    void showItemCheck(const SiteReport& report);

    CommentsContext m_context;
    wxTextCtrl* m_text = nullptr;
    wxHtmlWindow* m_html = nullptr;
    wxBitmapButton* m_check = nullptr;
    wxBitmapButton* m_save = nullptr;
    wxString m_page;
    std::string m_editTime;
    std::string m_moduleId;
    std::unique_ptr<SiteDesk> m_site;  // made at the first check
    unsigned long m_checkTicket = 0;   // the check whose answer is awaited
    unsigned long m_shownInfo = 0;     // counts setInfo calls
    unsigned long m_checkShown = 0;    // m_shownInfo when the check was asked
};

// The HTML view's page for a comment: the comment as text (markup in it is
// escaped, not obeyed), then the link to the site.
wxString commentPage(const wxString& comment, const wxString& siteHost);
