#include "text/translate.h"
#include "ui/main.h"

#include <wx/dcclient.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/textfile.h>
#include <wx/weakref.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "db/dbdeals.h"
#include "db/listrows.h"
#include "schedule/schedule.h"
#include "sound/sound.h"
#include "text/folders.h"
#include "text/log.h"
#include "text/message.h"
#include "text/numbers.h"
#include "text/settings.h"
#include "ui/HelpFrame.h"
#include "ui/main_sound.h"
#include "ui/my_grid.h"
#include "ui/resources.h"
#include "ui/sitelinks.h"

namespace {

// The C library's integer reading of a field ("12abc" is 12, "abc" is 0),
// held inside int.
long fieldToInt(const wxTextCtrl* field) {
    const std::string text = field->GetValue().utf8_string();
    const long v = std::strtol(text.c_str(), nullptr, 10);
    return std::clamp(v, static_cast<long>(INT_MIN), static_cast<long>(INT_MAX));
}

int clampedField(const wxTextCtrl* field, int low, int high) {
    return static_cast<int>(std::clamp(fieldToInt(field), static_cast<long>(low), static_cast<long>(high)));
}

void resizeRows(wxGrid* grid, int rows) {
    if (grid->GetNumberRows() > 0) grid->DeleteRows(0, grid->GetNumberRows());
    if (rows > 0) grid->AppendRows(rows);
}

}  // namespace

wxString aboutPageText(const wxString& file, const wxString& version) {
    wxString page;
    wxTextFile text;
    bool read = false;
    if (wxFileExists(file)) {
        wxLogNull quiet;
        read = text.Open(file);
    }
    if (!read) return "Version:" + version;
    for (size_t i = 0; i < text.GetLineCount(); ++i) page += text[i];
    page.Replace("__VERSION__", version);
    return page;
}

MainDialog::MainDialog(wxWindow* parent, Settings& settings, DbDeals& db, Dictionary& dictionary,
                       std::unique_ptr<AudioOut> audio)
    : MainDialogBase(parent),
      settings(settings),
      db(db),
      dictionary(dictionary),
      sound(std::move(audio)),
      soundTimerClock(&utcSeconds),
      askShowAnswer(&askShowAnswerBox) {
    askYesNo = [this](const wxString& text, const wxString& caption) {
        return wxMessageBox(text, caption, wxYES_NO | wxICON_QUESTION, this) == wxYES;
    };
    // xdg-open may find no browser after this window has gone.
    browser = defaultBrowser([self = wxWeakRef<wxWindow>(this)] {
        if (self) showShippedHelp(self);
    });
    ReadData(db, session);
    makeSurfaces();

    session.iNowDT = std::time(nullptr);
    ChooseTopAndNext();
    StartWorkers();
    PrepareSounds();
    LoadHistory();

    sizeGrids();
    makeTypingFields();
    addMakeModuleButton();
    addSpeedChoice();
    addDataButtons();

    tmRecord = new wxTimer(this, kRecordTimerId);
    tmPlay = new wxTimer(this, kPlayTimerId);
    Connect(wxID_ANY, wxEVT_TIMER, wxTimerEventHandler(MainDialog::OnProgressTimer), nullptr, this);

    ShowRating();

    if (!bDebug) {
        btnStopSnd->Hide();
        btnMdlSav->Hide();
        pnlLearn->Layout();
        pnlSetting->Layout();
    }
    btnNextSent->Enable(false);

    showSiteVersion();
}

void MainDialog::showSiteVersion() {
    showNewVersionNotice(*btnGoToSite, wxString(settings.sSiteVersion), wxString::FromUTF8(sVersion));
}

MainDialog::~MainDialog() {
    if (onClosing) onClosing(*this);

    tmRecord->Stop();
    tmPlay->Stop();
    Disconnect(wxID_ANY, wxEVT_TIMER, wxTimerEventHandler(MainDialog::OnProgressTimer), nullptr, this);
    delete tmRecord;
    delete tmPlay;
    tmRecord = tmPlay = nullptr;

    StopWorkers();
    copyEnded();

    // The child windows go now, while what the lists' renderers and the side
    // windows' handlers read is still here (the toolkit would destroy them
    // only after every member of this class). The base's handlers are
    // disconnected first, as the base would before its controls go.
    unwire();
    DestroyChildren();
    cmntDialog = nullptr;
    ImgsFrame = nullptr;
    btnMakeMdl = nullptr;
    btnExportAnki = btnRestore = nullptr;
    for (wxTextCtrl*& field : InpWrdEDs) field = nullptr;

    dcWords.reset();
    bmpWords.reset();
    dcWordsBack.reset();
    bmpWordsBack.reset();
    dcGraphs.reset();
    bmpGraphs.reset();
    // The database stays open: it is the application's. The session's queue
    // copy takes its update hook off the connection as it goes.
}

