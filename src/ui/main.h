#pragma once
// The main window: the learning page and the six other pages. It is handed
// the settings and the study database (the application owns both, and closes
// the database) and owns the learning session, the sentence on the board, the
// sound desk and the view state of its pages. Its state is its own: callers
// ask for what they want through the operations below.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/timer.h>

#include "db/dbdeals.h"
#include "db/listrows.h"
#include "maker/speechdesk.h"
#include "puzzle/ELSentence.h"
#include "schedule/session.h"
#include "sound/sound.h"
#include "text/settings.h"
#include "ui/graphs.h"
#include "ui/gui.h"
#include "ui/sitelinks.h"

class BackupKeeper;
class CommentsFrame;
class Dictionary;
struct RecordingViewLayout;
class Images_Frame;
struct SentenceRow;

class MainDialog : public MainDialogBase {
public:
    // db is open and stays open when the window goes. dictionary: where picked
    // words go (the application's, which its key filter asks too). audio: the
    // sound back end (null: SDL2).
    MainDialog(wxWindow* parent, Settings& settings, DbDeals& db, Dictionary& dictionary,
               std::unique_ptr<AudioOut> audio = nullptr);
    ~MainDialog() override;

    // ---- what the application asks of the window
    // Makes the comments and pictures windows (the start-up does, before the
    // first sentence is shown): children of this window, hidden until their
    // buttons show them. Null before.
    void createSideWindows();
    CommentsFrame* commentsWindow() const { return cmntDialog; }
    Images_Frame* picturesWindow() const { return ImgsFrame; }
    // Reads the session's copy of the queue now (the start-up does once the
    // window is on screen) rather than at the first answer.
    void preloadQueue();
    // Called first when the window is destroyed, while every window and the
    // database are still there: the application writes its settings file here.
    void setClosingHook(std::function<void(MainDialog&)> hook) { onClosing = std::move(hook); }
    // The site's answer to the start-up's version query came (it may come
    // before or after this window is built): the help button shows the
    // notice when the site's version is newer.
    void showSiteVersion();

    // ---- the questions the window asks and the ways out it takes; tests put
    // their own in. The browser opens the site's page or the help page (the
    // help button, the About page's links, the comments window's link); the
    // clock gives the whole seconds of the UTC clock that the record and play
    // timers compare; askYesNo asks before a module is deleted, askShowAnswer
    // before the answer is shown (each true on Yes).
    void setBrowser(BrowserLauncher launcher) { browser = std::move(launcher); }
    // Opens url in the browser; when none can be started, the help page
    // shipped beside the program in a window of its own. True when either
    // is shown.
    bool openPage(const wxString& url);
    void setSoundTimerClock(std::function<long long()> clock) { soundTimerClock = std::move(clock); }
    void setAskYesNo(std::function<bool(const wxString& text, const wxString& caption)> ask) {
        askYesNo = std::move(ask);
    }
    void setAskShowAnswer(std::function<bool()> ask) { askShowAnswer = std::move(ask); }

    // ---- the learning page's keys. The application's key filter sees every
    // key of the window (they still go on to their own handlers) and asks for
    // these gestures while the learning page is shown.
    bool learnPageShown() const;
    // Shift is held, or no longer: while it is held, moving the pointer drags
    // the tile under it as the left button would.
    void setShiftHeld(bool held);
    // A key went up: a tile dragged with Shift is dropped where it is.
    void keyReleased();
    // A fresh press of Ctrl: the next sentence when the line is right, else
    // the next typing box (2 -> 1 -> 0), else the tile under the pointer goes
    // to the end of the answer.
    void ctrlGesture();
    // A key in recording mode: '1' the next sentence when the recording is
    // done, '2' plays the recording, '3' records, '4' plays the sentence,
    // '5' the next slower speed of the sentence's sound (after the slowest,
    // full speed again).
    void recordingKey(int code);
    // A window of the program that held the keys (a message box, the
    // dictionary's window) has closed: the learning page takes them back, as a
    // window manager would hand them (there may be none).
    void takeKeysBack();

