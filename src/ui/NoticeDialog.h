#pragma once
// A notice for the learner that waits for nobody: a small window with the
// text and an OK button, shown beside the main window while the learner goes
// on. It goes away with OK, with its close box, or with its parent.
#include <wx/dialog.h>

class NoticeDialog : public wxDialog {
public:
    // Shows itself; the toolkit owns it (it destroys itself when closed).
    NoticeDialog(wxWindow* parent, const wxString& text, const wxString& caption);
};
