#pragma once
// The small progress window shared by every long operation.
#include <string>

#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/longlong.h>
#include <wx/stattext.h>

class FrameProgress : public wxFrame {
public:
    FrameProgress(wxWindow* parent, long style, int id);

    // Label text and gauge at percent (0..100).
    void ShowInfo(const char* text, float percent);
    // "<label> <percent>", at most one repaint per 500 ms. The window repaints
    // itself and nothing else: no click or key of the learner is handled
    // meanwhile (the caller may have a transaction open).
    void ShowProgress(const std::string& label, int done, int total);
    void HideProgress();

    wxString labelText() const { return m_label->GetLabel(); }
    int gaugeValue() const { return m_gauge->GetValue(); }

private:
    void repaintOnly();
    wxStaticText* m_label;
    wxGauge* m_gauge;
    wxLongLong m_lastShown = 0;
    bool m_shown = false;  // between ShowProgress and HideProgress
};