void MainDialog::makeSurfaces() {
    bmpWords = std::make_unique<wxBitmap>(1000, 500);
    dcWords = std::make_unique<wxMemoryDC>(*bmpWords);
    fntBoard = wxFont(16, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString,
                      wxFONTENCODING_DEFAULT);
    dcWords->SetFont(fntBoard);
    iVStep = dcWords->GetTextExtent("III").GetHeight() + 20;

    // Ruled paper: the lines fall on the row borders of the board.
    bmpWordsBack = std::make_unique<wxBitmap>(1000, 500);
    dcWordsBack = std::make_unique<wxMemoryDC>(*bmpWordsBack);
    dcWordsBack->SetBackground(wxBrush(wxColour(255, 255, 224)));
    dcWordsBack->Clear();
    dcWordsBack->GradientFillLinear(wxRect(0, 0, 998, 498), wxColour(255, 255, 230), wxColour(255, 255, 224), wxSOUTH);
    dcWordsBack->SetPen(wxPen(wxColour(208, 208, 208), 1, wxPENSTYLE_SOLID));
    for (int y = iVStep; y <= 499; y += iVStep) dcWordsBack->DrawLine(0, y, 998, y);
    // Until a sentence is laid out the board shows the empty paper.
    dcWords->Blit(0, 0, 999, 500, dcWordsBack.get(), 0, 0);

    bmpGraphs = std::make_unique<wxBitmap>(1000, 600);
    dcGraphs = std::make_unique<wxMemoryDC>(*bmpGraphs);
    dcGraphs->SetFont(lxFont(10, wxFONTFAMILY_DEFAULT, "Tahoma"));
}

void MainDialog::sizeGrids() {
    grdList->SetDefaultRowSize(50);
    resizeRows(grdList, session.iItemN);
    grdList->SetDefaultRenderer(new MyGridCellRenderer(db, sentenceOrder, session.iNowDT));
    // A double-click anywhere in the list finds the current sentence, not only on its labels.
    grdList->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &MainDialog::onListGridDClick, this);

    iWordsStN = wordCount(db);
    resizeRows(grdWrdsStat, iWordsStN);
    grdWrdsStat->SetDefaultRenderer(new WrGridCellRenderer(db, wordOrder));
    resizeRows(grdMdlsList, moduleCount(db));
    grdMdlsList->SetDefaultRenderer(new MdGridCellRenderer(db, moduleOrder));
}

void MainDialog::makeTypingFields() {
    const wxFont font = lxFont(16, wxFONTFAMILY_SWISS, "Tahoma");
    for (int k = 0; k < 3; ++k) {
        const int index = 2 - k;
        auto* field = new wxTextCtrl(pnlWords, wxID_ANY, wxEmptyString, wxPoint(10 + 100 * k, 20),
                                     wxSize(20, iVStep - 7), wxTE_CENTER | wxTE_NO_VSCROLL, wxDefaultValidator,
                                     wxString::Format("InpWrdEDs[%d]", index));
        field->SetFont(font);
        field->Hide();
        field->Connect(wxEVT_TEXT, wxCommandEventHandler(MainDialog::txtKillFcsEvents), nullptr, this);
        field->Connect(wxEVT_LEFT_DCLICK, wxMouseEventHandler(MainDialog::txt0_MouseDClick), nullptr, this);
        InpWrdEDs[index] = field;
    }
}

void MainDialog::ShowRating() {
    const double daysLeft = CountDaysLeft(session);
    setRatingLabel(wxString::FromUTF8(ratingLabelPlain(session.fRating, daysLeft)));
    session.fDayToAimPrev = daysLeft;
}

void MainDialog::setRatingLabel(const wxString& text) {
    stInfo->SetLabel(text);
    // The label is as wide as its text and never narrower than the widest
    // score, so that the buttons beside it stay put as the score grows.
    const int need = std::max(stInfo->GetTextExtent(text).x, stInfo->GetTextExtent("100.0000").x);
    stInfo->SetMinSize(wxSize(need + 6, -1));
    pnlLearn->Layout();
}

void MainDialog::ChooseTopAndNext() { chooseTopAndNext(db, settings, session); }

void MainDialog::preloadQueue() { ::preloadQueue(db, session); }

SoundParams MainDialog::soundParams() const {
    return {settings.fAddSoundTime, settings.iAdjustSLevel, settings.iPlaySpeed};
}

void MainDialog::StopRepeatLoop() {
    // A sound already playing finishes by itself.
    sound.setLoop(false);
    btnDoPlaySn->SetBitmapLabel(lxBitmap("Bmps/sound-off.png"));
}

void MainDialog::OnCloseDialog(wxCloseEvent& event) { Destroy(); }

void MainDialog::onPageChanging(wxBookCtrlEvent& event) { event.Skip(); }

bool MainDialog::learnPageShown() const { return nbPages->GetSelection() == kPageLearn; }

