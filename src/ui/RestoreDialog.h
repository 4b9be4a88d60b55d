#pragma once
// "Restore a backup" of the Setting page: the copies of the study database,
// newest first, each with the date it was made and what it holds (sentences,
// answers); the chosen one is confirmed by a question. The dialog only
// chooses: the copy is put back by the application once the window and the
// database are closed (a connection must not have the file open meanwhile).
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "db/backup.h"
#include "db/integrity.h"

class wxButton;
class wxListCtrl;
class wxStaticText;

class RestoreDialog : public wxDialog {
public:
    using Ask = std::function<bool(const wxString& text, const wxString& caption)>;

    // dbPath: the study database whose copies are listed; ask: the question
    // before a copy is taken (true on Yes).
    RestoreDialog(wxWindow* parent, const std::string& dbPath, Ask ask);

    struct Entry {
        BackupCopy copy;
        DbSummary summary;  // readable false: the copy cannot be put back
    };
    // The rows of the list, in its order.
    const std::vector<Entry>& entries() const { return m_entries; }
    // The copy chosen and confirmed; empty until then.
    const std::string& chosen() const { return m_chosen; }

    wxListCtrl* list() const { return m_list; }
    wxButton* restoreButton() const { return m_restore; }

private:
    void fill();
    void onSelectionChanged();
    void onRestore();
    long selectedRow() const;

    std::string m_dbPath;
    Ask m_ask;
    std::vector<Entry> m_entries;
    std::string m_chosen;
    wxListCtrl* m_list = nullptr;
    wxStaticText* m_note = nullptr;
    wxButton* m_restore = nullptr;
};
