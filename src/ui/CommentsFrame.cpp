/*
 * A floating frame shows a sentence's comment as editable text and as an HTML page with a link to
 * the site. setInfo loads a comment and counts each load in m_shownInfo. The save button stores
 * the edited text in its stored form. The check button appends the edit time, module file and
 * position, then asks the site about the item; the answer comes back through CallAfter. Closing
 * only hides the frame.
 */
#include "ui/CommentsFrame.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/html/htmlwin.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <charconv>
#include <optional>

#include "db/modules.h"
#include "db/sentencetexts.h"
#include "site/sitetext.h"
#include "text/codepage.h"
#include "text/datetime.h"
#include "text/storedtext.h"
#include "ui/resources.h"

// Ids made at static initialisation, each unique in the process, tie the buttons and the HTML view
// to their handlers.
const long CommentsFrame::ID_TEXTCTRL1 = wxNewId();
const long CommentsFrame::ID_HTMLWINDOW1 = wxNewId();
const long CommentsFrame::ID_BITMAPBUTTON2 = wxNewId();
const long CommentsFrame::ID_BITMAPBUTTON1 = wxNewId();

namespace {

// Replaces the five HTML special characters with entities, so a comment shows as text and cannot
// open a tag or end the href's single-quoted value.
wxString escapeHtml(const wxString& text) {
    wxString out;
    out.reserve(text.length());
    for (const wxUniChar c : text) {
        switch (c.GetValue()) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// The desktop theme's picture when it has one, else our own.
wxBitmap buttonArt(const wxArtID& art, const char* fallback) {
    const wxBitmap bitmap = wxArtProvider::GetBitmap(art, wxART_BUTTON);
    return bitmap.IsOk() ? bitmap : lxBitmap(fallback);
}

// The stored module id (isound as text) as the number it names; none when
// it is not one ("null").
std::optional<long long> moduleKey(const std::string& moduleId) {
    long long id = 0;
    const char* end = moduleId.data() + moduleId.size();
    // Leading spaces, a plus sign, trailing text such as "12x", an empty string or a value out of
    // range all give none.
    const auto [stop, error] = std::from_chars(moduleId.data(), end, id);
    if (error != std::errc() || stop != end) return std::nullopt;
    return id;
}

}  // namespace

// Both the comment and the host are escaped; the host becomes the http link that onLinkClicked
// answers.
wxString commentPage(const wxString& comment, const wxString& siteHost) {
    // The closing tags come html first; the HTML view does not mind.
    return "<html><body>" + escapeHtml(comment) + "<br><a href='http://" + escapeHtml(siteHost) + "'>LX</a>" +
           "</html></body>";
}

CommentsFrame::CommentsFrame(wxWindow* parent, CommentsContext context, wxWindowID id, const wxPoint& pos,
                             const wxSize& size)
    : wxFrame(parent, id, _("Comments"), pos, size,
              wxCAPTION | wxRESIZE_BORDER | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR, "CommentsFrame"),
      m_context(std::move(context)) {
    // Three columns: the text, the hidden HTML view and the buttons. The first two share extra
    // width, and the one row takes extra height.
    auto* grid = new wxFlexGridSizer(0, 3, 0, 0);
    grid->AddGrowableCol(0);
    grid->AddGrowableCol(1);
    grid->AddGrowableRow(0);

    m_text = new wxTextCtrl(this, ID_TEXTCTRL1, wxEmptyString, wxDefaultPosition, wxSize(140, 75), wxTE_MULTILINE,
                            wxDefaultValidator, "ID_TEXTCTRL1");
    m_text->SetFont(lxFont(12, wxFONTFAMILY_SWISS, "Arial"));
    grid->Add(m_text, 1, wxALL | wxEXPAND, 1);

    m_html = new wxHtmlWindow(this, ID_HTMLWINDOW1, wxDefaultPosition, wxSize(117, 75), wxHW_SCROLLBAR_AUTO,
                              "ID_HTMLWINDOW1");
    // The HTML view starts hidden, but setInfo still fills its page.
    m_html->Hide();
    grid->Add(m_html, 1, wxALL | wxEXPAND, 1);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    m_check = new wxBitmapButton(this, ID_BITMAPBUTTON2, buttonArt(wxART_FILE_OPEN, "Bmps/Ims.png"),
                                 wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW, wxDefaultValidator,
                                 "ID_BITMAPBUTTON2");
    m_check->Hide();
    // In a vertical box only the horizontal centring applies.
    buttons->Add(m_check, 0, wxRIGHT | wxTOP | wxBOTTOM | wxALIGN_CENTER_HORIZONTAL, 1);
    // The stretch spacer pushes the save button to the bottom of its column.
    buttons->AddStretchSpacer(1);
    m_save = new wxBitmapButton(this, ID_BITMAPBUTTON1, buttonArt(wxART_FILE_SAVE, "Bmps/saveit.png"),
                                wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW, wxDefaultValidator,
                                "ID_BITMAPBUTTON1");
    buttons->Add(m_save, 0, wxRIGHT | wxTOP | wxBOTTOM, 1);
    grid->Add(buttons, 0, wxEXPAND, 0);

    SetSizer(grid);
    // Fit sizes the frame to the controls' starting sizes, and SetSizeHints makes that its
    // minimum.
    grid->Fit(this);
    grid->SetSizeHints(this);

    Bind(wxEVT_BUTTON, &CommentsFrame::btnTrnslCheck, this, ID_BITMAPBUTTON2);
    Bind(wxEVT_BUTTON, &CommentsFrame::btnSaveInfoClick, this, ID_BITMAPBUTTON1);
    Bind(wxEVT_HTML_LINK_CLICKED, &CommentsFrame::onLinkClicked, this, ID_HTMLWINDOW1);
    Bind(wxEVT_CLOSE_WINDOW, &CommentsFrame::onClose, this);
}

void CommentsFrame::setInfo(int, const std::string& comment, const std::string& editTime,
                            const std::string& moduleId) {
    const wxString text = fromUtf8Lenient(comment);
    m_page = commentPage(text, siteConfig().host);
    m_html->SetPage(m_page);
    m_text->Clear();
    m_text->AppendText(text);
    // Appending scrolls to the end; a long translation is read from its start.
    m_text->SetInsertionPoint(0);
    m_text->ShowPosition(0);
    m_editTime = editTime;
    m_moduleId = moduleId;
    // btnTrnslCheck records this count, so a late site answer about an earlier sentence is not
    // appended.
    ++m_shownInfo;
}

void CommentsFrame::toggleShown() {
    if (IsShown()) {
        Hide();
    } else {
        Show();
        Raise();
    }
}

void CommentsFrame::btnSaveInfoClick(wxCommandEvent&) {
    std::string text = m_text->GetValue().utf8_string();
    cutUtf8(text, kStoredTextMax);
    // Without convertControls, tabs and line breaks are kept, so a comment of several lines stays
    // that way.
    const std::string stored = AdjustString(text, false);
    saveSentenceComment(m_context.db, m_context.topItem(), stored, nowDateTimeText());
}

void CommentsFrame::btnTrnslCheck(wxCommandEvent&) {
    const std::optional<long long> module = moduleKey(m_moduleId);
    ModuleRow row;
    // A module id that is no number, or a module that cannot be read, leaves the file name empty.
    const std::string fileName = module && readModule(m_context.db, *module, row) ? row.sfname : std::string();
    const int position = sentencesBefore(m_context.db, module, m_context.topItem());
    const wxString name = fromUtf8Lenient(fileName);
    m_text->AppendText(wxString::Format("\n%s\n%s\n%i\n", fromUtf8Lenient(m_editTime), name, position));

    // Drops the last four characters, the dot and a three-letter ending, so "lesson.mp3" becomes
    // "lesson"; names shorter than four characters stay whole.
    const wxString fsound = name.length() < 4 ? name : name.Left(name.length() - 4);
    // The answer is appended when it comes; the button waits for it.
    if (!m_site) {
        // The SiteDesk is made on the first check and kept. Its callback only queues showItemCheck
        // through CallAfter, so the answer touches the controls from the event loop.
        m_site = std::make_unique<SiteDesk>([this](SiteReport report) {
            CallAfter([this, report] { showItemCheck(report); });
        });
    }
    SiteCommand command;
    command.kind = SiteCommand::Kind::ItemCheck;
    command.site = siteConfig();
    command.moduleName = fsound;
    command.position = position;
    // Reports carrying any other ticket, such as one from an earlier check, are ignored by
    // showItemCheck.
    m_checkTicket = m_site->send(command);
    m_checkShown = m_shownInfo;
    m_check->Disable();
}

void CommentsFrame::showItemCheck(const SiteReport& report) {
    // A queued answer may reach a frame that is being destroyed; it is dropped there.
    if (IsBeingDeleted() || report.ticket != m_checkTicket) return;
    // The button is enabled again even when the answer is then dropped, so it never stays disabled
    // after its own answer.
    m_check->Enable();
    // Another sentence came meanwhile: the answer is not about the text shown.
    if (m_checkShown != m_shownInfo) return;
    m_text->AppendText(report.item.path + "\n");
    m_text->AppendText(report.item.failed ? _("Unable to connect!") : report.item.body);
}

// False before the first check has made a SiteDesk.
bool CommentsFrame::checking() { return m_site && m_site->busy() > 0; }

void CommentsFrame::onLinkClicked(wxHtmlLinkEvent&) {
    GoToTheSite(siteConfig().host, m_context.browser);
}

// The site settings are read afresh at each use through the context's callback; with no callback
// an empty SiteConfig is used.
SiteConfig CommentsFrame::siteConfig() const { return m_context.site ? m_context.site() : SiteConfig{}; }

void CommentsFrame::onClose(wxCloseEvent& event) {
    // The frame has no close box, but a window manager may still close it
    // (Alt+F4): hide it, since the main window keeps using it.
    if (event.CanVeto()) {
        // Vetoing keeps the frame alive for the main window; a close that cannot be vetoed goes on
        // through Skip, and the frame is destroyed.
        event.Veto();
        Hide();
    } else {
        event.Skip();
    }
}
