// The learner's data on the Setting page: the export of the selected module
// for Anki, putting a copy of the study database back, and the copy made
// before a module is deleted or the word statistics are counted again.
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <atomic>
#include <thread>

#include "db/backupkeeper.h"
#include "db/modules.h"
#include "export/ankiexport.h"
#include "text/message.h"
#include "text/translate.h"
#include "ui/RestoreDialog.h"
#include "ui/main.h"

namespace {

// Adds a "Your data" box with an export and a restore button to the Setting page, and runs work
// after a database copy. Export reads the selected module, asks for a path, then runs exportModule
// on a worker thread while a modal progress dialog polls shared atomics every 30 ms; the dialog's
// abort sets the cancel flag handed to the export. Restore lets RestoreDialog pick a copy of the
// keeper's database and passes it to restoreChosenCopy. afterACopy disables two buttons and shows
// a busy cursor until copyEnded, then runs its callback, asking first if the copy failed.
std::string tr(const wxString& s) { return std::string(s.utf8_str()); }
wxString u(const std::string& s) { return wxString::FromUTF8(s); }

// The file dialog of an export; the name decides the kind, so a name without
// one of the two endings gets the ending of the chosen filter.
wxString askExportFileWithDialog(wxWindow* parent, const wxString& suggested) {
    wxFileDialog dialog(parent, _("Export to Anki"), wxStandardPaths::Get().GetDocumentsDir(), suggested,
                        _("Anki package (*.apkg)|*.apkg|Table with its sound files (*.tsv)|*.tsv"),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return wxEmptyString;
    wxFileName name(dialog.GetPath());
    const wxString ext = name.GetExt().Lower();
    // Only an unrecognised ending gets one added: "notes" with the table filter becomes
    // "notes.tsv", "notes.txt" with the package filter becomes "notes.txt.apkg", and "Deck.APKG"
    // is kept because the test is on the lower-cased ending.
    if (ext != "apkg" && ext != "tsv") name.SetFullName(name.GetFullName() + (dialog.GetFilterIndex() == 1 ? ".tsv" : ".apkg"));
    return name.GetFullPath();
}

}  // namespace

void MainDialog::addDataButtons() {
    // onExportAnkiClick calls this only when it is set and takes an empty result as a cancelled
    // choice.
    askExportFile = [this](const wxString& suggested) { return askExportFileWithDialog(this, suggested); };
    wxSizer* column = rbxDictionary->GetContainingSizer();
    // Without a sizer around rbxDictionary no buttons are created and no handlers are bound.
    if (!column) return;
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, pnlSetting, _("Your data"));
    btnExportAnki = new wxButton(box->GetStaticBox(), wxID_ANY, trU8("Export to Anki…"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "btnExportAnki");
    btnExportAnki->SetToolTip(_("Write the selected module as an Anki package, or as a table with its sound files"));
    box->Add(btnExportAnki, 0, wxALL, 5);
    btnRestore = new wxButton(box->GetStaticBox(), wxID_ANY, trU8("Restore a backup…"), wxDefaultPosition, wxDefaultSize,
                              0, wxDefaultValidator, "btnRestore");
    btnRestore->SetToolTip(_("Put back a copy of your study database"));
    box->Add(btnRestore, 0, wxALL, 5);
    column->Add(box, 0, wxALL, 5);
    btnExportAnki->Bind(wxEVT_BUTTON, &MainDialog::onExportAnkiClick, this);
    btnRestore->Bind(wxEVT_BUTTON, &MainDialog::onRestoreClick, this);
    pnlSetting->Layout();
}

void MainDialog::onExportAnkiClick(wxCommandEvent&) {
    const wxString caption = _("Export to Anki");
    // A negative id means the grid cursor is on no module.
    const long long id = moduleOrder.idAt(db, grdMdlsList->GetGridCursorRow());
    ModuleExport module;
    std::string error;
    if (id < 0) {
        showMessage(tr(_("Choose a module in the list first.")), tr(caption), MsgKind::Info);
        return;
    }
    if (!readModuleExport(db, id, &module, &error)) {
        showMessage(error, tr(caption), MsgKind::Warning);
        return;
    }
    const wxString path = askExportFile ? askExportFile(u(module.moduleName) + ".apkg") : wxString();
    if (path.empty()) return;

    // The export reads the recording and writes files only: it runs beside
    // the window, which shows how far it is and can stop it.
    std::atomic<int> done{0}, total{0};
    std::atomic<bool> cancel{false}, finished{false};
    ExportOptions options;
    options.cancel = &cancel;
    // Runs on the worker thread; it only stores into atomics, which the polling loop reads.
    options.progress = [&](int d, int t) {
        total = t;
        done = d;
    };
    ExportResult result;
    const std::string target = tr(path);
    // The lambda captures locals by reference; this holds because join comes before any return.
    std::thread worker([&] {
        result = exportModule(module, target, options);
        finished = true;
    });
    {
        wxProgressDialog progress(caption, wxString::Format(trU8("Writing the module \"%s\"…"), u(module.moduleName)), 100,
                                  this, wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME);
        while (!finished) {
            const int t = total, d = done;
            // For example d = 3, t = 8 gives 37; the value stays at most 99 until the worker
            // finishes, and 0 while no total is known. A false return means the user aborted.
            if (!progress.Update(t > 0 ? std::min(99, d * 100 / t) : 0)) cancel = true;
            wxMilliSleep(30);
        }
    }
    worker.join();
    // After an abort any result is dropped without a message.
    if (cancel) return;
    if (!result.ok) {
        showMessage(result.message, tr(caption), MsgKind::Warning);
        return;
    }
    wxString text = wxString::Format(_("%d sentences of \"%s\" were written to %s."), result.notes, u(module.moduleName),
                                     u(result.path));
    if (!result.message.empty()) text += "\n\n" + u(result.message);
    showMessage(tr(text), tr(caption), MsgKind::Info);
}

void MainDialog::onRestoreClick(wxCommandEvent&) {
    if (!backups || backups->database().empty()) return;
    RestoreDialog dialog(this, backups->database(), askYesNo);
    if (dialog.ShowModal() != wxID_OK || dialog.chosen().empty()) return;
    if (restoreChosenCopy) restoreChosenCopy(dialog.chosen());
}

void MainDialog::afterACopy(const wxString& askWithoutCopy, std::function<void()> then) {
    if (!backups) {
        then();
        return;
    }
    // A second request while a copy runs is dropped, not queued: its callback never runs.
    if (m_copying) return;  // one is under way for the first click
    m_copying = true;
    btnDelModl->Enable(false);
    btnGetSttst->Enable(false);
    wxBeginBusyCursor();
    // If the window is destroyed before the copy reports back, the callback does nothing.
    wxWeakRef<MainDialog> self(this);
    backups->copyNow([self, askWithoutCopy, then](const BackupResult& r) {
        if (!self) return;
        self->copyEnded();
        // Stopped as the program ends: nothing more is done.
        if (r.error == BackupError::Cancelled) return;
        // On failure the user sees the error with the caller's question; only a yes goes on to run
        // then.
        if (!r.ok() &&
            !self->askYesNo(wxString::Format(_("No copy of your study database could be made: %s"), u(r.message)) +
                                "\n\n" + askWithoutCopy,
                            _("Backup")))
            return;
        then();
    });
}

void MainDialog::copyEnded() {
    // The guard pairs each wxEndBusyCursor with the single wxBeginBusyCursor of afterACopy.
    if (!m_copying) return;
    m_copying = false;
    wxEndBusyCursor();
    if (btnDelModl) btnDelModl->Enable(true);
    if (btnGetSttst) btnGetSttst->Enable(true);
}