    // ---- the learner's data on the Setting page (main_data.cpp). The
    // application's copies of the study database (null: none are made, as in
    // most tests): a module is deleted and the word statistics are counted
    // again only after a copy, and "Restore a backup…" lists them. What the
    // application does with the copy chosen there: it closes this window and
    // the database, puts the copy in place and starts the program again.
    // Where "Export to Anki…" writes: a file dialog by default (empty:
    // cancelled).
    void setBackups(BackupKeeper* keeper) { backups = keeper; }
    void setRestoreChosenCopy(std::function<void(const std::string& copy)> restore) {
        restoreChosenCopy = std::move(restore);
    }
    void setAskExportFile(std::function<wxString(const wxString& suggestedName)> ask) {
        askExportFile = std::move(ask);
    }

    // ---- the learning page (main_learn.cpp, main_board.cpp)
    // Puts the session's top sentence on the board.
    void ShowTopItem();
    // Redraws the board from the sentence model.
    void ShowSentence();
    // Runs the check and enables "Next sentence" exactly when the line is right.
    void DoCheckSentence();
    // Records the answer and shows the next sentence.
    void NextBtnClick();
    // One step of the board's gestures, the pointer at (x, y) with the buttons
    // as given.
    void TreatMouseEvents(int x, int y, bool leftDown, bool rightDown);
    // Sends the active tile to the end of the answer (right button, Ctrl).
    void RightButtonPress(bool showAndCheck);
    // Hands a word to the dictionary as the Setting page chose: the plug-in,
    // given this window and the pointer's position, or the clipboard way.
    // Callers: the board's and the typing boxes' double-clicks, a selection
    // in the texts around the board, the word statistics grid.
    void ShowDictionary(std::string word);
    // Redraws the Graphs page from the session's history.
    void ShowGrphs();

    // ---- the other pages
    // The Setting page's controls from the settings, and back. Leaving the
    // page with a new puzzle or recording maximum recomputes the stored
    // ratings of every sentence.
    void SetParameters();
    void GetParameters();
    // Counts the words of all sentences again and sizes their list.
    void GetStatistic();
    // Imports a module file (.txt or .zip) as the "Add module" button does and
    // updates the lists; the import's result.
    int addModuleFrom(const std::string& path);

    // Timer ids: the record timer runs while the learner's voice is recorded,
    // the play timer while the sentence is played in recording mode.
    static constexpr int kRecordTimerId = 5999;
    static constexpr int kPlayTimerId = 6000;

protected:
    void OnCloseDialog(wxCloseEvent& event) override;
    void onPageChanged(wxBookCtrlEvent& event) override;
    void onPageChanging(wxBookCtrlEvent& event) override;
    void pnlWordsPaint(wxPaintEvent& event) override;
    void ChcSndPauseClick(wxCommandEvent& event) override;
    void onRecModeChanged(wxCommandEvent& event) override;
    void pnlOnMouseEvents(wxMouseEvent& event) override;
    void pnlOnMouseDClick(wxMouseEvent& event) override;
    void BtnNextSentClick(wxCommandEvent& event) override;
    void onAddMdlAddEvent(wxCommandEvent& event) override;
    void BtnSaveEditClick(wxCommandEvent& event) override;
    // The Learn page's sound buttons, "Show answer" and the rating label's
    // double-click (main_sound.cpp).
    void BtnSwchRcrdClick(wxCommandEvent& event) override;
    void BtnPlayRcrdClick(wxCommandEvent& event) override;
    void BtnRecordngClick(wxCommandEvent& event) override;
    void BtnDoPlaySnClick(wxCommandEvent& event) override;
    void BtnShowAnswClick(wxCommandEvent& event) override;
    void infoDClickEvent(wxMouseEvent& event) override;
    // The lists: the sentence list's double-click, the word statistics page,
    // the module list's switches, deletion and export.
    void onListGridDClick(wxGridEvent& event) override;
    void SearchWrdClick(wxCommandEvent& event) override;
    void OnWrdStatToggle1(wxCommandEvent& event) override;
    void OnWrdStatToggle2(wxCommandEvent& event) override;
    void OnWrdStatToggle3(wxCommandEvent& event) override;
    void WrdsStatDClick(wxGridEvent& event) override;
    void BtnGetSttstClick(wxCommandEvent& event) override;
    void MdlsListDClick(wxGridEvent& event) override;
    void onSelAllMdlEvent(wxCommandEvent& event) override;
    void onUnsAllMdlEvent(wxCommandEvent& event) override;
    void onMdlSavBtnEvent(wxCommandEvent& event) override;
    void onDelModlClickEvent(wxCommandEvent& event) override;
    // A selection in the texts above and below the board goes to the dictionary.
    void TxtFieldLUpClick(wxMouseEvent& event) override;
    // The Graphs page, the side windows' buttons, the site links
    // (main_views.cpp).
    void pnlGraphsPaint(wxPaintEvent& event) override;
    void pnlGraphsMEvents(wxMouseEvent& event) override;
    void BtnShowImgsClick(wxCommandEvent& event) override;
    void BtnShowCmntClick(wxCommandEvent& event) override;
    void onBtnGoToSiteClick(wxCommandEvent& event) override;
    void OnAboutLinkClicked(wxHtmlLinkEvent& event) override;

