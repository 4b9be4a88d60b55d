// The application's key filter: the keys of the learning page work wherever
// the focus is inside the main window, and every key event still goes on to
// its own handlers.
#include <wx/event.h>
#include <wx/toplevel.h>

#include "app/app.h"
#include "ui/main.h"

int MainApp::FilterEvent(wxEvent& event) { return filterLearnPageKeys(dictionary, learnKeys, mainDialog, event); }

int filterLearnPageKeys(Dictionary& dictionary, LearnPageKeys& keys, MainDialog* dlg, wxEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type != wxEVT_KEY_DOWN && type != wxEVT_KEY_UP) return wxEventFilter::Event_Skip;
    // The dictionary's own Ctrl+C, Ctrl+C passes untouched.
    if (dictionary.passOwnKey()) return wxEventFilter::Event_Skip;
    if (!dlg || dlg->IsBeingDeleted()) return wxEventFilter::Event_Skip;
    if (type == wxEVT_KEY_UP) {
        dlg->keyReleased();
        keys.ctrlDown = false;
        return wxEventFilter::Event_Skip;
    }

    wxWindow* focus = wxWindow::FindFocus();
    if (!focus || wxGetTopLevelParent(focus) != dlg || !dlg->learnPageShown()) return wxEventFilter::Event_Skip;

    const auto& key = static_cast<const wxKeyEvent&>(event);
    const int code = key.GetKeyCode();
    const int modifiers = key.GetModifiers();
    dlg->setShiftHeld(modifiers == wxMOD_SHIFT || code == WXK_SHIFT);
    const bool ctrl = modifiers == wxMOD_CONTROL || code == WXK_CONTROL;
    // A fresh press of Ctrl; its auto-repeat does nothing.
    if (ctrl && !keys.ctrlDown) dlg->ctrlGesture();
    else dlg->recordingKey(code);
    keys.ctrlDown = ctrl;
    return wxEventFilter::Event_Skip;
}
