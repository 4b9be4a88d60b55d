#include "ui/NoticeDialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/settings.h>
#include <wx/stattext.h>

NoticeDialog::NoticeDialog(wxWindow* parent, const wxString& text, const wxString& caption)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)), 0,
             wxALL, 12);
    auto* label = new wxStaticText(this, wxID_ANY, text);
    label->Wrap(FromDIP(520));
    row->Add(label, 1, wxTOP | wxBOTTOM | wxRIGHT | wxEXPAND, 12);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(row, 1, wxEXPAND);
    auto* ok = new wxButton(this, wxID_OK, _("OK"));
    all->Add(ok, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(all);
    // Modeless: OK and the close box end the window itself, not a modal loop.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
    // Beside the window it is about when the screen has room there, so that
    // nothing the learner works with is covered; else over its middle.
    if (parent) {
        const wxWindow* top = wxGetTopLevelParent(parent);
        const wxRect p = (top ? top : parent)->GetScreenRect();
        const int screenWidth = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
        if (p.GetRight() + 8 + GetSize().x <= screenWidth) Move(p.GetRight() + 8, p.y);
        else CentreOnParent();
    }
    Show();
}
