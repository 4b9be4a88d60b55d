#pragma once
#include <wx/app.h>

#include "app/settings.h"

class MainApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
};

extern int iInstallModuleResult;   // result of the -additems import
extern WindowPlacement gPlacement;  // window placements read at start, written at the end

wxDECLARE_APP(MainApp);
