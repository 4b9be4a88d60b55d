/*
 * Builds the splash frame: a white panel with an 18-point font taking all spare height above a
 * white status label, the frame centred.
 */
#include "ui/gform_welcome.h"

#include <wx/sizer.h>

Gform_welcome::Gform_welcome(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(310, 250), wxTAB_TRAVERSAL) {
    SetBackgroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_panel = new wxPanel(this, wxID_ANY);
    m_panel->SetBackgroundColour(*wxWHITE);
    m_panel->SetFont(wxFont(18, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Sans"));
    sizer->Add(m_panel, 1, wxEXPAND, 0);
    m_status = new wxStaticText(this, wxID_ANY, "MyLabel", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    m_status->SetBackgroundColour(*wxWHITE);
    // Wrap(-1) turns wrapping off, and wxST_NO_AUTORESIZE keeps the label's size from following
    // later texts.
    m_status->Wrap(-1);
    sizer->Add(m_status, 0, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    Layout();
    Centre(wxBOTH);
}
