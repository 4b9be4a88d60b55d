/*
 * Builds the main window's seven notebook pages, Learn through About, in one constructor. Each
 * control is created, styled and placed in box or flex-grid sizers, and each page is added in the
 * order the MainPage indices expect. After the layout, every event the pages need is connected to
 * a virtual handler through wire, which also records the connection in m_wires. unwire, run by the
 * destructor or earlier by a derived window, disconnects those records newest first. The
 * one-column list grids get a RowCountTable, so they hold only row counts and labels.
 */
#include "ui/gui.h"

#include <wx/sizer.h>
#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "ui/gridtable.h"
#include "ui/resources.h"

namespace {

// A text nobody can type into shows no caret; selecting a word for the
// dictionary still works.
void hideCaret(wxTextCtrl* field) {
#ifdef __WXGTK__
    // Under GTK a multi-line text control's handle can be a scrolled window wrapping the text
    // view, so the child is looked up before the caret is turned off; any other widget type is
    // left as it is.
    GtkWidget* w = field->GetHandle();
    if (w && GTK_IS_SCROLLED_WINDOW(w)) w = gtk_bin_get_child(GTK_BIN(w));
    if (w && GTK_IS_TEXT_VIEW(w)) gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(w), FALSE);
#endif
}

}  // namespace

namespace {

// A picture button with a thin frame: with the desktop theme's wide padding
// the Learn page's row of eleven buttons would not fit in the window.
class PictureButton : public wxBitmapButton {
public:
    PictureButton(wxWindow* parent, const wxBitmap& picture)
        : wxBitmapButton(parent, wxID_ANY, picture, wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW) {
#ifdef __WXGTK3__
        // Narrows the padding through CSS; the best size was already computed with the old
        // padding, so it is dropped and the initial size set again from the new one.
        GTKApplyCssStyle("*{padding:2px}");
        InvalidateBestSize();
        SetInitialSize();
#endif
    }
};

// The button is created as a child of parent, which destroys it with itself; the caller only keeps
// the pointer.
wxBitmapButton* bitmapButton(wxWindow* parent, const char* picture, const wxString& tip) {
    auto* b = new PictureButton(parent, lxBitmap(picture));
    b->SetToolTip(tip);
    return b;
}

// The look shared by the one-column lists of the Statistic and Setting pages.
void setUpListGrid(wxGrid* g, const wxString& columnLabel, const wxFont& labelFont) {
    // Starts with one row and one column; passing true hands the table to the grid, which deletes
    // it.
    g->SetTable(new RowCountTable(1, 1), true);
    g->EnableEditing(false);
    g->EnableGridLines(true);
    g->EnableDragGridSize(false);
    g->SetMargins(0, 0);
    // The column of 310 plus the 50-wide row labels gives 360, inside the 390 left of the
    // 400-pixel sizer column once the grid's border of 5 on each side is taken off.
    g->SetColSize(0, 310);
    g->EnableDragColMove(false);
    g->EnableDragColSize(false);
    g->SetColLabelSize(20);
    g->SetColLabelValue(0, columnLabel);
    g->SetColLabelAlignment(wxALIGN_CENTER, wxALIGN_CENTER);
    g->EnableDragRowSize(false);
    g->SetRowLabelSize(50);
    g->SetRowLabelAlignment(wxALIGN_RIGHT, wxALIGN_CENTER);
    g->SetLabelFont(labelFont);
    g->SetDefaultCellAlignment(wxALIGN_LEFT, wxALIGN_TOP);
}

}  // namespace

