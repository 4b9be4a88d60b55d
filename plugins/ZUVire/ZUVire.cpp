// ZUVire, the sample dictionary plug-in: Lexorin hands it a word and it shows
// the word's English-Russian article in a small window near the pointer. It
// reads the dictd dictionaries Debian installs in /usr/share/dictd (the
// Mueller dictionary, package mueller7-dict, else FreeDict's, package
// dict-freedict-eng-rus); ZUVIRE_DICT_DIR names another folder. The
// dictionary is read on the first look-up and kept.
//
// The plug-in runs inside Lexorin's process and event loop, so it uses the
// same toolkit; the native handle it is given is the main window's widget.
#include <wx/app.h>
#include <wx/display.h>
#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "dictd.h"
#include "popuptext.h"

#define ZUVIRE_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* kDefaultFolder = "/usr/share/dictd";
constexpr int kWidth = 460;       // wide enough for the Mueller dictionary's 78-column lines
constexpr int kMaxHeight = 380;
constexpr int kMinHeight = 60;
constexpr int kFocusGraceMs = 250;

wxString fromUtf8(const std::string& s) {
    wxString w = wxString::FromUTF8(s.data(), s.size());
    return w.empty() && !s.empty() ? wxString::From8BitData(s.data(), s.size()) : w;
}

// The window: closed by Esc, by a click anywhere else in the program, when
// another program takes the focus from it, and by the next look-up.
class TranslationPopup : public wxFrame, public wxEventFilter {
public:
    TranslationPopup(wxWindow* parent, const wxString& word, const wxString& html, const wxPoint& at)
        : wxFrame(parent, wxID_ANY, "ZUVire: " + word, wxDefaultPosition, wxDefaultSize,
                  wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxBORDER_NONE | (parent ? wxFRAME_FLOAT_ON_PARENT : 0)) {
        // A one-pixel frame drawn by an outer panel: the window has no decorations.
        auto* outer = new wxPanel(this);
        outer->SetBackgroundColour(wxColour(0x9a, 0x9a, 0x9a));
        m_html = new wxHtmlWindow(outer, wxID_ANY, wxDefaultPosition, wxSize(kWidth, kMinHeight),
                                  wxHW_SCROLLBAR_AUTO | wxBORDER_NONE);
        m_html->SetBorders(8);
        m_html->SetStandardFonts(10);
        m_html->SetPage(html);
        // The page's own height (its borders included), so a short article
        // gets a small window and a long one scrolls.
        const wxHtmlContainerCell* page = m_html->GetInternalRepresentation();
        const int contentHeight = page ? page->GetHeight() : kMinHeight;
        const wxSize size(kWidth, std::clamp(contentHeight, kMinHeight, kMaxHeight));
        m_html->SetMinSize(size);
        auto* box = new wxBoxSizer(wxVERTICAL);
        box->Add(m_html, 1, wxEXPAND | wxALL, 1);
        outer->SetSizer(box);
        auto* top = new wxBoxSizer(wxVERTICAL);
        top->Add(outer, 1, wxEXPAND);
        SetSizerAndFit(top);
        Move(placed(at, GetSize()));

        Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
            if (e.GetKeyCode() == WXK_ESCAPE) closeSoon();
            else e.Skip();
        });
        // Losing the focus for a moment (a window closing nearby) is not
        // losing it to another program.
        Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
            if (e.GetActive()) {
                m_wasActive = true;
                m_focusLost.Stop();
            } else if (m_wasActive) {
                m_focusLost.StartOnce(kFocusGraceMs);
            }
            e.Skip();
        });
        m_focusLost.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (!IsActive()) closeSoon();
        });
        wxEvtHandler::AddFilter(this);
    }
    ~TranslationPopup() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override {
        const wxEventType t = event.GetEventType();
        if (t == wxEVT_LEFT_DOWN || t == wxEVT_RIGHT_DOWN || t == wxEVT_MIDDLE_DOWN || t == wxEVT_AUX1_DOWN ||
            t == wxEVT_AUX2_DOWN) {
            auto* w = dynamic_cast<wxWindow*>(event.GetEventObject());
            if (w && wxGetTopLevelParent(w) != this) closeSoon();
        }
        return Event_Skip;
    }

    void closeSoon() {
        if (!m_closing) {
            m_closing = true;
            CallAfter([this] { Destroy(); });
        }
    }