    // Ticks of both timers.
    void OnProgressTimer(wxTimerEvent& event);
    // Events of the three typing fields.
    void txtKillFcsEvents(wxCommandEvent& event);
    void txt0_MouseDClick(wxMouseEvent& event);
    // The Setting page's "Make module…" button (main_makemodule.cpp): opens
    // the dialog that makes a module from a recording and imports it.
    void onMakeModuleClick(wxCommandEvent& event);
    // The Setting page's "Export to Anki…" and "Restore a backup…" buttons.
    void onExportAnkiClick(wxCommandEvent& event);
    void onRestoreClick(wxCommandEvent& event);

private:
    // The window tests' subclass (tests/ui/main_window_support.h) names, one
    // by one, the pieces of state below that they look at where no control
    // and no row of the database shows them.
    friend struct TestWindow;

    // Pieces of the window's life that the learning and sound sources provide.
    void ChooseTopAndNext();   // session.iTopItem and iNxtItem afresh
    void StartWorkers();       // loader, player, recorder
    void StopWorkers();        // ask all three to end and wait for them
    void PrepareSounds();      // the sounds of the top and the next sentence, an empty recording
    void LoadHistory();        // session.vcAnswPn and the initial view of the Graphs page
    void StopRepeatLoop();     // end the automatic repeat of the sentence sound
    void ShowRating();         // the rating label at start
    void setRatingLabel(const wxString& text);  // the label shows the whole of text
    SoundParams soundParams() const;  // what the loader needs of the settings
    // Seams between the learning loop and the sound: the learning side calls
    // them, the sound side implements them (main_sound.cpp).
    // After Next (top: the sentence now on top, next: the one chosen to
    // follow): the prepared sound becomes current, the loader prepares next.
    void SwapSoundsOnNext(int top, int next);
    void ShowRecordingView();  // the board of a sentence in recording mode (level graphs)
    // A sound the loader made, on the GUI thread: the sound desk takes it;
    // the recording view shows the sentence's graph once it is there.
    void onSoundReady(const SoundReady& ready);
    // The level graph of a WAV image on dc over the rectangle (left, top,
    // width, height); clear draws the rectangle first. capacity: the image's
    // bytes, readable: those that may be read now (see SoundGraphLines). The
    // int and the two floats are not used.
    void ShowSndsGrph(const unsigned char* image, size_t capacity, size_t readable, wxDC* dc, int left, int top,
                      int width, int height, int, float, float, bool clear);
    void stopSoundTimers();                          // ends a timed playback or recording
    void showNothingRecorded();  // says on the board that the microphone gave nothing
    void contextToTextBefore(const wxString& line);  // the context, an empty line, line
    void drawRecordingGraphs(bool sentence, bool recording);  // the recording view's graphs
    // The board's paper below the tiles (all of it in the recording view),
    // both level graphs and the comparison.
    void drawRecordingPanel();
    // The level graphs and the comparison are on the board: the recording
    // view, or a sentence shown as a puzzle in recording mode.
    bool recordingGraphsShown() const { return m_recordingView || m_tilesHeight > 0; }
    RecordingViewLayout recordingLayout() const;  // where they are
    void compareRecording();                          // sends the recording to the speech desk
    void onSpeechReport(const makemodule::SpeechReport& report);
    void drawSpeechComparison();                      // the words, the score and the pitch curves
    void dropTile(int act, int active, int boardW, int boardH);
    // A tile let go before it really moved goes back where it was taken from
    // (true); a real drag is a drop (false).
    bool putBackClickedTile(int active);
    // The comments and pictures windows follow the sentence on the board
    // (null: no sentence).
    void showInSideWindows(const SentenceRow* row);
    void makeSurfaces();
    void sizeGrids();
    void makeTypingFields();
    // Chooses the tiles to type from the typing keys (fillWordsTypingAndStatInfo)
    // and puts an empty box of the tile's size on each; sets ActInpWds, iActInpWN.
    void setUpTypingBoxes(int* products, int* indices);
    void nextTypingBox();  // Ctrl among the typing boxes
    void setWordOrder(int order);
    void syncListRows(int page);  // the lists shown on page as long as their tables
    void modulesChanged();  // the module list redrawn, the sounds to be prepared again
    void addMakeModuleButton();
    // The sentence's sound's speed (main_sound.cpp): its choice beside the
    // play button and the key '5' set it; the loader makes both sounds again
    // at the new one.
    void addSpeedChoice();
    void setPlaySpeed(int percent);
    void addDataButtons();
    // Runs `then` once a copy of the study database is made (at once without
    // a keeper). When no copy can be made, askWithoutCopy is asked after the
    // reason, and `then` runs on Yes.
    void afterACopy(const wxString& askWithoutCopy, std::function<void()> then);
    void copyEnded();  // the buttons that wait for a copy work again
    void deleteModuleNow(long long id);
    void showEditPage();
    void showAboutPage();