MainDialogBase::MainDialogBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                               const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
    // Equal minimum and maximum hints fix the window at 700 by 590, the constructor's default
    // size; MAINDIALOG_STYLE has no resize border either.
    SetSizeHints(wxSize(700, 590), wxSize(700, 590));

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    nbPages = new wxNotebook(this, wxID_ANY);

    // ---- Learn ----
    pnlLearn = new wxPanel(nbPages, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* learnSizer = new wxBoxSizer(wxVERTICAL);
    // Read-only, centred, word-wrapped and without a vertical scroll bar: the context text is
    // shown, never edited here.
    const long contextStyle = wxTE_MULTILINE | wxTE_READONLY | wxTE_CENTER | wxTE_WORDWRAP | wxTE_NO_VSCROLL;
    const wxFont contextFont(14, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString);

    txtBefore = new wxTextCtrl(pnlLearn, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, contextStyle);
    txtBefore->SetFont(contextFont);
    txtBefore->SetBackgroundColour(wxColour(244, 244, 244));
    // Proportions 2, 4 and 2 give the words panel half of the height left after the button row,
    // and each context field a quarter.
    learnSizer->Add(txtBefore, 2, wxEXPAND | wxALL, 1);

    pnlWords = new wxPanel(pnlLearn, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    learnSizer->Add(pnlWords, 4, wxEXPAND | wxALL, 1);

    txtAfter = new wxTextCtrl(pnlLearn, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, contextStyle);
    txtAfter->SetFont(contextFont);
    txtAfter->SetBackgroundColour(wxColour(244, 244, 244));
    // Done after both fields exist, since each needs its native handle.
    hideCaret(txtBefore);
    hideCaret(txtAfter);
    learnSizer->Add(txtAfter, 2, wxEXPAND | wxALL, 1);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    btnNextSent = bitmapButton(pnlLearn, "Bmps/next_onn.png", _("Next sentence"));
    btnNextSent->SetBitmapDisabled(lxBitmap("Bmps/next_off.png"));
    buttonRow->Add(btnNextSent, 0, wxALL, 2);
    btnShowAnsw = bitmapButton(pnlLearn, "Bmps/Teacher.png", _("Show answer"));
    buttonRow->Add(btnShowAnsw, 0, wxALL, 2);

    // The sample text sizes the label; with wxST_NO_AUTORESIZE that size stays when other text is
    // set later.
    stInfo = new wxStaticText(pnlLearn, wxID_ANY, _("77.77 123456"), wxDefaultPosition, wxDefaultSize,
                              wxALIGN_CENTRE | wxST_NO_AUTORESIZE);
    // A width of -1 turns wrapping off.
    stInfo->Wrap(-1);
    stInfo->SetFont(lxFont(12, wxFONTFAMILY_SWISS, "Sans"));
    stInfo->SetToolTip(_("Rating: your score, the average of the puzzle, typing and speaking ratings of all "
                         "your sentences, from 0 to 100"));
    buttonRow->Add(stInfo, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);

    btnSwchRcrd = bitmapButton(pnlLearn, "Bmps/microphone_off.png", _("Change mode"));
    // The disabled picture is the same as the normal one, so the button shows no separate off
    // picture.
    btnSwchRcrd->SetBitmapDisabled(lxBitmap("Bmps/microphone_off.png"));
    buttonRow->Add(btnSwchRcrd, 0, wxALL, 2);
    btnPlayRcrd = bitmapButton(pnlLearn, "Bmps/Pupil.png", _("Play recorded voice"));
    // Playing and recording start disabled; they stay off until a handler enables them.
    btnPlayRcrd->Enable(false);
    buttonRow->Add(btnPlayRcrd, 0, wxALL, 2);
    btnRecordng = bitmapButton(pnlLearn, "Bmps/Record2.png", _("Start voice recording"));
    btnRecordng->Enable(false);
    buttonRow->Add(btnRecordng, 0, wxALL, 2);
    btnStopSnd = bitmapButton(pnlLearn, "Bmps/StopRecord.png", _("Stop sound"));
    buttonRow->Add(btnStopSnd, 0, wxALL, 2);
    // Stretchable empty spacers here and after the comment button split the row into three groups:
    // the left buttons, the sound and view buttons, and the help button at the right edge.
    buttonRow->Add(0, 0, 1, wxEXPAND, 2);
    btnDoPlaySn = bitmapButton(pnlLearn, "Bmps/sound-off.png", _("Play/Stop sound"));
    buttonRow->Add(btnDoPlaySn, 0, wxALL, 2);
    btnShowImgs = bitmapButton(pnlLearn, "Bmps/Ims.png", _("Show/hide pictures"));
    buttonRow->Add(btnShowImgs, 0, wxALL, 2);
    btnShowCmnt = bitmapButton(pnlLearn, "Bmps/translate.png", _("Show/Hide comment"));
    buttonRow->Add(btnShowCmnt, 0, wxALL, 2);
    buttonRow->Add(0, 0, 1, wxEXPAND, 2);
    btnGoToSite = bitmapButton(pnlLearn, "Bmps/faq01.png", _("Get online help"));
    buttonRow->Add(btnGoToSite, 0, wxALL, 2);
    learnSizer->Add(buttonRow, 0, wxEXPAND, 0);

    pnlLearn->SetSizer(learnSizer);
    // true selects the page, so Learn shows first.
    nbPages->AddPage(pnlLearn, _("Learn"), true);

    // ---- Edit ----
    pnlEdit = new wxPanel(nbPages, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* editSizer = new wxBoxSizer(wxVERTICAL);
    const wxFont editFont = lxFont(12, wxFONTFAMILY_SWISS, "Tahoma");
    // The loop takes the address of each member pointer so it can assign the new control; all
    // three fields get proportion 1 and share the height equally.
    for (wxTextCtrl** field : {&txtEditBefore, &txtEditSentence, &txtEditAfter}) {
        *field = new wxTextCtrl(pnlEdit, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
        (*field)->SetFont(editFont);
        editSizer->Add(*field, 1, wxEXPAND | wxALL, 5);
    }
    auto* editRow = new wxBoxSizer(wxHORIZONTAL);
    btnSaveEdit = bitmapButton(pnlEdit, "Bmps/saveit.png", _("Save changes"));
    editRow->Add(btnSaveEdit, 0, wxALL, 5);
    // Starts empty; proportion 1 lets it take the row's width to the right of the save button.
    stEditSaved = new wxStaticText(pnlEdit, wxID_ANY, wxEmptyString);
    editRow->Add(stEditSaved, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    editSizer->Add(editRow, 0, wxEXPAND, 0);
    pnlEdit->SetSizer(editSizer);
    nbPages->AddPage(pnlEdit, _("Edit"), false);

    // ---- List ----
    pnlList = new wxPanel(nbPages, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* listSizer = new wxBoxSizer(wxVERTICAL);
    grdList = new wxGrid(pnlList, wxID_ANY, wxDefaultPosition, wxSize(600, 400));  // see htmlAbout
    // Four rows to start; wxGridSelectCells lets the user select single cells rather than whole
    // rows or columns.
    grdList->SetTable(new RowCountTable(4, 1), true, wxGrid::wxGridSelectCells);
    grdList->EnableEditing(false);
    grdList->EnableGridLines(true);
    grdList->EnableDragGridSize(false);
    grdList->SetMargins(0, 0);
    // Column and label widths are fixed here and dragging is off below, so the user sees only the
    // layout set in this block.
    grdList->SetColSize(0, 615);
    grdList->EnableDragColMove(false);
    grdList->EnableDragColSize(false);
    grdList->SetColLabelSize(30);
    grdList->SetColLabelValue(0, _("Sentences"));
    grdList->SetColLabelAlignment(wxALIGN_CENTER, wxALIGN_CENTER);
    // Only the first row gets 48 pixels here; other rows keep the grid's default height unless a
    // handler sets them.
    grdList->SetRowSize(0, 48);
    grdList->EnableDragRowSize(false);
    grdList->SetRowLabelSize(40);
    // Row labels sit at the top, matching the cells' top alignment below.
    grdList->SetRowLabelAlignment(wxALIGN_RIGHT, wxALIGN_TOP);
    grdList->SetLabelFont(lxFont(8, wxFONTFAMILY_SWISS, "Sans"));
    // The tooltip goes on the cell area only, so hovering over the labels shows none.
    grdList->GetGridWindow()->SetToolTip(
        _("A: answers given, G: puzzle rating (%), I: typing rating (8: nothing to type, 900: all typed), "
          "V: speaking rating (%), R: the lowest rating of its words, P: place in the queue, "
          "D: when it is due, and the days since the last answer.\n"
          "Bars: speaking (red), typing (green), puzzle (blue); the dot is green when the sentence is due."));
    grdList->SetDefaultCellFont(lxFont(12, wxFONTFAMILY_SWISS, "Lucida Console"));
    grdList->SetDefaultCellAlignment(wxALIGN_LEFT, wxALIGN_TOP);
    // The grid window's own font is set apart from the cell font above; its size comes from the
    // system's normal font rather than a fixed point size.
    grdList->SetFont(lxFont(wxNORMAL_FONT->GetPointSize(), wxFONTFAMILY_DEFAULT, "Lucida Console"));
    listSizer->Add(grdList, 1, wxEXPAND | wxALL, 5);
    pnlList->SetSizer(listSizer);
    nbPages->AddPage(pnlList, _("List"), false);

    // ---- Graphs ----
    pnlGraphsPage = new wxPanel(nbPages, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* graphsSizer = new wxBoxSizer(wxVERTICAL);
    pnlGraphs = new wxPanel(pnlGraphsPage, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    // The font is set on the inner panel, which gets the paint and mouse handlers below.
    pnlGraphs->SetFont(lxFont(8, wxFONTFAMILY_SWISS, "Tahoma"));
    graphsSizer->Add(pnlGraphs, 1, wxEXPAND | wxALL, 5);
    pnlGraphsPage->SetSizer(graphsSizer);
    nbPages->AddPage(pnlGraphsPage, _("Graphs"), false);

    // ---- Statistic ----
    pnlStatistic = new wxPanel(nbPages, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* statRow = new wxBoxSizer(wxHORIZONTAL);
    auto* statLeft = new wxBoxSizer(wxVERTICAL);
    // The left column keeps at least 400 pixels; the right column, added with proportion 1, takes
    // what the fixed window width leaves.
    statLeft->SetMinSize(wxSize(400, -1));
    auto* searchRow = new wxBoxSizer(wxHORIZONTAL);
    searchRow->SetMinSize(wxSize(-1, 40));
    txtSearchWrd = new wxTextCtrl(pnlStatistic, wxID_ANY, wxEmptyString);
    searchRow->Add(txtSearchWrd, 1, wxALL, 5);
    tglWrdStat1 = new wxToggleButton(pnlStatistic, wxID_ANY, _("ABC"));
    // ABC starts pressed; the three toggles are separate controls and nothing in this constructor
    // ties them together.
    tglWrdStat1->SetValue(true);
    tglWrdStat1->SetToolTip(_("By alphabetical order"));
    searchRow->Add(tglWrdStat1, 0, wxALL, 2);
    tglWrdStat2 = new wxToggleButton(pnlStatistic, wxID_ANY, _("123"));
    tglWrdStat2->SetToolTip(_("Bu number of occurrences"));
    searchRow->Add(tglWrdStat2, 0, wxALL, 2);
    tglWrdStat3 = new wxToggleButton(pnlStatistic, wxID_ANY, _("Inp"));
    tglWrdStat3->SetToolTip(_("By number of typing"));
    searchRow->Add(tglWrdStat3, 0, wxALL, 2);
    statLeft->Add(searchRow, 0, wxEXPAND, 0);
    grdWrdsStat = new wxGrid(pnlStatistic, wxID_ANY);
    // The words grid gets Tahoma labels and the modules grid on the Setting page Sans; otherwise
    // the two share setUpListGrid's look.
    setUpListGrid(grdWrdsStat, _("Word"), lxFont(8, wxFONTFAMILY_SWISS, "Tahoma"));
    statLeft->Add(grdWrdsStat, 1, wxEXPAND | wxALL, 5);
    statRow->Add(statLeft, 0, wxEXPAND, 0);

    auto* statRight = new wxBoxSizer(wxVERTICAL);
    const wxFont numberFont = lxFont(14, wxFONTFAMILY_SWISS, "Tahoma");
    stSentsLabel = new wxStaticText(pnlStatistic, wxID_ANY, _("Sentences:"), wxDefaultPosition, wxDefaultSize,
                                    wxALIGN_CENTER_HORIZONTAL);
    statRight->Add(stSentsLabel, 0, wxEXPAND | wxALL, 5);
    stSentsNum = new wxStaticText(pnlStatistic, wxID_ANY, _("1"), wxDefaultPosition, wxDefaultSize,
                                  wxALIGN_CENTER_HORIZONTAL);
    stSentsNum->SetFont(numberFont);
    statRight->Add(stSentsNum, 0, wxEXPAND | wxALL, 5);
    stWordsLabel = new wxStaticText(pnlStatistic, wxID_ANY, _("Words found:"), wxDefaultPosition, wxDefaultSize,
                                    wxALIGN_CENTER_HORIZONTAL);
    statRight->Add(stWordsLabel, 0, wxEXPAND | wxALL, 5);
    stWordsNum = new wxStaticText(pnlStatistic, wxID_ANY, _("5"), wxDefaultPosition, wxDefaultSize,
                                  wxALIGN_CENTER_HORIZONTAL);
    stWordsNum->SetFont(numberFont);
    statRight->Add(stWordsNum, 0, wxEXPAND | wxALL, 5);
    btnGetSttst = new wxButton(pnlStatistic, wxID_ANY, _("Get words statistic"));
    // The wide 25 border keeps the button clear of the numbers above and of the column edges.
    statRight->Add(btnGetSttst, 0, wxEXPAND | wxALL, 25);
    statRow->Add(statRight, 1, wxEXPAND, 0);
    pnlStatistic->SetSizer(statRow);
    nbPages->AddPage(pnlStatistic, _("Statistic"), false);

    // ---- Setting ----
    pnlSetting = new wxPanel(nbPages, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* setRow = new wxBoxSizer(wxHORIZONTAL);
    auto* setLeft = new wxBoxSizer(wxVERTICAL);
    setLeft->SetMinSize(wxSize(400, -1));
    stModules = new wxStaticText(pnlSetting, wxID_ANY, _("List of modules"));
    setLeft->Add(stModules, 0, wxALL, 5);
    grdMdlsList = new wxGrid(pnlSetting, wxID_ANY);
    setUpListGrid(grdMdlsList, _("Module name"), lxFont(8, wxFONTFAMILY_SWISS, "Sans"));
    grdMdlsList->GetGridWindow()->SetToolTip(
        _("Double-click a module to switch it off or on: only the sentences of modules switched on come up"));
    setLeft->Add(grdMdlsList, 1, wxEXPAND | wxALL, 5);
    auto* moduleButtons = new wxBoxSizer(wxHORIZONTAL);
    btnAddMdl = bitmapButton(pnlSetting, "Bmps/add-icon2.png", _("Add module"));
    moduleButtons->Add(btnAddMdl, 0, wxALL, 5);
    btnSelAllMdl = bitmapButton(pnlSetting, "Bmps/selall.png", _("Turn on all modules"));
    moduleButtons->Add(btnSelAllMdl, 0, wxALL, 5);
    btnUnsAllMdl = bitmapButton(pnlSetting, "Bmps/unselall.png", _("Turn off all modules"));
    moduleButtons->Add(btnUnsAllMdl, 0, wxALL, 5);
    btnMdlSav = bitmapButton(pnlSetting, "Bmps/saveit.png", _("Save texts for selected module"));
    moduleButtons->Add(btnMdlSav, 0, wxALL, 5);
    moduleButtons->Add(0, 0, 1, wxEXPAND, 5);
    btnDelModl = bitmapButton(pnlSetting, "Bmps/quit-icon.png", _("Delete selected module"));
    moduleButtons->Add(btnDelModl, 0, wxALL, 5);
    setLeft->Add(moduleButtons, 0, wxEXPAND, 0);
    setRow->Add(setLeft, 0, wxEXPAND, 0);

    auto* setRight = new wxBoxSizer(wxVERTICAL);
    stDictionary = new wxStaticText(pnlSetting, wxID_ANY, _("Dictionary"));
    setRight->Add(stDictionary, 0, wxALL, 5);
    // The radio box's indices follow this array: 0 is the first entry and is selected below.
    const wxString dictionaries[] = {_("DIZedadaruzu"), _("Ctrl+C, Ctrl+C (Lingvo etc.)")};
    rbxDictionary = new wxRadioBox(pnlSetting, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   WXSIZEOF(dictionaries), dictionaries, 3, wxRA_SPECIFY_ROWS);
    rbxDictionary->SetSelection(0);
    rbxDictionary->SetToolTip(_("Where a word you double-click goes: Lexorin's dictionary window, or the "
                                "clipboard and Ctrl+C twice for a desktop dictionary"));
    setRight->Add(rbxDictionary, 0, wxALL, 5);

    // Zero rows and two columns: the sizer starts a new row for every two items added.
    auto* form = new wxFlexGridSizer(0, 2, 0, 0);
    form->SetFlexibleDirection(wxBOTH);
    form->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    // The label says the same as its control when the pointer rests on it.
    auto addRow = [&](const wxString& label, wxWindow* control, const wxString& tip) {
        auto* text = new wxStaticText(pnlSetting, wxID_ANY, label);
        text->SetToolTip(tip);
        control->SetToolTip(tip);
        form->Add(text, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        form->Add(control, 0, wxALL | wxALIGN_CENTER_VERTICAL, 1);
    };
    // Width 70 with height -1 leaves the height to each control's default.
    const wxSize narrow(70, -1);
    txtAddSTime = new wxTextCtrl(pnlSetting, wxID_ANY, wxEmptyString, wxDefaultPosition, narrow);
    addRow(_("Add time to sound (s)"), txtAddSTime,
           _("Seconds of the recording added before and after each sentence"));
    // The choice's index, 0 to 4, follows this array; 0 is selected below.
    const wxString pauses[] = {_("Not"), _("2 s"), _("5 s"), _("10 s"), _("20 s")};
    chcSndPause = new wxChoice(pnlSetting, wxID_ANY, wxDefaultPosition, narrow, WXSIZEOF(pauses), pauses);
    chcSndPause->SetSelection(0);
    addRow(_("Sound repeating\ninterval (s)"), chcSndPause,
           _("How often the sentence's sound plays again on the Learn page while repeating is on"));
    chkShowNextSntc = new wxCheckBox(pnlSetting, wxID_ANY, wxEmptyString);
    chkShowNextSntc->SetValue(true);
    addRow(_("Show next sentence"), chkShowNextSntc,
           _("Show the sentence that follows under the board"));
    chkDoInpWords = new wxCheckBox(pnlSetting, wxID_ANY, wxEmptyString);
    chkDoInpWords->SetValue(true);
    addRow(_("Do input words"), chkDoInpWords,
           _("Type the ticked words of a sentence once its puzzle is mastered"));
    txtMaxTimesPzzl = new wxTextCtrl(pnlSetting, wxID_ANY, wxEmptyString, wxDefaultPosition, narrow);
    addRow(_("Max times of puzzle"), txtMaxTimesPzzl,
           _("Good puzzle answers that master a sentence's puzzle; typing comes after"));
    txtMaxWordInput = new wxTextCtrl(pnlSetting, wxID_ANY, wxEmptyString, wxDefaultPosition, narrow);
    addRow(_("Max for one word input"), txtMaxWordInput,
           _("Right typings of a word that make its typing rating full"));
    txtMaxVoiceRcrd = new wxTextCtrl(pnlSetting, wxID_ANY, wxEmptyString, wxDefaultPosition, narrow);
    addRow(_("Max of voice recordings"), txtMaxVoiceRcrd,
           _("Good recordings that make a sentence's speaking rating full"));
    chkWorkWOldSntc = new wxCheckBox(pnlSetting, wxID_ANY, wxEmptyString);
    addRow(_("Work with old sentences"), chkWorkWOldSntc,
           _("Now and then bring back a learned sentence for revision"));
    // The choice's index, 0 to 2, follows this array; 0 is selected below.
    const wxString modes[] = {_("With puzzle"), _("Puzzle is done"), _("Only recording")};
    chcRecordingMod = new wxChoice(pnlSetting, wxID_ANY, wxDefaultPosition, wxDefaultSize, WXSIZEOF(modes), modes);
    chcRecordingMod->SetSelection(0);
    // With the desktop's default font the widest item would push the choice
    // past the window's right edge.
    chcRecordingMod->SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    addRow(_("Voice recording mode"), chcRecordingMod,
           _("How recording mode drills: with the puzzle's tiles, once the puzzle is done, or recording only"));
    chkAdjustSLevel = new wxCheckBox(pnlSetting, wxID_ANY, wxEmptyString);
    addRow(_("Adjust sound level"), chkAdjustSLevel,
           _("Bring every sentence's sound to the same loudness"));
    setRight->Add(form, 0, wxEXPAND, 0);
    setRow->Add(setRight, 1, wxEXPAND, 0);
    pnlSetting->SetSizer(setRow);
    nbPages->AddPage(pnlSetting, _("Setting"), false);

    // ---- About ----
    pnlAbout = new wxPanel(nbPages, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* aboutSizer = new wxBoxSizer(wxVERTICAL);
    // A start size of its own (as the List grid): laid out in a hidden page
    // at the toolkit's tiny default size, its scroll bars get a negative width.
    htmlAbout = new wxHtmlWindow(pnlAbout, wxID_ANY, wxDefaultPosition, wxSize(600, 400), wxHW_SCROLLBAR_AUTO);
    aboutSizer->Add(htmlAbout, 1, wxEXPAND | wxALL, 5);
    pnlAbout->SetSizer(aboutSizer);
    nbPages->AddPage(pnlAbout, _("About"), false);

    mainSizer->Add(nbPages, 1, wxEXPAND, 0);
    SetSizer(mainSizer);
    // Layout runs once every page is in place; Centre then centres the fixed-size window in both
    // directions.
    Layout();
    Centre(wxBOTH);

    // ---- Events ----
    wire(this, wxEVT_CLOSE_WINDOW, wxCloseEventHandler(MainDialogBase::OnCloseDialog));
    wire(nbPages, wxEVT_NOTEBOOK_PAGE_CHANGED, wxNotebookEventHandler(MainDialogBase::onPageChanged));
    wire(nbPages, wxEVT_NOTEBOOK_PAGE_CHANGING, wxNotebookEventHandler(MainDialogBase::onPageChanging));
    // Both context fields share one handler for the left button's release.
    wire(txtBefore, wxEVT_LEFT_UP, wxMouseEventHandler(MainDialogBase::TxtFieldLUpClick));
    // wireMouse below also connects wxEVT_LEFT_DCLICK on this panel, so a double click has two
    // handlers; the base versions call Skip, so both run unless an override stops the event.
    wire(pnlWords, wxEVT_LEFT_DCLICK, wxMouseEventHandler(MainDialogBase::pnlOnMouseDClick));
    wireMouse(pnlWords, wxMouseEventHandler(MainDialogBase::pnlOnMouseEvents));
    wire(pnlWords, wxEVT_PAINT, wxPaintEventHandler(MainDialogBase::pnlWordsPaint));
    wire(txtAfter, wxEVT_LEFT_UP, wxMouseEventHandler(MainDialogBase::TxtFieldLUpClick));
    wire(btnNextSent, wxEVT_BUTTON, wxCommandEventHandler(MainDialogBase::BtnNextSentClick));
    wire(btnShowAnsw, wxEVT_BUTTON, wxCommandEventHandler(MainDialogBase::BtnShowAnswClick));
    // A double click on the rating label, which is not a button, reaches infoDClickEvent.
    wire(stInfo, wxEVT_LEFT_DCLICK, wxMouseEventHandler(MainDialogBase::infoDClickEvent));
    wire(btnSwchRcrd, wxEVT_BUTTON, wxCommandEventHandler(MainDialogBase::BtnSwchRcrdClick));
    wire(btnPlayRcrd, wxEVT_BUTTON, wxCommandEventHandler(MainDialogBase::BtnPlayRcrdClick));
    wire(btnRecordng, wxEVT_BUTTON, wxCommandEventHandler(MainDialogBase::BtnRecordngClick));
    wire(btnDoPlaySn, wxEVT_BUTTON, wxCommandEventHandler(MainDialogBase::BtnDoPlaySnClick));
    wire(btnShowImgs, wxEVT_BUTTON, wxCommandEventHandler(MainDialogBase::BtnShowImgsClick));
    wire(btnShowCmnt, wxEVT_BUTTON, wxCommandEventHandler(MainDialogBase::BtnShowCmntClick));
    wire(btnGoToSite, wxEVT_BUTTON, wxCommandEventHandler(MainDialogBase::onBtnGoToSiteClick));
    wire(btnSaveEdit, wxEVT_BUTTON, wxCommandEventHandler(MainDialogBase::BtnSaveEditClick));
    // Only double clicks on the List grid's labels are caught; its cells have no handler here.
    wire(grdList, wxEVT_GRID_LABEL_LEFT_DCLICK, wxGridEventHandler(MainDialogBase::onListGridDClick));
    wireMouse(pnlGraphs, wxMouseEventHandler(MainDialogBase::pnlGraphsMEvents));
    wire(pnlGraphs, wxEVT_PAINT, wxPaintEventHandler(MainDialogBase::pnlGraphsPaint));
    // wxEVT_TEXT fires on every change, including SetValue from code, so this handler runs at each
    // keystroke in the search field.
    wire(txtSearchWrd, wxEVT_TEXT, wxCommandEventHandler(MainDialogBase::SearchWrdClick));
    wire(tglWrdStat1, wxEVT_TOGGLEBUTTON, wxCommandEventHandler(MainDialogBase::OnWrdStatToggle1));
    wire(tglWrdStat2, wxEVT_TOGGLEBUTTON, wxCommandEventHandler(MainDialogBase::OnWrdStatToggle2));
    wire(tglWrdStat3, wxEVT_TOGGLEBUTTON, wxCommandEventHandler(MainDialogBase::OnWrdStatToggle3));
    // A double click on a word cell; the words grid's labels have no handler.
    wire(grdWrdsStat, wxEVT_GRID_CELL_LEFT_DCLICK, wxGridEventHandler(MainDialogBase::WrdsStatDClick));
    wire(btnGetSttst, wxEVT_BUTTON, wxCommandEventHandler(MainDialogBase::BtnGetSttstClick));
    // A double click on a module cell, the action the grid's tooltip describes.
    wire(grdMdlsList, wxEVT_GRID_CELL_LEFT_DCLICK, wxGridEventHandler(MainDialogBase::MdlsListDClick));
    wire(btnAddMdl, wxEVT_BUTTON, wxCommandEventHandler(MainDialogBase::onAddMdlAddEvent));
    wire(btnSelAllMdl, wxEVT_BUTTON, wxCommandEventHandler(MainDialogBase::onSelAllMdlEvent));
    wire(btnUnsAllMdl, wxEVT_BUTTON, wxCommandEventHandler(MainDialogBase::onUnsAllMdlEvent));
    wire(btnMdlSav, wxEVT_BUTTON, wxCommandEventHandler(MainDialogBase::onMdlSavBtnEvent));
    wire(btnDelModl, wxEVT_BUTTON, wxCommandEventHandler(MainDialogBase::onDelModlClickEvent));
    wire(chcSndPause, wxEVT_CHOICE, wxCommandEventHandler(MainDialogBase::ChcSndPauseClick));
    wire(chcRecordingMod, wxEVT_CHOICE, wxCommandEventHandler(MainDialogBase::onRecModeChanged));
    wire(htmlAbout, wxEVT_HTML_LINK_CLICKED, wxHtmlLinkEventHandler(MainDialogBase::OnAboutLinkClicked));
}

// Disconnects while this object is still a MainDialogBase; the wxFrame base destroys the controls
// only afterwards.
MainDialogBase::~MainDialogBase() { unwire(); }

void MainDialogBase::unwire() {
    // Newest connections are undone first, the reverse of the order wire recorded them; Disconnect
    // gets the same type, handler and sink that Connect got.
    for (auto it = m_wires.rbegin(); it != m_wires.rend(); ++it)
        it->source->Disconnect(it->type, it->handler, nullptr, this);
    // Emptied so a second call, as from the destructor after a derived window's own call, finds
    // nothing to disconnect.
    m_wires.clear();
}

void MainDialogBase::wire(wxEvtHandler* source, wxEventType type, wxObjectEventFunction handler) {
    // The sink is this window, so the handler runs as a member of MainDialogBase even though the
    // source is a child control.
    source->Connect(type, handler, nullptr, this);
    m_wires.push_back({source, type, handler});
}

// Every mouse event of a panel: buttons down, up and double-click, motion,
// entering, leaving and the wheel.
void MainDialogBase::wireMouse(wxEvtHandler* source, wxObjectEventFunction handler) {
    // Thirteen types, so each call adds 13 connections and 13 records.
    static const wxEventType kMouseEvents[] = {
        wxEVT_LEFT_DOWN,   wxEVT_LEFT_UP,     wxEVT_MIDDLE_DOWN,  wxEVT_MIDDLE_UP,   wxEVT_RIGHT_DOWN,
        wxEVT_RIGHT_UP,    wxEVT_MOTION,      wxEVT_LEFT_DCLICK,  wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DCLICK,
        wxEVT_LEAVE_WINDOW, wxEVT_ENTER_WINDOW, wxEVT_MOUSEWHEEL,
    };
    for (wxEventType type : kMouseEvents) wire(source, type, handler);
}
