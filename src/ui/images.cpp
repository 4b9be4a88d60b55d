/*
 * Builds a frame filled by one panel, held by a vertical sizer with a 5-pixel border, and centres
 * the frame. The panel's paint and size events go to two virtual handlers that only skip the
 * event; the destructor disconnects the same pair.
 */
#include "ui/images.h"

#include <wx/sizer.h>

MyFrame3::MyFrame3(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                   long style)
    : wxFrame(parent, id, title, pos, size, style, "frame") {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    sizer->Add(m_panel, 1, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    Layout();
    Centre(wxBOTH);
    // The handlers are virtual, so a derived window's overrides receive these events even though
    // the sink is this base frame.
    m_panel->Connect(wxEVT_PAINT, wxPaintEventHandler(MyFrame3::OmImagesPaint), nullptr, this);
    m_panel->Connect(wxEVT_SIZE, wxSizeEventHandler(MyFrame3::OnImagesRSize), nullptr, this);
}

MyFrame3::~MyFrame3() {
    m_panel->Disconnect(wxEVT_PAINT, wxPaintEventHandler(MyFrame3::OmImagesPaint), nullptr, this);
    m_panel->Disconnect(wxEVT_SIZE, wxSizeEventHandler(MyFrame3::OnImagesRSize), nullptr, this);
}
