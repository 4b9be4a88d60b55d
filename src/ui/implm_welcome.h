#pragma once
// The splash window: shows the picture and the version, and runs the
// start-up stage by stage from a one-shot timer.
#include <functional>

#include <wx/timer.h>

#include "ui/gform_welcome.h"

class Implm_welcome : public Gform_welcome {
public:
    using StartUp = std::function<void(Implm_welcome&)>;
    Implm_welcome(wxWindow* parent, StartUp startUp);

    // Puts the stage's text in the status line and lets it show.
    void ShowStatus(const wxString& text);
    wxString statusText() const { return m_status->GetLabel(); }

private:
    void onTimer(wxTimerEvent& event);
    void onWelcomPaint(wxPaintEvent& event);

    wxTimer m_timer;
    StartUp m_startUp;
};