    // ---- handed in by the application, which owns them
    Settings& settings;
    DbDeals& db;
    Dictionary& dictionary;

    // ---- the learning state the window owns
    LearningSession session;
    ELSentence sentence;  // the sentence on the board
    SoundDesk sound;

    // ---- the questions and ways out (see the setters)
    std::function<void(MainDialog&)> onClosing;
    BrowserLauncher browser;
    std::function<long long()> soundTimerClock;
    std::function<bool(const wxString& text, const wxString& caption)> askYesNo;
    std::function<bool()> askShowAnswer;
    BackupKeeper* backups = nullptr;
    std::function<void(const std::string& copy)> restoreChosenCopy;
    std::function<wxString(const wxString& suggestedName)> askExportFile;
    bool m_copying = false;  // a copy asked for by afterACopy is under way

    // ---- child windows made at run time
    CommentsFrame* cmntDialog = nullptr;
    Images_Frame* ImgsFrame = nullptr;
    wxButton* btnMakeMdl = nullptr;
    wxChoice* chcSpeed = nullptr;  // the sentence sound's speed, beside its play button
    wxButton* btnExportAnki = nullptr;
    wxButton* btnRestore = nullptr;
    wxTextCtrl* InpWrdEDs[3] = {};  // the typing fields on the board

    // ---- the three lists (main_lists.cpp, main_modules.cpp). The rows are
    // drawn from the database; these keep the row ids in each list's order.
    ListOrder sentenceOrder{kSentenceListOrder};
    ListOrder wordOrder{kWordOrderAbc};
    ListOrder moduleOrder{kModuleListOrder};
    int iWrdStatToggle = 1;  // order of the word statistics: 1 alphabetical, 2 by occurrences, 3 by typings

