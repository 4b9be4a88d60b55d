/*
 * Lists the study database's backup copies so the learner can pick one to put back, and records
 * that pick without touching any file. fill() reads listCopies, drops damaged copies, opens each
 * remaining one for a summary and builds m_entries, whose order is the list's row order, so a row
 * index indexes m_entries directly. Selection events keep Restore enabled only on a readable row.
 * The button, or activating a row, goes through onRestore, which asks the caller's question and on
 * Yes stores the copy's path in m_chosen and ends the dialog; closing any other way leaves
 * m_chosen empty.
 */
#include "ui/RestoreDialog.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace {

// Turns the UTF-8 strings of the backup code, such as copyDateText's dates, into wxString.
wxString u(const std::string& s) { return wxString::FromUTF8(s); }

wxString kindText(CopyKind kind) {
    // Replaced copies are the ones kept from before an earlier restore; every other kind listed
    // here reads as a plain copy.
    return kind == CopyKind::Replaced ? _("before a restore") : _("copy");
}

}  // namespace

RestoreDialog::RestoreDialog(wxWindow* parent, const std::string& dbPath, Ask ask)
    : wxDialog(parent, wxID_ANY, _("Restore a backup"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_dbPath(dbPath),
      m_ask(std::move(ask)) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* intro = new wxStaticText(
        this, wxID_ANY,
        _("Lexorin copies your study database once a day and before a module is deleted or the word statistics "
          "are counted again. Choose the copy to put back: your study database as it is now is kept beside the "
          "copies, so this can be undone."));
    intro->Wrap(FromDIP(520));
    column->Add(intro, 0, wxALL, 10);

    m_list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(540, 240)),
                            wxLC_REPORT | wxLC_SINGLE_SEL);
    m_list->AppendColumn(_("Made"), wxLIST_FORMAT_LEFT, FromDIP(170));
    m_list->AppendColumn(_("Kind"), wxLIST_FORMAT_LEFT, FromDIP(125));
    m_list->AppendColumn(_("Sentences"), wxLIST_FORMAT_RIGHT, FromDIP(115));
    m_list->AppendColumn(_("Answers"), wxLIST_FORMAT_RIGHT, FromDIP(100));
    column->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);

    m_note = new wxStaticText(this, wxID_ANY, wxEmptyString);
    column->Add(m_note, 0, wxEXPAND | wxALL, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    m_restore = new wxButton(this, wxID_ANY, _("Restore"));
    buttons->Add(m_restore, 0, wxRIGHT, 10);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("Close")), 0);
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(column);

    fill();
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { onSelectionChanged(); });
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { onSelectionChanged(); });
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { onRestore(); });
    m_restore->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onRestore(); });
    // With entries, the first row starts selected, so Restore can act at once; an empty list has
    // nothing selected.
    if (!m_entries.empty()) m_list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // Called directly so the button's state is set even when no selection event arrives: with an
    // empty list, Restore stays disabled.
    onSelectionChanged();
    CentreOnParent();
}

void RestoreDialog::fill() {
    // Each copy is opened to count what it holds: a busy pointer while a
    // few large files are read.
    wxBusyCursor busy;
    for (const BackupCopy& c : listCopies(m_dbPath)) {
        // A damaged file lies there to be looked at, not to be put back.
        if (c.kind == CopyKind::Damaged) continue;
        m_entries.push_back({c, summarizeDatabaseFile(c.path)});
    }
    for (const Entry& e : m_entries) {
        const long row = m_list->InsertItem(m_list->GetItemCount(), u(copyDateText(e.copy.made)));
        // An unreadable copy stays listed for the learner to see, but with dashes for its counts,
        // and its readable false keeps Restore off for it.
        m_list->SetItem(row, 1, e.summary.readable ? kindText(e.copy.kind) : _("cannot be read"));
        m_list->SetItem(row, 2, e.summary.readable ? wxString::Format("%lld", e.summary.sentences) : wxString("—"));
        m_list->SetItem(row, 3, e.summary.readable ? wxString::Format("%lld", e.summary.answers) : wxString("—"));
    }
    if (m_entries.empty())
        m_note->SetLabel(_("There is no copy yet. Lexorin makes one at the first start of each day."));
}

// -1 when no row is selected; with single selection, the first selected row is the only one.
long RestoreDialog::selectedRow() const { return m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }

void RestoreDialog::onSelectionChanged() {
    const long row = selectedRow();
    m_restore->Enable(row >= 0 && static_cast<size_t>(row) < m_entries.size() && m_entries[row].summary.readable);
}

void RestoreDialog::onRestore() {
    const long row = selectedRow();
    // Activating a row does not go through the button's enabled state, so an out-of-range or
    // unreadable row is refused again here.
    if (row < 0 || static_cast<size_t>(row) >= m_entries.size() || !m_entries[row].summary.readable) return;
    const Entry& e = m_entries[row];
    const wxString text = wxString::Format(
        _("Put back the copy of %s (%lld sentences, %lld answers)?\n\nLexorin closes and starts again with it. Your "
          "study database as it is now is kept in the folder \"backups\"."),
        u(copyDateText(e.copy.made)), e.summary.sentences, e.summary.answers);
    if (!m_ask(text, _("Restore a backup"))) return;
    m_chosen = e.copy.path;
    // A modal caller reads chosen() after ShowModal returns wxID_OK; a modeless dialog is only
    // hidden, so the window and chosen() stay available.
    if (IsModal()) EndModal(wxID_OK);
    else Hide();
}
