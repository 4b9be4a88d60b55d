/*
 * Runs the start-up from a one-shot timer that fires 200 ms after construction, so the splash can
 * appear before the work begins. The callback gets this window and reports each stage through
 * ShowStatus. ShowStatus repaints and yields so the text shows while start-up holds the thread.
 * Painting centres the splash picture and draws the version below and right of centre.
 */
#include "ui/implm_welcome.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/log.h>

#include "text/folders.h"
#include "text/settings.h"

Implm_welcome::Implm_welcome(wxWindow* parent, StartUp startUp)
    : Gform_welcome(parent), m_timer(this, 5999), m_startUp(std::move(startUp)) {
    Bind(wxEVT_TIMER, &Implm_welcome::onTimer, this, 5999);
    m_panel->Bind(wxEVT_PAINT, &Implm_welcome::onWelcomPaint, this);
    m_timer.StartOnce(200);
}

void Implm_welcome::ShowStatus(const wxString& text) {
    m_status->SetLabel(text);
    Update();
    wxYield();
}

void Implm_welcome::onTimer(wxTimerEvent&) {
    if (m_startUp) m_startUp(*this);
}

void Implm_welcome::onWelcomPaint(wxPaintEvent&) {
    wxPaintDC dc(m_panel);
    const wxSize client = m_panel->GetClientSize();
    wxImage image;
    {
        wxLogNull quiet;  // a missing picture is not worth a box; the version still shows
        image.LoadFile(wxString::FromUTF8(shippedFile("Bmps/splash.png")), wxBITMAP_TYPE_PNG);
    }
    if (image.IsOk()) {
        // When the picture is larger than the panel the offsets go negative, so it stays centred
        // and its edges are cut.
        dc.DrawBitmap(wxBitmap(image), (client.x - image.GetWidth()) / 2, (client.y - image.GetHeight()) / 2, true);
    }
    dc.SetFont(m_panel->GetFont());
    dc.DrawText(sVersion, client.x / 2 + 10, client.y / 2 + 50);
}
