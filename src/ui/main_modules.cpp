// The module list's "Add module" button.
#include <wx/filedlg.h>
#include <wx/filename.h>

#include "db/dbdeals.h"
#include "db/modulezip.h"
#include "schedule/schedule.h"
#include "ui/main.h"

void MainDialog::onAddMdlAddEvent(wxCommandEvent&) {
    const wxString cwd = wxGetCwd();
    if (cwd.empty()) return;
    const wxString chosen = wxFileSelector("Choose a file to open", cwd + "/Data", wxEmptyString, "txt",
                                           "TXT files (*.txt)|*.txt|ZIP files (*.zip)|*.zip", wxFD_OPEN | wxFD_FILE_MUST_EXIST, this);
    if (chosen.empty()) return;
    addModuleFrom(std::string(chosen.utf8_str()));
}

int MainDialog::addModuleFrom(const std::string& path) {
    const int result = importModuleFile(db, path, settings.iMaxTimesPzzl);
    if (result != kAddOk) return result;
    grdMdlsList->AppendRows(1);
    grdMdlsList->ForceRefresh();
    session.iItemN = db.getInt("SELECT count(*) FROM items2;", "count(*)");
    if (grdList->GetNumberRows() < session.iItemN) grdList->AppendRows(session.iItemN - grdList->GetNumberRows());
    return result;
}
