#pragma once
// The "Make module" dialog of the Setting page: a recording with its text or
// its subtitles (and maybe a second subtitle file for the translations)
// becomes a module in Data/ of the learner's data folder, which is then
// imported and listed.
//
// The module maker runs on a worker thread; the dialog shows its progress and
// can stop it. The worker touches no window and no database: it writes its
// progress and result into a small shared state that a timer of the dialog
// reads on the GUI thread, and the import runs there after it has ended.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

class DbDeals;
class wxButton;
class wxFilePickerCtrl;
class wxGauge;
class wxRadioBox;
class wxStaticText;
class wxTextCtrl;

namespace makemodule {
struct Result;
}

class MakeModuleDialog : public wxDialog {
public:
    // db: the GUI thread's connection, asked whether a name is taken.
    // importModule: imports a made module's .txt and updates the lists (the
    // main window's addModuleFrom); returns the import's result, 0 when it
    // was added. lastFolder: the settings' folder of the last file chosen,
    // where the file dialogs open, and which each choice here updates.
    MakeModuleDialog(wxWindow* parent, DbDeals& db, std::function<int(const std::string&)> importModule,
                     std::string& lastFolder);
    ~MakeModuleDialog() override;

    enum class Source { Text = 0, Subtitles = 1 };

    // What the learner chose, as the controls hold it.
    void setSource(Source source);
    void setRecording(const std::string& path);
    void setText(const std::string& path);          // the transcript or the subtitles
    void setTranslations(const std::string& path);  // subtitles in the learner's language
    void setModuleName(const std::string& name);
    std::string moduleName() const;

    // The "Make module" button: checks the choices, then starts the work.
    void start();
    bool working() const { return m_worker.joinable(); }
    // The last outcome shown: what the status line says.
    std::string status() const;
    // The lines below it: notes and the sentences that aligned poorly.
    std::string report() const;
    // The modules made and added by the last run (their .txt files).
    const std::vector<std::string>& added() const { return m_added; }

    wxButton* makeButton() const { return m_make; }
    wxButton* closeButton() const { return m_close; }
    wxGauge* gauge() const { return m_gauge; }

private:
    struct Shared;

    void onSourceChanged();
    void onRecordingChosen();
    // A file chosen with a picker: its folder becomes the start of them all.
    void onFileChosen(const wxFilePickerCtrl& picker);
    void onMake(wxCommandEvent&);
    void onClose(wxCommandEvent&);
    void onCloseWindow(wxCloseEvent&);
    void onTimer(wxTimerEvent&);
    // The learner's choices checked; empty when they may be used.
    std::string checkInput() const;
    void finish(const makemodule::Result& result);
    void stopWorker();
    void setStatus(const std::string& text, bool error);
    void relayout();
    void setWorking(bool on);

    DbDeals& m_db;
    std::function<int(const std::string&)> m_import;
    std::string& m_lastFolder;

    wxRadioBox* m_source = nullptr;
    wxFilePickerCtrl* m_recording = nullptr;
    wxStaticText* m_textLabel = nullptr;
    wxFilePickerCtrl* m_text = nullptr;
    wxStaticText* m_transLabel = nullptr;
    wxFilePickerCtrl* m_translations = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxGauge* m_gauge = nullptr;
    wxStaticText* m_status = nullptr;
    wxTextCtrl* m_report = nullptr;
    wxButton* m_make = nullptr;
    wxButton* m_close = nullptr;
    wxTimer m_timer;

    std::string m_statusText;
    std::string m_autoName;  // the name taken from the recording's, while the learner keeps it
    std::string m_baseName;  // of the run going on
    std::vector<std::string> m_added;
    std::atomic<bool> m_cancel{false};
    std::shared_ptr<Shared> m_shared;
    std::thread m_worker;
};
