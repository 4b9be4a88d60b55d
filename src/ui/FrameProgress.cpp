#include "ui/FrameProgress.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/time.h>

#include "text/numbers.h"

FrameProgress::FrameProgress(wxWindow* parent, long style, int id)
    : wxFrame(parent, id, _("Progress"), wxDefaultPosition, wxDefaultSize, style) {
    SetClientSize(500, 95);
    const wxSize size = GetSize();
    SetMinSize(size);
    SetMaxSize(size);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_label = new wxStaticText(this, wxID_ANY, _("Label"));
    m_label->SetFont(wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Tahoma"));
    sizer->Add(m_label, 1, wxEXPAND | wxALL, 5);
    m_gauge = new wxGauge(this, wxID_ANY, 1000, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH);
    sizer->Add(m_gauge, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    sizer->AddStretchSpacer(1);
    SetSizer(sizer);
    Layout();
    CentreOnParent();
}

void FrameProgress::ShowInfo(const char* text, float percent) {
    m_label->SetLabel(wxString::FromUTF8(text));
    int value = static_cast<int>(percent * 10);
    m_gauge->SetValue(value < 0 ? 0 : value > 1000 ? 1000 : value);
}

void FrameProgress::ShowProgress(const std::string& label, int done, int total) {
    const wxLongLong now = wxGetUTCTimeMillis();
    if (now - m_lastShown < 500) return;
    m_lastShown = now;
    const float percent = total != 0 ? static_cast<float>(done) * 100.0f / static_cast<float>(total) : 0.0f;
    ShowInfo(cFormat("%s %.2f", label.c_str(), percent).c_str(), percent);
    if (!m_shown) {
        // A click held back while the window was last shown comes back with the
        // window's own map event after it was hidden, and the toolkit then takes
        // the hidden window for a shown one: hide it once more, then show it.
        Show(false);
        Show(true);
        m_shown = true;
    }
    Refresh();
    Update();
    repaintOnly();
}

void FrameProgress::HideProgress() {
    Hide();
    m_shown = false;
    repaintOnly();
}

void FrameProgress::repaintOnly() {
    // Long work often runs inside a database transaction: the learner's
    // clicks, keys and timers must wait until it is over, so only the
    // toolkit's own drawing (paint, size, show) is let through here.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI);
}
