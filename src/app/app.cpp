#include "app/app.h"

bool MainApp::OnInit() { return false; }
int MainApp::OnExit() { return 0; }