void MainDialog::onPageChanged(wxBookCtrlEvent& event) {
    event.Skip();
    const int page = event.GetSelection();
    if (event.GetOldSelection() == kPageSetting) {
        GetParameters();
        bModulesSetWasChanged = true;
    }

    if (page == kPageLearn) {
        if (bModulesSetWasChanged) {
            bModulesSetWasChanged = false;
            showProgress(trs("Prepare sounds"), 2, 100);
            ChooseTopAndNext();
            PrepareSounds();
            hideProgress();
        }
        // The same sentence comes back as the learner left it: tiles, answer
        // in progress, typed words and the state of Next.
        if (!keepBoard()) ShowTopItem();
        return;
    }

    StopRepeatLoop();
    syncListRows(page);
    switch (page) {
        case kPageEdit:
            showEditPage();
            break;
        case kPageGraphs:
            reloadHistoryWhenChanged(db, session);
            ShowGrphs();
            break;
        case kPageStatistic:
            stSentsNum->SetLabel(cFormat("%i", session.iItemN));
            stWordsNum->SetLabel(cFormat("%i", iWordsStN));
            pnlStatistic->Layout();  // the labels sized themselves to the new text
            break;
        case kPageSetting:
            SetParameters();
            break;
        case kPageAbout:
            showAboutPage();
            break;
        default:  // the List page draws itself on demand
            break;
    }
}

void MainDialog::showAboutPage() { htmlAbout->SetPage(aboutPageText(wxString::FromUTF8(shippedFile(pageInLanguage(kAboutPage))), wxString::FromUTF8(sVersion))); }

void MainDialog::pnlWordsPaint(wxPaintEvent& event) {
    wxPaintDC dc(pnlWords);
    dc.Blit(0, 0, 999, 500, dcWords.get(), 0, 0);
}

void MainDialog::SetParameters() {
    const Settings& s = settings;
    int pause = 0;
    switch (s.iPlayDelay) {
        case 2: pause = 1; break;
        case 5: pause = 2; break;
        case 10: pause = 3; break;
        case 20: pause = 4; break;
        default: pause = 0; break;
    }
    chcSndPause->SetSelection(pause);
    txtAddSTime->ChangeValue(cFormat("%.1f", s.fAddSoundTime));
    txtMaxTimesPzzl->ChangeValue(cFormat("%i", s.iMaxTimesPzzl));
    txtMaxWordInput->ChangeValue(cFormat("%i", s.iMaxWordInput));
    txtMaxVoiceRcrd->ChangeValue(cFormat("%i", s.iMaxVoiceRcrd));
    chkDoInpWords->SetValue(s.iDoInpWords != 0);
    chkShowNextSntc->SetValue(s.iShowNextSntc != 0);
    chkWorkWOldSntc->SetValue(s.iWorkWOldSntc != 0);
    chkAdjustSLevel->SetValue(s.iAdjustSLevel != 0);
    // Values come clamped; a choice that still names no item shows the first.
    const auto inRange = [](int v, unsigned count) { return v >= 0 && static_cast<unsigned>(v) < count; };
    rbxDictionary->SetSelection(inRange(s.iDictionary, rbxDictionary->GetCount()) ? s.iDictionary : 0);
    chcRecordingMod->SetSelection(inRange(s.iRecordingMod, chcRecordingMod->GetCount()) ? s.iRecordingMod : 0);
}

void MainDialog::GetParameters() {
    using namespace setting_limits;
    Settings& s = settings;
    const double addTime = cToDouble(txtAddSTime->GetValue().utf8_str());
    s.fAddSoundTime = clampAddSoundTime(addTime);

    int n = clampedField(txtMaxTimesPzzl, kMaxTimesPzzlLow, kMaxTimesPzzlHigh);
    // A maximum the ratings were not recomputed for is not taken: the
    // setting and the ratings stay in step (the database said why).
    if (n != s.iMaxTimesPzzl && recomputePuzzleRatings(db, n)) s.iMaxTimesPzzl = n;
    s.iMaxWordInput = clampedField(txtMaxWordInput, kMaxWordInputLow, kMaxWordInputHigh);
    n = clampedField(txtMaxVoiceRcrd, kMaxVoiceRcrdLow, kMaxVoiceRcrdHigh);
    if (n != s.iMaxVoiceRcrd && recomputeRecordingRatings(db, n)) s.iMaxVoiceRcrd = n;

    s.iDoInpWords = chkDoInpWords->GetValue() ? 1 : 0;
    s.iShowNextSntc = chkShowNextSntc->GetValue() ? 1 : 0;
    s.iDictionary = rbxDictionary->GetSelection();
    s.iWorkWOldSntc = chkWorkWOldSntc->GetValue() ? 1 : 0;
    s.iAdjustSLevel = chkAdjustSLevel->GetValue() ? 1 : 0;
}

void MainDialog::ChcSndPauseClick(wxCommandEvent& event) {
    static const int kDelays[] = {-1, 2, 5, 10, 20};
    const int sel = chcSndPause->GetSelection();
    settings.iPlayDelay = (sel >= 0 && sel < static_cast<int>(WXSIZEOF(kDelays))) ? kDelays[sel] : -1;
    sound.setPlayDelay(settings.iPlayDelay);
}

void MainDialog::onRecModeChanged(wxCommandEvent& event) {
    settings.iRecordingMod = std::clamp(chcRecordingMod->GetSelection(), 0, setting_limits::kRecordingModHigh);
}
