/*
 * Collects a recording, a text or subtitle file, optional translation subtitles and a module name,
 * checks them, and runs the module maker on a worker thread. start builds a Request whose progress
 * callback writes into a Shared block under its mutex. A 100 ms timer on the GUI thread reads that
 * block, moves the gauge and status, and once done is set joins the thread and passes the Result
 * to finish, which imports each made module through the callback and fills the report. Cancelling
 * sets m_cancel, which the Request points at; closing or destroying the dialog also sets it and
 * waits for the thread.
 */
#include "ui/MakeModuleDialog.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/filepicker.h>
#include <wx/gauge.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "db/dbdeals.h"
#include "db/modules.h"
#include "maker/makemodule.h"
#include "text/folders.h"
#include "text/translate.h"

namespace fs = std::filesystem;
namespace mm = makemodule;

namespace {

// The gauge runs 0..1000, so a maker fraction of 0.4567 shows as lround(456.7) = 457, a step of a
// tenth of a percent.
constexpr int kGaugeRange = 1000;
// How often onTimer polls the worker's shared state while a job runs.
constexpr int kTimerMs = 100;
// A module's name becomes its files' names in Data/.
constexpr size_t kMaxNameBytes = 100;
// A relative folder, so it resolves against the process's current directory, both in checkInput's
// checks and in the outBase handed to the maker.
const char* const kModuleFolder = "Data";

std::string utf8(const wxString& s) { return std::string(s.utf8_str()); }
wxString wx(const std::string& s) { return wxString::FromUTF8(s); }
// Built through the translation so that the path sits inside the translated sentence.
std::string noSuchFile(const std::string& path) {
    return wxString::Format(_("%s: there is no such file."), wx(path)).utf8_string();
}

// Strips spaces and tabs at both ends only, so "  a b\t" gives "a b"; an all-blank string gives an
// empty one.
std::string trimmed(std::string s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Minutes, then seconds with one decimal padded to four characters: 125.3 gives whole 125, 125/60
// = 2 minutes and 125.3 - 120 = 5.3, printed as "2:05.3".
std::string clock(double seconds) {
    char b[32];
    const int whole = static_cast<int>(seconds);
    std::snprintf(b, sizeof b, "%d:%04.1f", whole / 60, seconds - 60.0 * (whole / 60));
    return b;
}

// The error_code overload returns false for a missing or unreadable path instead of throwing.
bool regularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

// What the worker hands to the GUI thread.
struct MakeModuleDialog::Shared {
    // Guards every field below: the worker writes fraction and stage through the progress callback
    // and result and done at its end, while onTimer reads them.
    std::mutex lock;
    double fraction = 0;
    std::string stage;
    // Set in the same locked step as result, so once onTimer sees it true the result is already
    // stored.
    bool done = false;
    mm::Result result;
};

// importModule takes a made module's .txt path; finish counts a return of 0 as added and anything
// else as not added.
MakeModuleDialog::MakeModuleDialog(wxWindow* parent, DbDeals& db, std::function<int(const std::string&)> importModule,
                                   std::string& lastFolder)
    : wxDialog(parent, wxID_ANY, _("Make module"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_db(db),
      m_import(std::move(importModule)),
      m_lastFolder(lastFolder),
      m_timer(this) {
    auto* top = new wxBoxSizer(wxVERTICAL);

    // The selection index is cast to and from Source, so this order must match that enum's values.
    const wxString sources[] = {_("A recording and its text"), _("A recording and its subtitles")};
    m_source = new wxRadioBox(this, wxID_ANY, _("Make it from"), wxDefaultPosition, wxDefaultSize,
                              WXSIZEOF(sources), sources, 1, wxRA_SPECIFY_ROWS);
    top->Add(m_source, 0, wxEXPAND | wxALL, 8);

    auto* form = new wxFlexGridSizer(0, 2, 6, 8);
    form->AddGrowableCol(1, 1);
    const long pick = wxFLP_OPEN | wxFLP_FILE_MUST_EXIST | wxFLP_USE_TEXTCTRL;
    // The recordings and texts are the learner's: their home or the last folder used.
    const wxString start = wx(dialogStartFolder(m_lastFolder));
    // Captures form, start and pick by reference, which holds because it is only called while the
    // constructor runs. Each picker sends its choice to onFileChosen and skips the event so other
    // handlers still see it.
    auto picker = [&](const wxString& label, const wxString& wildcard, wxStaticText** labelOut) {
        auto* l = new wxStaticText(this, wxID_ANY, label);
        auto* p = new wxFilePickerCtrl(this, wxID_ANY, wxEmptyString, label, wildcard, wxDefaultPosition,
                                       wxSize(420, -1), pick);
        p->SetInitialDirectory(start);
        p->Bind(wxEVT_FILEPICKER_CHANGED, [this, p](wxFileDirPickerEvent& e) {
            onFileChosen(*p);
            e.Skip();
        });
        form->Add(l, 0, wxALIGN_CENTER_VERTICAL);
        form->Add(p, 1, wxEXPAND);
        if (labelOut) *labelOut = l;
        return p;
    };
    // The recording picker also gets a second handler below, which proposes a module name.
    m_recording = picker(_("Recording:"),
                         _("Recordings (*.mp3;*.wav;*.ogg;*.flac)|*.mp3;*.MP3;*.wav;*.WAV;*.ogg;*.OGG;*.flac;*.FLAC|"
                           "All files|*"),
                         nullptr);
    m_text = picker(_("Text:"), _("Texts and subtitles (*.txt;*.srt;*.vtt)|*.txt;*.TXT;*.srt;*.SRT;*.vtt;*.VTT|All files|*"),
                    &m_textLabel);
    m_translations = picker(_("Translations:"), _("Subtitles (*.srt;*.vtt)|*.srt;*.SRT;*.vtt;*.VTT|All files|*"),
                            &m_transLabel);
    form->Add(new wxStaticText(this, wxID_ANY, _("Module name:")), 0, wxALIGN_CENTER_VERTICAL);
    m_name = new wxTextCtrl(this, wxID_ANY);
    form->Add(m_name, 1, wxEXPAND);
    top->Add(form, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* hint = new wxStaticText(
        this, wxID_ANY,
        _("The recording: MP3, WAV, OGG or FLAC. The text (UTF-8 or Windows-1251): one sentence per line, each "
          "maybe followed by a tab and its translation, or running text. Subtitles: SRT or WebVTT; a second "
          "subtitle file of the same film in your language gives the translations."));
    hint->Wrap(520);
    hint->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    top->Add(hint, 0, wxEXPAND | wxALL, 8);

    m_gauge = new wxGauge(this, wxID_ANY, kGaugeRange, wxDefaultPosition, wxSize(-1, 18));
    top->Add(m_gauge, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    m_status = new wxStaticText(this, wxID_ANY, wxEmptyString);
    top->Add(m_status, 0, wxEXPAND | wxALL, 8);
    m_report = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, 110),
                              wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    top->Add(m_report, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    // Stays hidden until finish has report lines to show.
    m_report->Hide();

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer(1);
    m_make = new wxButton(this, wxID_ANY, _("Make module"));
    m_make->SetDefault();
    buttons->Add(m_make, 0, wxRIGHT, 8);
    m_close = new wxButton(this, wxID_CANCEL, _("Close"));
    buttons->Add(m_close, 0);
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);

    // Fits the dialog to its contents, then makes that size the minimum so the form cannot be
    // squeezed.
    SetSizerAndFit(top);
    SetMinSize(GetSize());

    m_source->Bind(wxEVT_RADIOBOX, [this](wxCommandEvent&) { onSourceChanged(); });
    m_recording->Bind(wxEVT_FILEPICKER_CHANGED, [this](wxFileDirPickerEvent& e) {
        onRecordingChosen();
        e.Skip();  // the folder is remembered too
    });
    m_make->Bind(wxEVT_BUTTON, &MakeModuleDialog::onMake, this);
    m_close->Bind(wxEVT_BUTTON, &MakeModuleDialog::onClose, this);
    Bind(wxEVT_CLOSE_WINDOW, &MakeModuleDialog::onCloseWindow, this);
    Bind(wxEVT_TIMER, &MakeModuleDialog::onTimer, this, m_timer.GetId());
    // Brings the text label and translation picker in line with the initial selection before the
    // dialog is shown.
    onSourceChanged();
    CentreOnParent();
}

// The timer stops first so no tick runs against a reset m_shared. The worker reads m_cancel
// through the Request, so it must be joined before the dialog's members go away.
MakeModuleDialog::~MakeModuleDialog() {
    m_timer.Stop();
    stopWorker();
}

// setSource and setRecording also run the handlers that the learner's choice runs; the other
// setters only set the value.
void MakeModuleDialog::setSource(Source source) {
    m_source->SetSelection(static_cast<int>(source));
    onSourceChanged();
}
void MakeModuleDialog::setRecording(const std::string& path) {
    m_recording->SetPath(wx(path));
    onRecordingChosen();
}
void MakeModuleDialog::setText(const std::string& path) { m_text->SetPath(wx(path)); }
void MakeModuleDialog::setTranslations(const std::string& path) { m_translations->SetPath(wx(path)); }
// ChangeValue sends no text event.
void MakeModuleDialog::setModuleName(const std::string& name) { m_name->ChangeValue(wx(name)); }
std::string MakeModuleDialog::moduleName() const { return trimmed(utf8(m_name->GetValue())); }
std::string MakeModuleDialog::status() const { return m_statusText; }
std::string MakeModuleDialog::report() const { return utf8(m_report->GetValue()); }

// Translation subtitles only make sense beside subtitles, so the picker and its label are enabled
// only in that mode.
void MakeModuleDialog::onSourceChanged() {
    const bool subtitles = m_source->GetSelection() == static_cast<int>(Source::Subtitles);
    m_textLabel->SetLabel(subtitles ? _("Subtitles:") : _("Text:"));
    m_translations->Enable(subtitles);
    m_transLabel->Enable(subtitles);
    Layout();
}

// The folder is remembered only when usableFolder accepts it; after that all three pickers open
// there.
void MakeModuleDialog::onFileChosen(const wxFilePickerCtrl& picker) {
    const std::string folder = utf8(wxFileName(picker.GetPath()).GetPath());
    if (!usableFolder(folder)) return;
    m_lastFolder = folder;
    for (wxFilePickerCtrl* p : {m_recording, m_text, m_translations}) p->SetInitialDirectory(wx(folder));
}

void MakeModuleDialog::onRecordingChosen() {
    // The recording's name is a good module name until the learner types another.
    const std::string current = moduleName();
    // Replaces only a blank name or the one it set itself: after the learner types "My lesson" a
    // new recording leaves it alone.
    if (!current.empty() && current != m_autoName) return;
    const std::string path = utf8(m_recording->GetPath());
    if (path.empty()) return;
    std::string stem = fs::path(path).stem().string();
    // Characters a file name may not hold become '_': "/home/a/Talk: part?.mp3" has stem "Talk:
    // part?" and gives "Talk_ part_".
    for (char& c : stem)
        if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) c = '_';
    m_autoName = trimmed(stem);
    m_name->ChangeValue(wx(m_autoName));
}

// Returns the first problem as a message and an empty string when all is well. It checks the
// recording, text, translations, name, name clashes, then the folder, and makes Data/ as a side
// effect.
std::string MakeModuleDialog::checkInput() const {
    const bool subtitles = m_source->GetSelection() == static_cast<int>(Source::Subtitles);
    const std::string rec = utf8(m_recording->GetPath()), text = utf8(m_text->GetPath());
    // Translations are ignored in text mode and optional with subtitles: an empty path passes.
    const std::string trans = subtitles ? utf8(m_translations->GetPath()) : std::string();
    if (rec.empty()) return trs("Choose the recording (MP3, WAV, OGG or FLAC).");
    if (!regularFile(rec)) return noSuchFile(rec);
    if (text.empty()) return subtitles ? trs("Choose the subtitles (SRT or WebVTT).") : trs("Choose the text of the recording.");
    if (!regularFile(text)) return noSuchFile(text);
    if (!trans.empty() && !regularFile(trans)) return noSuchFile(trans);

    const std::string name = moduleName();
    if (name.empty()) return trs("Give the module a name.");
    // The limit counts UTF-8 bytes, so 40 Cyrillic letters use 80 of the 100. Bytes of multi-byte
    // characters are 0x80 or more and pass the character test.
    bool bad = name[0] == '.' || name.size() > kMaxNameBytes;
    for (unsigned char c : name) bad = bad || c < 0x20 || c == 0x7f || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
    if (bad)
        return wxString::Format(_("A module name may not hold / \\ : * ? \" < > | nor begin with a dot, and has at most %d bytes."),
                                static_cast<int>(kMaxNameBytes))
            .utf8_string();
    // Never write over a module, installed or only lying in Data/. Long
    // subtitles become NAME-01, NAME-02 ...
    for (const std::string& base : {name, name + "-01"}) {
        // Only the plain name and the first split part are checked, for the .txt, .mp3 and .pos
        // files or an installed module.
        bool taken = isModuleInstalled(m_db, base);
        for (const char* ext : {".txt", ".mp3", ".pos"})
            taken = taken || regularFile(std::string(kModuleFolder) + "/" + base + ext);
        if (taken)
            return wxString::Format(_("There is a module named \"%s\" already: choose another name."), wx(base)).utf8_string();
    }
    std::error_code ec;
    // An existing folder is not an error here; only a failure to make it is.
    fs::create_directories(kModuleFolder, ec);
    if (ec)
        return wxString::Format(_("%s: cannot make the folder (%s)."), wx(fs::absolute(kModuleFolder).string()), wx(ec.message()))
            .utf8_string();
    return {};
}

// m_statusText keeps the UTF-8 text for status(); error text is drawn dark red.
void MakeModuleDialog::setStatus(const std::string& text, bool error) {
    m_statusText = text;
    m_status->SetForegroundColour(error ? wxColour(176, 0, 0) : GetForegroundColour());
    m_status->SetLabel(wx(text));
    // Wraps to the client width less the margins, at least 200 px.
    m_status->Wrap(std::max(200, GetClientSize().GetWidth() - 16));
    relayout();
}

void MakeModuleDialog::relayout() {
    Layout();
    // A longer message or the report may need more height than there is.
    const wxSize want = GetSizer()->GetMinSize(), have = GetClientSize();
    // The dialog only grows in height here and never shrinks.
    if (want.GetHeight() > have.GetHeight()) {
        SetClientSize(have.GetWidth(), want.GetHeight());
        Layout();
    }
}

// During work the Close button stays enabled and reads Cancel; translations come back only when
// work ends in subtitles mode.
void MakeModuleDialog::setWorking(bool on) {
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_source, m_recording, m_text, m_name, m_make}) w->Enable(!on);
    const bool subtitles = m_source->GetSelection() == static_cast<int>(Source::Subtitles);
    m_translations->Enable(!on && subtitles);
    m_close->SetLabel(on ? _("Cancel") : _("Close"));
    m_close->Enable(true);
    if (on) {
        m_timer.Start(kTimerMs);
    } else {
        m_timer.Stop();
    }
}

void MakeModuleDialog::onMake(wxCommandEvent&) { start(); }

void MakeModuleDialog::start() {
    // A second click while a job runs does nothing.
    if (working()) return;
    // The old report and list of added modules are cleared before the check, so a refused input
    // leaves no earlier result on screen.
    m_added.clear();
    m_report->Clear();
    m_report->Hide();
    m_gauge->SetValue(0);
    const std::string problem = checkInput();
    if (!problem.empty()) {
        setStatus(problem, true);
        return;
    }

    mm::Request r;
    const bool subtitles = m_source->GetSelection() == static_cast<int>(Source::Subtitles);
    r.mode = subtitles ? mm::Request::Mode::Subtitles : mm::Request::Mode::Transcript;
    r.recording = utf8(m_recording->GetPath());
    (subtitles ? r.subtitles : r.transcript) = utf8(m_text->GetPath());
    if (subtitles) r.translationSubtitles = utf8(m_translations->GetPath());
    m_baseName = moduleName();
    r.outBase = std::string(kModuleFolder) + "/" + m_baseName;
    // The worker reads the dialog's flag through this pointer, which is why the destructor and
    // window close join the thread.
    r.cancel = &m_cancel;
    m_cancel = false;
    // Both the dialog and the worker hold the Shared block, so it lives until the later of them
    // lets it go.
    auto shared = std::make_shared<Shared>();
    m_shared = shared;
    r.progress = [shared](double fraction, const std::string& stage) {
        std::lock_guard<std::mutex> g(shared->lock);
        shared->fraction = fraction;
        shared->stage = stage;
    };
    setWorking(true);
    setStatus(trs("Starting…"), false);
    // The Request is moved into the thread; the GUI thread does not touch it again.
    m_worker = std::thread([shared, r = std::move(r)] {
        // An exception here would end the program (std::terminate); the
        // maker catches its own, this catches whatever is left.
        mm::Result result;
        try {
            result = mm::makeModule(r);
        } catch (...) {
            // A fresh Result, so nothing from a half-finished run is kept.
            result = mm::Result();
            result.error = trs("the module could not be made");
        }
        std::lock_guard<std::mutex> g(shared->lock);
        shared->result = std::move(result);
        shared->done = true;
    });
}

// Runs on the GUI thread every 100 ms while a job runs.
void MakeModuleDialog::onTimer(wxTimerEvent&) {
    if (!m_shared) return;
    double fraction;
    std::string stage;
    bool done;
    {
        std::lock_guard<std::mutex> g(m_shared->lock);
        fraction = m_shared->fraction;
        stage = m_shared->stage;
        done = m_shared->done;
    }
    if (!done) {
        m_gauge->SetValue(static_cast<int>(std::lround(fraction * kGaugeRange)));
        // After a cancel the gauge still moves but the "Stopping…" status stays until the worker
        // is done.
        if (m_cancel) return;
        // The percent is truncated: a fraction of 0.456 shows "stage…  45 %".
        if (!stage.empty()) setStatus(stage + "…  " + std::to_string(static_cast<int>(fraction * 100)) + " %", false);
        return;
    }
    // Once done is set the worker has stored its result and only has to return, so the join is
    // short. The result is then read without the lock because the thread is gone.
    m_worker.join();
    const mm::Result result = std::move(m_shared->result);
    // Reset before finish, so any later tick returns at once.
    m_shared.reset();
    setWorking(false);
    finish(result);
}

// The report lists the maker's notes, then the left-out lines, then each found sentence with a
// poor score, as its start time, score and text: start 83.2 s and score 0.417 read "1:23.2  42 %
// text".
void MakeModuleDialog::finish(const mm::Result& r) {
    std::string lines;
    for (const std::string& n : r.notes) lines += n + "\n";
    for (const std::string& l : mm::leftOutLines(r)) lines += l + "\n";
    if (r.poorCount > 0) {
        const int below = static_cast<int>(mm::kMinScore * 100), poor = static_cast<int>(r.poorCount);
        lines += (r.poorCount == 1 ? wxString::Format(_("%d sentence aligned poorly (score below %d %%): check it."),
                                                      poor, below)
                                   : wxString::Format(_("%d sentences aligned poorly (score below %d %%): check them."),
                                                      poor, below))
                     .utf8_string() +
                 "\n";
        for (const mm::SentenceResult& s : r.sentences)
            if (s.poor && s.found)
                lines += clock(s.startSec) + "  " + std::to_string(static_cast<int>(std::lround(s.score * 100))) +
                         " %  " + s.text + "\n";
    }

    switch (r.status) {
    case mm::Result::Status::Cancelled:
        m_gauge->SetValue(0);
        setStatus(trs("Cancelled: no module was made."), false);
        break;
    case mm::Result::Status::Refused:
    case mm::Result::Status::Failed:
    case mm::Result::Status::WouldOverwrite:
        m_gauge->SetValue(0);
        setStatus(wxString::Format(_("No module was made: %s"), wx(r.error)).utf8_string(), true);
        break;
    // Every made .txt is imported; a non-zero return or a missing callback counts as not added,
    // named by its file stem, e.g. NAME-01 when long subtitles were split.
    case mm::Result::Status::Done: {
        m_gauge->SetValue(kGaugeRange);
        std::vector<std::string> failed;
        for (const std::string& txt : r.modules) {
            if (m_import && m_import(txt) == 0) {
                m_added.push_back(txt);
            } else {
                failed.push_back(fs::path(txt).stem().string());
            }
        }
        const wxString what = r.modules.size() == 1
                                  ? wxString::Format(_("Module \"%s\""), wx(m_baseName))
                                  : wxString::Format(trU8("%d modules \"%s-…\""), static_cast<int>(r.modules.size()), wx(m_baseName));
        // The sentence count given counts only the sentences found in the recording.
        if (failed.empty()) {
            // The sentences the recording lacks are not in the module.
            const auto written = std::count_if(r.sentences.begin(), r.sentences.end(),
                                               [](const mm::SentenceResult& x) { return x.found; });
            setStatus(wxString::Format(_("%s made and added: %d sentences. It is ready to learn."), what,
                                       static_cast<int>(written))
                          .utf8_string(),
                      false);
        } else {
            std::string names;
            for (const std::string& f : failed) names += (names.empty() ? "" : ", ") + f;
            setStatus(wxString::Format(_("%s made in Data, but not added: %s."), what, wx(names)).utf8_string(), true);
        }
        break;
    }
    }
    m_report->ChangeValue(wx(lines));
    m_report->Show(!lines.empty());
    relayout();
}

// Does nothing when no thread runs; otherwise sets the flag and blocks under a busy cursor until
// the maker returns.
void MakeModuleDialog::stopWorker() {
    if (!m_worker.joinable()) return;
    m_cancel = true;
    wxBusyCursor busy;
    m_worker.join();  // the maker stops soon after the flag is set
    m_shared.reset();
}

void MakeModuleDialog::onClose(wxCommandEvent&) {
    // Here the button is Cancel: it only sets the flag and disables itself, and the timer later
    // calls finish with the maker's outcome, which re-enables it.
    if (working()) {
        // Cancel: the timer shows the outcome once the maker has stopped.
        m_cancel = true;
        m_close->Enable(false);
        setStatus(trs("Stopping…"), false);
        return;
    }
    if (IsModal()) {
        EndModal(wxID_CANCEL);
    } else {
        Hide();
    }
}

// Closing the window does not wait for the timer: it stops it and joins the worker, so finish
// never runs for that job and its result is dropped.
void MakeModuleDialog::onCloseWindow(wxCloseEvent&) {
    m_timer.Stop();
    stopWorker();
    setWorking(false);
    if (IsModal()) {
        EndModal(wxID_CANCEL);
    } else {
        Hide();
    }
}
