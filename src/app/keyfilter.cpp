// The application's key filter: the keys of the learning page work wherever
// the focus is inside the main window, and every key event still goes on to
// its own handlers.
#include <wx/event.h>
#include <wx/toplevel.h>

#include "app/app.h"
#include "schedule/schedule.h"
#include "ui/main.h"

int MainApp::FilterEvent(wxEvent& event) { return filterLearnPageKeys(dictionary, mainDialog, event); }

namespace {

bool shown(const wxWindow* w) { return w && w->IsShown(); }

// Ctrl among the typing fields: field 2 -> 1 -> 0, from anywhere else to the
// last one shown.
void moveTypingFocus(wxTextCtrl* const* InpWrdEDs) {
    const wxWindow* focus = wxWindow::FindFocus();
    if (focus == InpWrdEDs[2]) {
        if (shown(InpWrdEDs[1])) InpWrdEDs[1]->SetFocus();
    } else if (focus == InpWrdEDs[1]) {
        InpWrdEDs[0]->SetFocus();
    } else if (shown(InpWrdEDs[2])) {
        InpWrdEDs[2]->SetFocus();
    } else if (shown(InpWrdEDs[1])) {
        InpWrdEDs[1]->SetFocus();
    }
}

}  // namespace

int filterLearnPageKeys(Dictionary& dictionary, MainDialog* dlg, wxEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type != wxEVT_KEY_DOWN && type != wxEVT_KEY_UP) return wxEventFilter::Event_Skip;
    // The dictionary's own Ctrl+C, Ctrl+C passes untouched.
    if (dictionary.passOwnKey()) return wxEventFilter::Event_Skip;
    if (!dlg || dlg->IsBeingDeleted()) return wxEventFilter::Event_Skip;
    bool& bKey_MOD_SHIFT = dlg->bKey_MOD_SHIFT;
    bool& bKey_MOD_CNTRL = dlg->bKey_MOD_CNTRL;
    if (type == wxEVT_KEY_UP) {
        // Releasing any key drops a tile dragged with Shift.
        if (bKey_MOD_SHIFT) dlg->TreatMouseEvents(dlg->iM_X, dlg->iM_Y, false, false);
        bKey_MOD_SHIFT = false;
        bKey_MOD_CNTRL = false;
        return wxEventFilter::Event_Skip;
    }

    wxWindow* focus = wxWindow::FindFocus();
    if (!focus || wxGetTopLevelParent(focus) != dlg || dlg->nbPages->GetSelection() != kPageLearn)
        return wxEventFilter::Event_Skip;

    const auto& key = static_cast<const wxKeyEvent&>(event);
    const int code = key.GetKeyCode();
    const int modifiers = key.GetModifiers();
    bKey_MOD_SHIFT = modifiers == wxMOD_SHIFT || code == WXK_SHIFT;
    const bool ctrl = modifiers == wxMOD_CONTROL || code == WXK_CONTROL;

    if (ctrl && !bKey_MOD_CNTRL) {
        // A fresh press; its auto-repeat does nothing.
        if (dlg->session.bDone) dlg->NextBtnClick();
        else if (shown(dlg->InpWrdEDs[0])) moveTypingFocus(dlg->InpWrdEDs);
        else dlg->RightButtonPress(true);
    } else if (dlg->session.bRecording) {
        wxCommandEvent click(wxEVT_BUTTON);
        switch (code) {
            case '1':
                if (dlg->session.bDone) dlg->NextBtnClick();
                break;
            case '2': dlg->BtnPlayRcrdClick(click); break;
            case '3': dlg->BtnRecordngClick(click); break;
            case '4': dlg->BtnDoPlaySnClick(click); break;
            default: break;
        }
    }
    bKey_MOD_CNTRL = ctrl;
    return wxEventFilter::Event_Skip;
}
