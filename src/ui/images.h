#pragma once
// Layout of the pictures window: a floating tool frame holding one panel that
// the derived window draws on.
#include <wx/frame.h>
#include <wx/panel.h>

class MyFrame3 : public wxFrame {
public:
    MyFrame3(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(456, 420),
             long style = wxCAPTION | wxRESIZE_BORDER | wxTAB_TRAVERSAL | wxFRAME_FLOAT_ON_PARENT |
                          wxFRAME_TOOL_WINDOW);
    ~MyFrame3() override;

protected:
    wxPanel* m_panel;

    virtual void OmImagesPaint(wxPaintEvent& event) { event.Skip(); }
    virtual void OnImagesRSize(wxSizeEvent& event) { event.Skip(); }
};
