/*
 * Declares the main window's base class: the controls of its seven pages as protected pointers,
 * one empty virtual handler per connected event, and the private list of connections that the
 * constructor fills and unwire empties. A derived window overrides the handlers it needs; every
 * one it leaves calls Skip, so the event goes on to default processing.
 */
#pragma once
// Layout of the main window: every control of the seven pages, their events
// wired to virtual handlers that do nothing here. MainDialog fills them in.
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/html/htmlwin.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

// No resize border or maximize box: together with the equal size hints in the constructor the
// window keeps one size.
#define MAINDIALOG_STYLE (wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxTAB_TRAVERSAL)

// Notebook page indices, in the order the pages are added.
enum MainPage {
    // Reordering the AddPage calls in the constructor means renumbering these.
    kPageLearn = 0,
    kPageEdit = 1,
    kPageList = 2,
    kPageGraphs = 3,
    kPageStatistic = 4,
    kPageSetting = 5,
    kPageAbout = 6,
};

class MainDialogBase : public wxFrame {
public:
    // The default size equals the size hints the constructor sets, and those hints bound whatever
    // size is passed here.
    MainDialogBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = _("Lexorin"),
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(700, 590),
                   long style = MAINDIALOG_STYLE);
    ~MainDialogBase() override;

    // Number of event connections the constructor made (and the destructor undoes).
    size_t connectionCount() const { return m_wires.size(); }

