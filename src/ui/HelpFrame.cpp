#include "ui/HelpFrame.h"

#include <wx/display.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include <algorithm>

#include "text/folders.h"
#include "text/translate.h"
#include "ui/sitelinks.h"

namespace {

constexpr const char* kHelpFrameName = "HelpFrame";

wxFileName shippedPage(const char* relativePath) {
    wxFileName page(wxString::FromUTF8(shippedFile(pageInLanguage(relativePath))), wxPATH_UNIX);
    page.MakeAbsolute();
    return page;
}

// The HTML view knows no style sheets and would print their rules as text.
wxString withoutStyleSheets(const wxString& html) {
    wxString out;
    const wxString lower = html.Lower();
    size_t at = 0;
    for (;;) {
        const size_t open = lower.find("<style", at);
        if (open == wxString::npos) break;
        const size_t close = lower.find("</style>", open);
        out += html.substr(at, open - at);
        if (close == wxString::npos) return out;
        at = close + 8;
    }
    return out + html.substr(at);
}

// A shipped page: the page's own anchors and the pages beside it open here;
// a link out of the program has no browser to go to and stays where it is.
class HelpPageView : public wxHtmlWindow {
public:
    explicit HelpPageView(wxWindow* parent)
        : wxHtmlWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO, "HelpPage") {
        // The reader's usual text size rather than the toolkit's small default.
        SetStandardFonts(12);
    }

    bool showFile(const wxFileName& file) {
        wxString text;
        {
            wxLogNull quiet;
            wxFFile in(file.GetFullPath(), "rb");
            if (!in.IsOpened() || !in.ReadAll(&text, wxConvUTF8)) return false;
        }
        m_file = file;
        SetPage(withoutStyleSheets(text));
        return true;
    }
    const wxFileName& file() const { return m_file; }

    void OnLinkClicked(const wxHtmlLinkInfo& link) override {
        const wxString href = link.GetHref();
        if (href.StartsWith("#")) {
            ScrollToAnchor(href.Mid(1));
            return;
        }
        if (href.Contains(":")) return;
        wxFileName target(href.BeforeFirst('#'), wxPATH_UNIX);
        target.MakeAbsolute(m_file.GetPath());
        if (target.FileExists()) showFile(target);
    }

private:
    wxFileName m_file;
};

}  // namespace

wxFrame* showShippedHelp(wxWindow* parent) {
    if (wxWindow* open = wxWindow::FindWindowByName(kHelpFrameName, parent)) {
        auto* frame = static_cast<wxFrame*>(open);
        frame->Show();
        frame->Raise();
        return frame;
    }
    wxFileName page = shippedPage(kHelpPage);
    if (!page.FileExists()) page = shippedPage(kAboutPage);
    if (!page.FileExists()) return nullptr;

    // A good reading width, within the screen the program is on.
    wxSize size(760, 640);
    const int display = parent ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
    const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    size.x = std::min(size.x, screen.width);
    size.y = std::min(size.y, screen.height);

    auto* frame = new wxFrame(parent, wxID_ANY, _("Lexorin help"), wxDefaultPosition, size,
                              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT, kHelpFrameName);
    auto* view = new HelpPageView(frame);
    // The window is named after the page shown.
    view->SetRelatedFrame(frame, "%s");
    if (!view->showFile(page)) view->SetPage("<html><body><p>" + _("The help page could not be read.") + "</p></body></html>");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    frame->SetSizer(sizer);
    // Escape closes it, as a reader expects of a help window.
    frame->Bind(wxEVT_CHAR_HOOK, [frame](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE) frame->Close();
        else e.Skip();
    });
    frame->CentreOnParent();
    frame->Show();
    return frame;
}