    // ---- drawing surfaces, made once by the constructor
    wxFont fntBoard;                                // the board font (tiles are measured with it)
    std::unique_ptr<wxBitmap> bmpWordsBack;         // ruled paper of the board, 1000 x 500
    std::unique_ptr<wxMemoryDC> dcWordsBack;
    std::unique_ptr<wxBitmap> bmpWords;             // the composed board, 1000 x 500
    std::unique_ptr<wxMemoryDC> dcWords;
    std::unique_ptr<wxBitmap> bmpGraphs;            // the Graphs page picture, 1000 x 600
    std::unique_ptr<wxMemoryDC> dcGraphs;
    wxTimer* tmRecord = nullptr;
    wxTimer* tmPlay = nullptr;

    // ---- view state of the learning page
    bool bModulesSetWasChanged = false;  // modules or settings may have changed since the sounds were made
    int iVStep = 46;                     // row height of the board: text height of "III" in the board font + 20
    int iWordsStN = 0;                   // rows in wrdstt
    int iActInpWN = 0;                   // typing fields in use (0..3)
    int ActInpWds[3] = {-1, -1, -1};     // tile index typed in each field; -1 = field not in use
    // The board's gestures.
    int iGlbActWord = -1;                // tile under the pointer or being dragged; -1 = none
    int iM_X = 0, iM_Y = 0;              // pointer position of the last mouse event handled
    bool bM_leftDown = false, bM_rightDown = false;  // button state of the last mouse event handled
    bool bKey_MOD_SHIFT = false;         // Shift is held: moving the mouse drags
    // The tile in hand since the left button took it, and where it lay then:
    // let go before it moved a few pixels (a click), it goes back there.
    struct HeldTile {
        int tile, x, y, row;
    };
    std::optional<HeldTile> m_held;
    // Where the tiles stood before the last left press that began a click, so
    // that a double-click (a look-up) can leave the board as it was.
    struct TilePlace {
        int x, y, row;
        uint32_t colour;
    };
    struct BoardBeforeClick {
        long time;  // of the press
        int x, y;   // where it was
        std::vector<TilePlace> tiles;
    };
    std::optional<BoardBeforeClick> m_beforeClick;
    // The record and play timers: length of the sound and the second it started.
    float fTLen = 1.0f;
    long long iStrtL = 0;
    long long iStrtR = 0;
    // The Graphs page's view (pan and zoom) and its mouse state.
    GraphsView graphs;
    bool m_recordingView = false;  // the board shows the recording view
    // In recording mode a sentence shown as a puzzle keeps its tiles in the
    // board's upper m_tilesHeight pixels, the level graphs and the comparison
    // below them; 0 otherwise.
    int m_tilesHeight = 0;
    // The recording view's comparison of the last recording with the
    // sentence's own sound (main_sound.cpp): made by the speech desk after
    // the record timer ends, shown above the level graphs, its score stored.
    struct SpeechView {
        int sentenceId = -1;        // the sentence compared (or being compared)
        unsigned long ticket = 0;   // the command whose report is awaited; 0: none
        std::optional<makemodule::Comparison> result;
        wxString failure;           // for the learner when it could not be compared
    } speechView;
    std::unique_ptr<makemodule::SpeechDesk> speechDesk;  // from the first recording until the workers end
    bool m_typingHintSaid = false;  // the learner was told how to get typing
    // The sentence's masked line of recording mode, made before a puzzle
    // layout shuffles the tiles (the line follows the sentence's order).
    wxString m_recordingLine;
    // What the board was laid out for; while that stays the same, going back
    // to the learning page keeps the board exactly as it was.
    struct BoardFor {
        int item;
        bool topIsOld;  // as chosen, before the layout looked at the sentence
        bool recording;
        int recordingMode;
        bool typing;
        bool showNext;
        bool byChr;
        bool operator==(const BoardFor&) const = default;
    };
    BoardFor boardFor() const;
    // Shows the board as it was left when it is still the one for the
    // session's top sentence; false when it must be laid out afresh.
    bool keepBoard();
    std::optional<BoardFor> m_board;  // none: nothing laid out that can be kept
    bool m_topIsOldShown = false;     // bTopIsTheOld as the layout left it
    int m_editItem = -1;           // the sentence the Edit page's fields were filled from
};

// "About.htm" with every "__VERSION__" replaced, or "Version:<version>" when
// the file is missing.
wxString aboutPageText(const wxString& file, const wxString& version);
