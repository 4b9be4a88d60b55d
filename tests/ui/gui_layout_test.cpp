// The layout of the main window: every event reaches its handler, and every
// control carries its label, tool tip, picture and initial state.
#include <wx/html/htmlwin.h>

#include <algorithm>
#include <functional>
#include <set>

#include "main_window_support.h"
#include "ui/gui.h"

namespace {

// The bare layout, recording which handler each event reaches. Every handler
// passes the event on, as the layout's own ones do, so an event wired to two
// handlers reaches both.
struct WiringProbe : MainDialogBase {
    // The probe has no parent, so it is a top-level window of its own that each test creates with
    // new and deletes itself.
    WiringProbe() : MainDialogBase(nullptr) {}
    // Handler names in the order they ran. Each wiring clears it first, so it only ever holds what
    // one sent event reached.
    std::vector<std::string> calls;

// Each generated override logs its own name and then calls Skip. Skip keeps the event moving to
// any other handler bound to the same control, which is how one event can reach two handlers.
#define LX_RECORD(name, Event)        \
    void name(Event& e) override {    \
        calls.push_back(#name);       \
        e.Skip();                     \
    }
    LX_RECORD(OnCloseDialog, wxCloseEvent)
    LX_RECORD(onPageChanged, wxBookCtrlEvent)
    LX_RECORD(onPageChanging, wxBookCtrlEvent)
    LX_RECORD(TxtFieldLUpClick, wxMouseEvent)
    LX_RECORD(pnlOnMouseDClick, wxMouseEvent)
    LX_RECORD(pnlOnMouseEvents, wxMouseEvent)
    LX_RECORD(pnlWordsPaint, wxPaintEvent)
    LX_RECORD(BtnNextSentClick, wxCommandEvent)
    LX_RECORD(BtnShowAnswClick, wxCommandEvent)
    LX_RECORD(infoDClickEvent, wxMouseEvent)
    LX_RECORD(BtnSwchRcrdClick, wxCommandEvent)
    LX_RECORD(BtnPlayRcrdClick, wxCommandEvent)
    LX_RECORD(BtnRecordngClick, wxCommandEvent)
    LX_RECORD(BtnDoPlaySnClick, wxCommandEvent)
    LX_RECORD(BtnShowImgsClick, wxCommandEvent)
    LX_RECORD(BtnShowCmntClick, wxCommandEvent)
    LX_RECORD(onBtnGoToSiteClick, wxCommandEvent)
    LX_RECORD(BtnSaveEditClick, wxCommandEvent)
    LX_RECORD(onListGridDClick, wxGridEvent)
    LX_RECORD(pnlGraphsMEvents, wxMouseEvent)
    LX_RECORD(pnlGraphsPaint, wxPaintEvent)
    LX_RECORD(SearchWrdClick, wxCommandEvent)
    LX_RECORD(OnWrdStatToggle1, wxCommandEvent)
    LX_RECORD(OnWrdStatToggle2, wxCommandEvent)
    LX_RECORD(OnWrdStatToggle3, wxCommandEvent)
    LX_RECORD(WrdsStatDClick, wxGridEvent)
    LX_RECORD(BtnGetSttstClick, wxCommandEvent)
    LX_RECORD(MdlsListDClick, wxGridEvent)
    LX_RECORD(onAddMdlAddEvent, wxCommandEvent)
    LX_RECORD(onSelAllMdlEvent, wxCommandEvent)
    LX_RECORD(onUnsAllMdlEvent, wxCommandEvent)
    LX_RECORD(onMdlSavBtnEvent, wxCommandEvent)
    LX_RECORD(onDelModlClickEvent, wxCommandEvent)
    LX_RECORD(ChcSndPauseClick, wxCommandEvent)
    LX_RECORD(onRecModeChanged, wxCommandEvent)
    LX_RECORD(OnAboutLinkClicked, wxHtmlLinkEvent)
#undef LX_RECORD

    using MainDialogBase::btnAddMdl;
    using MainDialogBase::btnDelModl;
    using MainDialogBase::btnDoPlaySn;
    using MainDialogBase::btnGetSttst;
    using MainDialogBase::btnGoToSite;
    using MainDialogBase::btnMdlSav;
    using MainDialogBase::btnNextSent;
    using MainDialogBase::btnPlayRcrd;
    using MainDialogBase::btnRecordng;
    using MainDialogBase::btnSaveEdit;
    using MainDialogBase::btnSelAllMdl;
    using MainDialogBase::btnShowAnsw;
    using MainDialogBase::btnShowCmnt;
    using MainDialogBase::btnShowImgs;
    using MainDialogBase::btnStopSnd;
    using MainDialogBase::btnSwchRcrd;
    using MainDialogBase::btnUnsAllMdl;
    using MainDialogBase::chcRecordingMod;
    using MainDialogBase::chcSndPause;
    using MainDialogBase::grdList;
    using MainDialogBase::grdMdlsList;
    using MainDialogBase::grdWrdsStat;
    using MainDialogBase::htmlAbout;
    using MainDialogBase::nbPages;
    using MainDialogBase::pnlGraphs;
    using MainDialogBase::pnlWords;
    using MainDialogBase::stInfo;
    using MainDialogBase::tglWrdStat1;
    using MainDialogBase::tglWrdStat2;
    using MainDialogBase::tglWrdStat3;
    using MainDialogBase::txtAfter;
    using MainDialogBase::txtBefore;
    using MainDialogBase::txtSearchWrd;
};

using EventMaker = std::function<void(WiringProbe&)>;

// Sets the event object and id to the target window, so that handlers bound to that control's id
// match. It then feeds the event through the window's own handler chain, the way the toolkit
// would.
void send(wxWindow* w, wxEvent& e) {
    e.SetEventObject(w);
    e.SetId(w->GetId());
    w->GetEventHandler()->ProcessEvent(e);
}
using Control = std::function<wxWindow*(WiringProbe&)>;
// Builds a lambda that picks the control out of the probe. The table is built before the probe
// exists, so each control is read only when its wiring runs.
#define CONTROL(m) [](WiringProbe& p) -> wxWindow* { return p.m; }

EventMaker mouse(Control c, wxEventType type) {
    return [=](WiringProbe& p) {
        wxMouseEvent e(type);
        send(c(p), e);
    };
}
EventMaker command(Control c, wxEventType type) {
    return [=](WiringProbe& p) {
        wxCommandEvent e(type);
        send(c(p), e);
    };
}
// Takes a pointer to a grid member because a grid event is built around its grid object. Each
// event is aimed at row 0, column 0.
EventMaker grid(wxGrid* WiringProbe::*member, wxEventType type) {
    return [=](WiringProbe& p) {
        wxGridEvent e(wxID_ANY, type, p.*member, 0, 0);
        send(p.*member, e);
    };
}
EventMaker paint(Control c) {
    return [=](WiringProbe& p) {
        // A paint event is made by the toolkit only; its class factory gives one.
        std::unique_ptr<wxEvent> e(static_cast<wxEvent*>(wxCreateDynamicObject("wxPaintEvent")));
        // The factory can return null or some other class. The assertion ends this wiring's lambda
        // before anything is sent.
        ASSERT_TRUE(e && e->GetEventType() == wxEVT_PAINT);
        send(c(p), *e);
    };
}

// One row of the table. "what" names the row in failure messages, "make" sends one event to the
// probe, and "handlers" lists every handler that event must reach.
struct Wiring {
    const char* what;
    EventMaker make;
    std::vector<std::string> handlers;
};

std::vector<Wiring> allWirings() {
    using P = WiringProbe;
    std::vector<Wiring> t;
    // The close event is processed on the dialog itself rather than through send, because the
    // dialog is the control. It is marked vetoable so a handler may refuse it.
    t.push_back({"close", [](P& p) {
                     wxCloseEvent e(wxEVT_CLOSE_WINDOW, p.GetId());
                     e.SetCanVeto(true);
                     e.SetEventObject(&p);
                     p.ProcessWindowEvent(e);
                 },
                 {"OnCloseDialog"}});
    t.push_back({"page changed", [](P& p) {
                     // The page index 1 and the previous index 0 only make the event look real.
                     // Any pair would reach the same handler.
                     wxBookCtrlEvent e(wxEVT_NOTEBOOK_PAGE_CHANGED, p.nbPages->GetId(), 1, 0);
                     send(p.nbPages, e);
                 },
                 {"onPageChanged"}});
    t.push_back({"page changing", [](P& p) {
                     wxBookCtrlEvent e(wxEVT_NOTEBOOK_PAGE_CHANGING, p.nbPages->GetId(), 1, 0);
                     send(p.nbPages, e);
                 },
                 {"onPageChanging"}});
    t.push_back({"txtBefore up", mouse(CONTROL(txtBefore), wxEVT_LEFT_UP), {"TxtFieldLUpClick"}});
    t.push_back({"txtAfter up", mouse(CONTROL(txtAfter), wxEVT_LEFT_UP), {"TxtFieldLUpClick"}});
    t.push_back({"board paint", paint(CONTROL(pnlWords)), {"pnlWordsPaint"}});
    const wxEventType mouseTypes[] = {wxEVT_LEFT_DOWN,    wxEVT_LEFT_UP,      wxEVT_MIDDLE_DOWN,   wxEVT_MIDDLE_UP,
                                      wxEVT_RIGHT_DOWN,   wxEVT_RIGHT_UP,     wxEVT_MOTION,        wxEVT_MIDDLE_DCLICK,
                                      wxEVT_RIGHT_DCLICK, wxEVT_LEAVE_WINDOW, wxEVT_ENTER_WINDOW, wxEVT_MOUSEWHEEL};
    // Each of these twelve mouse types must reach the general mouse handler of both panels, which
    // gives 24 rows. A left double-click is left out of this list and gets rows of its own.
    for (wxEventType type : mouseTypes) {
        t.push_back({"board mouse", mouse(CONTROL(pnlWords), type), {"pnlOnMouseEvents"}});
        t.push_back({"graphs mouse", mouse(CONTROL(pnlGraphs), type), {"pnlGraphsMEvents"}});
    }
    // On the word board a left double-click reaches both its own handler and the general mouse
    // handler. On the graphs panel it reaches only the general one.
    t.push_back({"board double-click", mouse(CONTROL(pnlWords), wxEVT_LEFT_DCLICK),
                 {"pnlOnMouseDClick", "pnlOnMouseEvents"}});
    t.push_back({"graphs double-click", mouse(CONTROL(pnlGraphs), wxEVT_LEFT_DCLICK), {"pnlGraphsMEvents"}});
    t.push_back({"graphs paint", paint(CONTROL(pnlGraphs)), {"pnlGraphsPaint"}});
    t.push_back({"rating double-click", mouse(CONTROL(stInfo), wxEVT_LEFT_DCLICK), {"infoDClickEvent"}});
    const std::pair<Control, const char*> buttons[] = {
        {CONTROL(btnNextSent), "BtnNextSentClick"},    {CONTROL(btnShowAnsw), "BtnShowAnswClick"},
        {CONTROL(btnSwchRcrd), "BtnSwchRcrdClick"},    {CONTROL(btnPlayRcrd), "BtnPlayRcrdClick"},
        {CONTROL(btnRecordng), "BtnRecordngClick"},    {CONTROL(btnDoPlaySn), "BtnDoPlaySnClick"},
        {CONTROL(btnShowImgs), "BtnShowImgsClick"},    {CONTROL(btnShowCmnt), "BtnShowCmntClick"},
        {CONTROL(btnGoToSite), "onBtnGoToSiteClick"},  {CONTROL(btnSaveEdit), "BtnSaveEditClick"},
        {CONTROL(btnAddMdl), "onAddMdlAddEvent"},      {CONTROL(btnSelAllMdl), "onSelAllMdlEvent"},
        {CONTROL(btnUnsAllMdl), "onUnsAllMdlEvent"},   {CONTROL(btnMdlSav), "onMdlSavBtnEvent"},
        {CONTROL(btnDelModl), "onDelModlClickEvent"},
    };
    // For buttons the row's label is the handler name, so a failure message names the handler that
    // was missed.
    for (const auto& [member, handler] : buttons)
        t.push_back({handler, command(member, wxEVT_BUTTON), {handler}});
    t.push_back({"get statistic", command(CONTROL(btnGetSttst), wxEVT_BUTTON), {"BtnGetSttstClick"}});
    t.push_back({"search text", command(CONTROL(txtSearchWrd), wxEVT_TEXT), {"SearchWrdClick"}});
    t.push_back({"toggle 1", command(CONTROL(tglWrdStat1), wxEVT_TOGGLEBUTTON), {"OnWrdStatToggle1"}});
    t.push_back({"toggle 2", command(CONTROL(tglWrdStat2), wxEVT_TOGGLEBUTTON), {"OnWrdStatToggle2"}});
    t.push_back({"toggle 3", command(CONTROL(tglWrdStat3), wxEVT_TOGGLEBUTTON), {"OnWrdStatToggle3"}});
    t.push_back({"sound pause", command(CONTROL(chcSndPause), wxEVT_CHOICE), {"ChcSndPauseClick"}});
    t.push_back({"recording mode", command(CONTROL(chcRecordingMod), wxEVT_CHOICE), {"onRecModeChanged"}});
    // On the List grid only the label double-click is wired. Its cell double-click is checked
    // further down to reach nothing.
    t.push_back({"list label double-click", grid(&P::grdList, wxEVT_GRID_LABEL_LEFT_DCLICK), {"onListGridDClick"}});
    t.push_back({"words cell double-click", grid(&P::grdWrdsStat, wxEVT_GRID_CELL_LEFT_DCLICK), {"WrdsStatDClick"}});
    t.push_back({"modules cell double-click", grid(&P::grdMdlsList, wxEVT_GRID_CELL_LEFT_DCLICK), {"MdlsListDClick"}});
    t.push_back({"about link", [](P& p) {
                     // The handler only has to receive the event. The link target is never opened.
                     wxHtmlLinkEvent e(p.htmlAbout->GetId(), wxHtmlLinkInfo("http://example.org/"));
                     send(p.htmlAbout, e);
                 },
                 {"OnAboutLinkClicked"}});
    return t;
}

}  // namespace

TEST(MainDialogLayout, EveryEventReachesItsHandler) {
    auto* p = new WiringProbe;
    const std::vector<Wiring> table = allWirings();
    size_t connections = 0;
    std::set<std::string> reached;
    // Every row is sent in turn to one probe, so a handler bound twice would show up as an extra
    // name in some row.
    for (const Wiring& w : table) {
        p->calls.clear();
        w.make(*p);
        std::vector<std::string> got = p->calls, want = w.handlers;
        // Both lists are sorted, so the order of calls does not matter. Their counts still do: a
        // handler reached twice for one event fails the check.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << w.what;
        connections += w.handlers.size();
        reached.insert(w.handlers.begin(), w.handlers.end());
    }
    // The rows add up to 61 expected arrivals. For example, 24 come from the mouse loop and 15
    // from the button list. The layout's own connection count must equal this sum, so no binding
    // is left untested.
    EXPECT_EQ(connections, 61u);
    EXPECT_EQ(p->connectionCount(), 61u);
    // The probe overrides 36 handlers, and every one of them must appear in some row.
    EXPECT_EQ(reached.size(), 36u);  // every handler has at least one event

    // Unwired events reach nothing: the List grid's cells and the stop button.
    p->calls.clear();
    // This is sent after the loop with the list cleared, so anything recorded can only come from
    // these two unwired events.
    wxGridEvent cell(wxID_ANY, wxEVT_GRID_CELL_LEFT_DCLICK, p->grdList, 0, 0);
    send(p->grdList, cell);
    wxCommandEvent stop(wxEVT_BUTTON);
    send(p->btnStopSnd, stop);
    EXPECT_TRUE(p->calls.empty());
    delete p;
}

TEST(MainDialogLayout, PagesInOrderWithLearnShownFirst) {
    auto* p = new WiringProbe;
    // Seven pages in this exact order. Page i must carry titles[i].
    const char* titles[] = {"Learn", "Edit", "List", "Graphs", "Statistic", "Setting", "About"};
    ASSERT_EQ(p->nbPages->GetPageCount(), 7u);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(p->nbPages->GetPageText(i), titles[i]);
    // The first page selected when the dialog opens must be the one kPageLearn names.
    EXPECT_EQ(p->nbPages->GetSelection(), kPageLearn);
    EXPECT_EQ(p->GetTitle(), "Lexorin");
    delete p;
}

TEST(MainDialogLayout, CannotBeResized) {
    auto* p = new WiringProbe;
    p->Show();
    pump(30);
    // Size, minimum and maximum are all 700 by 590, so the layout leaves no range to resize
    // within.
    EXPECT_EQ(p->GetSize(), wxSize(700, 590));
    EXPECT_EQ(p->GetMinSize(), wxSize(700, 590));
    EXPECT_EQ(p->GetMaxSize(), wxSize(700, 590));
    const long style = p->GetWindowStyleFlag();
    // The frame has no resize border and no maximize box, but it keeps its caption, minimize and
    // close.
    EXPECT_FALSE(style & wxRESIZE_BORDER);
    EXPECT_FALSE(style & wxMAXIMIZE_BOX);
    EXPECT_TRUE(style & wxCAPTION);
    EXPECT_TRUE(style & wxMINIMIZE_BOX);
    EXPECT_TRUE(style & wxCLOSE_BOX);
    // Asking for 900 by 800 must be held to the fixed size once pending events have run.
    p->SetSize(900, 800);
    pump(30);
    EXPECT_EQ(p->GetSize(), wxSize(700, 590));
    delete p;
}
