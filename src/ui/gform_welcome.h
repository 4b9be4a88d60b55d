#pragma once
// Layout of the splash window: a white picture panel and a status line.
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>

class Gform_welcome : public wxFrame {
public:
    explicit Gform_welcome(wxWindow* parent);

protected:
    wxPanel* m_panel;
    wxStaticText* m_status;
};