protected:
    // The notebook and every control below are children of this window and are destroyed with it.
    wxNotebook* nbPages;

    // Learn
    wxPanel* pnlLearn;
    wxTextCtrl* txtBefore;
    wxPanel* pnlWords;
    wxTextCtrl* txtAfter;
    wxBitmapButton* btnNextSent;
    wxBitmapButton* btnShowAnsw;
    // Rating label; double-clicking it reaches infoDClickEvent.
    wxStaticText* stInfo;
    wxBitmapButton* btnSwchRcrd;
    wxBitmapButton* btnPlayRcrd;
    wxBitmapButton* btnRecordng;
    wxBitmapButton* btnStopSnd;
    wxBitmapButton* btnDoPlaySn;
    wxBitmapButton* btnShowImgs;
    wxBitmapButton* btnShowCmnt;
    wxBitmapButton* btnGoToSite;

    // Edit
    wxPanel* pnlEdit;
    wxTextCtrl* txtEditBefore;
    wxTextCtrl* txtEditSentence;
    wxTextCtrl* txtEditAfter;
    wxBitmapButton* btnSaveEdit;
    wxStaticText* stEditSaved;  // says whether "Save changes" stored the texts

    // List
    wxPanel* pnlList;
    // Backed by a RowCountTable the grid owns.
    wxGrid* grdList;

    // Graphs
    wxPanel* pnlGraphsPage;
    wxPanel* pnlGraphs;

    // Statistic
    wxPanel* pnlStatistic;
    wxTextCtrl* txtSearchWrd;
    // The ABC, 123 and Inp toggles in that order; only the first starts pressed.
    wxToggleButton* tglWrdStat1;
    wxToggleButton* tglWrdStat2;
    wxToggleButton* tglWrdStat3;
    wxGrid* grdWrdsStat;
    wxStaticText* stSentsLabel;
    wxStaticText* stSentsNum;
    wxStaticText* stWordsLabel;
    wxStaticText* stWordsNum;
    wxButton* btnGetSttst;

    // Setting
    wxPanel* pnlSetting;
    wxStaticText* stModules;
    wxGrid* grdMdlsList;
    wxBitmapButton* btnAddMdl;
    wxBitmapButton* btnSelAllMdl;
    wxBitmapButton* btnUnsAllMdl;
    wxBitmapButton* btnMdlSav;
    wxBitmapButton* btnDelModl;
    wxStaticText* stDictionary;
    // Index 0 is the dictionary window entry, 1 the clipboard entry.
    wxRadioBox* rbxDictionary;
    wxTextCtrl* txtAddSTime;
    // Selection index 0 to 4, over the no-repeat entry and 2, 5, 10 and 20 seconds.
    wxChoice* chcSndPause;
    wxCheckBox* chkShowNextSntc;
    wxCheckBox* chkDoInpWords;
    wxTextCtrl* txtMaxTimesPzzl;
    wxTextCtrl* txtMaxWordInput;
    wxTextCtrl* txtMaxVoiceRcrd;
    wxCheckBox* chkWorkWOldSntc;
    // Selection index 0 to 2: with puzzle, puzzle done, only recording.
    wxChoice* chcRecordingMod;
    wxCheckBox* chkAdjustSLevel;

    // About
    wxPanel* pnlAbout;
    wxHtmlWindow* htmlAbout;

    // With Skip the frame's default close processing still runs, so without an override closing
    // destroys the window.
    virtual void OnCloseDialog(wxCloseEvent& event) { event.Skip(); }
    virtual void onPageChanged(wxBookCtrlEvent& event) { event.Skip(); }
    virtual void onPageChanging(wxBookCtrlEvent& event) { event.Skip(); }
    virtual void TxtFieldLUpClick(wxMouseEvent& event) { event.Skip(); }
    virtual void pnlOnMouseDClick(wxMouseEvent& event) { event.Skip(); }
    // Receives all 13 mouse event types of the words panel, double clicks included.
    virtual void pnlOnMouseEvents(wxMouseEvent& event) { event.Skip(); }
    virtual void pnlWordsPaint(wxPaintEvent& event) { event.Skip(); }
    virtual void BtnNextSentClick(wxCommandEvent& event) { event.Skip(); }
    virtual void BtnShowAnswClick(wxCommandEvent& event) { event.Skip(); }
    virtual void infoDClickEvent(wxMouseEvent& event) { event.Skip(); }
    virtual void BtnSwchRcrdClick(wxCommandEvent& event) { event.Skip(); }
    virtual void BtnPlayRcrdClick(wxCommandEvent& event) { event.Skip(); }
    virtual void BtnRecordngClick(wxCommandEvent& event) { event.Skip(); }
    virtual void BtnDoPlaySnClick(wxCommandEvent& event) { event.Skip(); }
    virtual void BtnShowImgsClick(wxCommandEvent& event) { event.Skip(); }
    virtual void BtnShowCmntClick(wxCommandEvent& event) { event.Skip(); }
    virtual void onBtnGoToSiteClick(wxCommandEvent& event) { event.Skip(); }
    virtual void BtnSaveEditClick(wxCommandEvent& event) { event.Skip(); }
    virtual void onListGridDClick(wxGridEvent& event) { event.Skip(); }
    virtual void pnlGraphsMEvents(wxMouseEvent& event) { event.Skip(); }
    virtual void pnlGraphsPaint(wxPaintEvent& event) { event.Skip(); }
    virtual void SearchWrdClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnWrdStatToggle1(wxCommandEvent& event) { event.Skip(); }
    virtual void OnWrdStatToggle2(wxCommandEvent& event) { event.Skip(); }
    virtual void OnWrdStatToggle3(wxCommandEvent& event) { event.Skip(); }
    virtual void WrdsStatDClick(wxGridEvent& event) { event.Skip(); }
    virtual void BtnGetSttstClick(wxCommandEvent& event) { event.Skip(); }
    virtual void MdlsListDClick(wxGridEvent& event) { event.Skip(); }
    virtual void onAddMdlAddEvent(wxCommandEvent& event) { event.Skip(); }
    virtual void onSelAllMdlEvent(wxCommandEvent& event) { event.Skip(); }
    virtual void onUnsAllMdlEvent(wxCommandEvent& event) { event.Skip(); }
    virtual void onMdlSavBtnEvent(wxCommandEvent& event) { event.Skip(); }
    virtual void onDelModlClickEvent(wxCommandEvent& event) { event.Skip(); }
    virtual void ChcSndPauseClick(wxCommandEvent& event) { event.Skip(); }
    virtual void onRecModeChanged(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAboutLinkClicked(wxHtmlLinkEvent& event) { event.Skip(); }

    // Disconnects the events the constructor connected (the destructor does
    // it too). A derived window that destroys the controls early calls it first.
    void unwire();

private:
    // One connection made by wire: the three values Disconnect needs to undo it.
    struct Wire {
        wxEvtHandler* source;
        wxEventType type;
        wxObjectEventFunction handler;
    };
    void wire(wxEvtHandler* source, wxEventType type, wxObjectEventFunction handler);
    void wireMouse(wxEvtHandler* source, wxObjectEventFunction handler);
    // Kept in connection order; unwire walks it backwards.
    std::vector<Wire> m_wires;
};