private:
    // At the point, but inside the screen; left of the pointer rather than
    // over it when there is no room on the right.
    static wxPoint placed(const wxPoint& at, const wxSize& size) {
        const int d = wxDisplay::GetFromPoint(at);
        const wxRect area = wxDisplay(d == wxNOT_FOUND ? 0 : unsigned(d)).GetClientArea();
        wxPoint p = at;
        if (p.x + size.x > area.GetRight()) p.x = at.x - 40 - size.x;  // the caller put the point 20 px right of the pointer
        p.x = std::max(area.x, std::min(p.x, area.GetRight() - size.x));
        p.y = std::max(area.y, std::min(p.y, area.GetBottom() - size.y));
        return p;
    }

    wxHtmlWindow* m_html;
    wxTimer m_focusLost;
    bool m_wasActive = false;
    bool m_closing = false;
};

// The entry points carry no context: the plug-in's state is this one object.
struct PluginState {
    std::string folder;  // where the dictionary below was read from
    std::unique_ptr<zuvire::Dictionary> dict;
    zuvire::DictionaryFiles files;
    std::string failure;  // why the dictionary could not be read
    wxWeakRef<TranslationPopup> popup;
};
PluginState& state() {
    static PluginState s;
    return s;
}

std::string dictionaryFolder() {
    const char* env = std::getenv("ZUVIRE_DICT_DIR");
    return env && *env ? env : kDefaultFolder;
}

// Read once per folder; a folder without a dictionary is looked at again next
// time (the learner may install one meanwhile).
void loadDictionary(PluginState& s) {
    const std::string folder = dictionaryFolder();
    if (s.dict && s.folder == folder) return;
    s.dict.reset();
    s.failure.clear();
    s.folder = folder;
    if (!zuvire::findDictionary(folder, s.files)) return;
    s.dict = zuvire::openDictionary(s.files, &s.failure);
}

wxWindow* windowOf(void* nativeHandle) {
    if (!nativeHandle) return nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (static_cast<void*>(w->GetHandle()) == nativeHandle) return w;
    return nullptr;
}

void closePopup() {
    PluginState& s = state();
    if (s.popup) s.popup->Destroy();
    s.popup = nullptr;
}

}  // namespace

namespace {

void showTranslation(void* nativeHandle, int x, int y, const std::string& w) {
    PluginState& s = state();
    closePopup();
    if (w.find_first_not_of(" \t") == std::string::npos) return;  // nothing picked: no window
    loadDictionary(s);
    std::string html;
    if (s.dict) {
        html = zuvire::articlesHtml(w, s.dict->lookUp(w), s.files.name);
    } else if (!s.failure.empty()) {
        html = zuvire::messageHtml("The dictionary could not be read", s.failure);
    } else {
        html = zuvire::messageHtml("No dictionary is installed",
                                   "No English\xE2\x80\x93Russian dictionary was found in " + s.folder +
                                       ". Install the Debian package mueller7-dict (or dict-freedict-eng-rus).");
    }
    auto* popup = new TranslationPopup(windowOf(nativeHandle), fromUtf8(w), fromUtf8(html), wxPoint(x, y));
    s.popup = popup;
    popup->Show();
    popup->Raise();  // takes the keyboard, for Esc
}

}  // namespace

// The callers are C: nothing may be thrown back at them.
ZUVIRE_API void _ShowTransl(void* nativeHandle, int x, int y, const char* word) {
    if (!wxTheApp || !word) return;
    try {
        showTranslation(nativeHandle, x, y, word);
    } catch (...) {
    }
}

ZUVIRE_API void _HideTransl() { closePopup(); }

ZUVIRE_API void _ExitTransl() {
    closePopup();
    state().dict.reset();
    state().folder.clear();
}
