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
    // A message box or the dictionary's window closed: the learning page
    // takes the keys back once it has gone.
    // (The event comes from the window's base destructor: only its parent
    // can be asked; the window's own controls go only with the window.)
    if (type == wxEVT_DESTROY) {
        const auto* gone = static_cast<const wxWindow*>(event.GetEventObject());
        if (gone && dlg && gone != dlg && gone->GetParent() == dlg && !dlg->IsBeingDeleted())
            dlg->CallAfter([dlg] { dlg->takeKeysBack(); });
        return wxEventFilter::Event_Skip;
    }
    if (type != wxEVT_KEY_DOWN && type != wxEVT_KEY_UP) return wxEventFilter::Event_Skip;
    // The dictionary's own Ctrl+C, Ctrl+C passes untouched.
    if (dictionary.passOwnKey()) return wxEventFilter::Event_Skip;
    if (!dlg || dlg->IsBeingDeleted()) return wxEventFilter::Event_Skip;
    if (type == wxEVT_KEY_UP) {
        dlg->keyReleased();
        keys.ctrlDown = false;
        return wxEventFilter::Event_Skip;
    }

    // Without a window manager the toolkit may know of no focus at all after
    // a window closed, while the keys still come to the window's controls.
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus) focus = dynamic_cast<wxWindow*>(event.GetEventObject());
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
