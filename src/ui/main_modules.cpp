// The module list of the Setting page: adding, switching, deleting and
// saving the texts of modules.
#include <wx/filedlg.h>
#include <wx/filename.h>

#include <algorithm>

#include "db/dbdeals.h"
#include "db/listrows.h"
#include "db/modules.h"
#include "db/modulezip.h"
#include "schedule/schedule.h"
#include "text/folders.h"
#include "text/message.h"
#include "text/numbers.h"
#include "ui/main.h"

// The chosen file's folder is stored in sLastFolder before the import, so the next dialog opens
// there even if the import fails.
void MainDialog::onAddMdlAddEvent(wxCommandEvent&) {
    // Modules are downloaded into the learner's folders, not the program's.
    const wxString start = wxString::FromUTF8(dialogStartFolder(settings.sLastFolder));
    const wxString chosen = wxFileSelector(_("Choose a file to open"), start, wxEmptyString, "txt",
                                           _("TXT files (*.txt)|*.txt|ZIP files (*.zip)|*.zip"), wxFD_OPEN | wxFD_FILE_MUST_EXIST, this);
    // A cancelled dialog gives an empty path.
    if (chosen.empty()) return;
    const std::string path(chosen.utf8_str());
    settings.sLastFolder = wxFileName(chosen).GetPath().utf8_str();
    addModuleFrom(path);
}

// Returns importModuleFile's code unchanged; only on kAddOk do the grids grow: the module grid by
// one row, the sentence list up to the new sentence count.
int MainDialog::addModuleFrom(const std::string& path) {
    const int result = importModuleFile(db, path, settings.iMaxTimesPzzl);
    if (result != kAddOk) return result;
    grdMdlsList->AppendRows(1);
    grdMdlsList->ForceRefresh();
    session.iItemN = sentenceCount(db);
    // The sentence list only grows here: with 100 rows and 130 sentences, 30 rows are appended;
    // with more rows than sentences, nothing changes.
    if (grdList->GetNumberRows() < session.iItemN) grdList->AppendRows(session.iItemN - grdList->GetNumberRows());
    return result;
}

// The flag records that the set of switched modules changed since it was last cleared.
void MainDialog::modulesChanged() {
    grdMdlsList->ForceRefresh();
    bModulesSetWasChanged = true;
}

// The clicked row is mapped to a module id through the module order; an unknown row or a failed
// flip leaves the flag untouched.
void MainDialog::MdlsListDClick(wxGridEvent& event) {
    const long long id = moduleOrder.idAt(db, event.GetRow());
    if (id < 0 || !flipModule(db, id)) return;
    modulesChanged();
}

void MainDialog::onSelAllMdlEvent(wxCommandEvent&) {
    switchAllModules(db, true);
    modulesChanged();
}

void MainDialog::onUnsAllMdlEvent(wxCommandEvent&) {
    switchAllModules(db, false);
    modulesChanged();
}

void MainDialog::onDelModlClickEvent(wxCommandEvent&) {
    const int r = grdMdlsList->GetGridCursorRow();
    ModuleRow m;
    const long long id = moduleOrder.idAt(db, r);
    if (id < 0 || !readModule(db, id, m)) {
        showMessage(noModuleAtRowText(r), wxString::Format(_("Row:%i"), r).utf8_string());
        return;
    }
    const wxString name = wxString::FromUTF8(moduleBaseName(m.sfname));
    if (!askYesNo(wxString::Format(_("Are you sure to del module '%s'?"), name), _("Realy ?"))) return;
    // The id is captured rather than the row, so the deletion still targets the module that was
    // clicked if the rows change before it runs.
    afterACopy(wxString::Format(_("Delete the module '%s' without a copy?"), name), [this, id] { deleteModuleNow(id); });
}

void MainDialog::deleteModuleNow(long long id) {
    showProgress(_("Del info from DB").utf8_string(), 2, 100);
    if (deleteModule(db, id)) {
        // Rows are drawn from the module order; after the copy's wait the
        // list is sized afresh rather than by the row once clicked.
        const int extra = grdMdlsList->GetNumberRows() - moduleOrder.size(db);
        // Rows are drawn from the module order, so only their count matters: with 12 rows and 11
        // modules, the first row is removed.
        if (extra > 0) grdMdlsList->DeleteRows(0, extra);
        modulesChanged();
        session.iItemN = sentenceCount(db);
        // The sentence list is cut to the new sentence count the same way; if the deletion fails,
        // neither list is touched.
        const int surplus = grdList->GetNumberRows() - session.iItemN;
        if (surplus > 0) grdList->DeleteRows(0, surplus);
        grdList->ForceRefresh();
    }
    hideProgress();
}

void MainDialog::onMdlSavBtnEvent(wxCommandEvent&) {
    ModuleRow m;
    const long long id = moduleOrder.idAt(db, grdMdlsList->GetGridCursorRow());
    if (id < 0 || !readModule(db, id, m)) return;
    // An empty text means the export worked; otherwise that text is shown as a warning.
    const std::string failure = exportModuleTexts(db, m);
    if (!failure.empty()) showMessage(failure, _("Ooops....").utf8_string(), MsgKind::Warning);
}
