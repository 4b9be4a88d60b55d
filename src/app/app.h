#pragma once
#include <wx/app.h>

#include "app/settings.h"

class MainApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
    // Sees every event: works the learning page's keys (filterLearnPageKeys).
    int FilterEvent(wxEvent& event) override;
};

// The learning page's keys, for every key event of the application: Shift
// drags on the board, Ctrl sends the tile to the end of the answer or moves
// on, the digits work the recording mode. Never consumes the event (-1).
int filterLearnPageKeys(wxEvent& event);

extern int iInstallModuleResult;   // result of the -additems import
extern WindowPlacement gPlacement;  // window placements read at start, written at the end

wxDECLARE_APP(MainApp);
