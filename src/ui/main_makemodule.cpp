// The Setting page's "Make module…" button, beside "Add module".
#include <wx/button.h>
#include <wx/sizer.h>

#include "ui/MakeModuleDialog.h"
#include "text/translate.h"
#include "ui/main.h"

// Puts a "Make module…" button right after "Add module" in the same sizer row; if "Add module"
// sits in no sizer, nothing is added.
void MainDialog::addMakeModuleButton() {
    wxSizer* row = btnAddMdl->GetContainingSizer();
    if (!row) return;
    btnMakeMdl = new wxButton(pnlSetting, wxID_ANY, trU8("Make module…"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "btnMakeMdl");
    btnMakeMdl->SetToolTip(_("Make a module from a recording and its text or subtitles"));
    size_t at = 0;
    while (at < row->GetItemCount() && row->GetItem(at)->GetWindow() != btnAddMdl) ++at;
    row->Insert(at + 1, btnMakeMdl, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    btnMakeMdl->Bind(wxEVT_BUTTON, &MainDialog::onMakeModuleClick, this);
    pnlSetting->Layout();
}

// The dialog adds what it makes through addModuleFrom, the same path "Add module" uses, so the
// grids grow the same way.
void MainDialog::onMakeModuleClick(wxCommandEvent&) {
    MakeModuleDialog dialog(this, db, [this](const std::string& txt) { return addModuleFrom(txt); },
                            settings.sLastFolder);
    dialog.ShowModal();
}
