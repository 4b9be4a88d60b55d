// The main window's views beside the board: the Graphs page, the comments
// and pictures windows that follow the sentence on the board, the ways out
// to the site, and the dictionary.
#include <wx/dcclient.h>
#include <wx/html/htmlwin.h>
#include <wx/utils.h>

#include "db/sentencerow.h"
#include "dict/DictW.h"
#include "text/dictword.h"
#include "ui/CommentsFrame.h"
#include "ui/HelpFrame.h"
#include "ui/images__frame.h"
#include "ui/main.h"

// ---------------------------------------------------------------- Graphs page

void MainDialog::ShowGrphs() {
    const wxSize size = pnlGraphs->GetClientSize();
    graphs.ShowGrphs(*dcGraphs, size.x, size.y, session.vcAnswPn, session.dGrphA, session.dGrphB);
    // GTK 3 draws only from paint events: the paint handler copies the surface.
    pnlGraphs->Refresh(false);
    pnlGraphs->Update();
}

void MainDialog::pnlGraphsPaint(wxPaintEvent& event) {
    wxPaintDC dc(pnlGraphs);
    GraphsView::CopySurface(dc, *dcGraphs);
}

void MainDialog::pnlGraphsMEvents(wxMouseEvent& event) {
    event.Skip();
    const wxEventType type = event.GetEventType();
    bool left = event.LeftIsDown();
    bool right = event.RightIsDown();
    // The button of the event itself counts as it is after the event.
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) left = true;
    else if (type == wxEVT_LEFT_UP) left = false;
    else if (type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_DCLICK) right = true;
    else if (type == wxEVT_RIGHT_UP) right = false;
    if (graphs.MouseEvent(event.GetX(), event.GetY(), left, right)) ShowGrphs();
}

// ---------------------------------------------------------------- side windows

void MainDialog::createSideWindows() {
    if (!cmntDialog) {
        cmntDialog = new CommentsFrame(
            this, CommentsContext{db, [this] { return session.iTopItem; },
                                  [this] {
                                      SiteConfig site;
                                      site.host = settings.sSiteHost;
                                      return site;
                                  },
                                  [this](const wxString& url) { return openPage(url); }});
    }
    if (!ImgsFrame) ImgsFrame = new Images_Frame(this);
}

void MainDialog::showInSideWindows(const SentenceRow* row) {
    if (cmntDialog) {
        if (row)
            cmntDialog->setInfo(0, row->strtrn, row->dtedit, row->isound ? std::to_string(*row->isound) : "null");
        else
            cmntDialog->setInfo(0, "", "", "");
    }
    if (ImgsFrame) {
        if (row) {
            ImgsFrame->LoadImages(db, picturesOf(*row));
        } else {
            // No sentence on the board: no pictures of another one either.
            ImgsFrame->LoadPictures("", {});
        }
        ImgsFrame->ShowPicts();
    }
}

void MainDialog::BtnShowImgsClick(wxCommandEvent& event) {
    if (!ImgsFrame) return;
    // Shown without taking the keyboard: the learning page's keys stay here.
    ImgsFrame->Show(!ImgsFrame->IsShown());
}

void MainDialog::BtnShowCmntClick(wxCommandEvent& event) {
    if (cmntDialog) cmntDialog->toggleShown();
}

// ---------------------------------------------------------------- the site

bool MainDialog::openPage(const wxString& url) {
    if (browser && browser(url)) return true;
    return showShippedHelp(this) != nullptr;
}

void MainDialog::onBtnGoToSiteClick(wxCommandEvent& event) {
    GoToTheSite(settings.sSiteHost, [this](const wxString& url) { return openPage(url); });
}

// Every link of the About page opens the same page; not skipped, so that the
// HTML view does not follow the link itself.
void MainDialog::OnAboutLinkClicked(wxHtmlLinkEvent& event) {
    GoToTheSite(settings.sSiteHost, [this](const wxString& url) { return openPage(url); });
}

// ---------------------------------------------------------------- dictionary

void MainDialog::takeKeysBack() {
    if (IsBeingDeleted() || !IsShown() || !learnPageShown()) return;
    Raise();
    for (int k = 2; k >= 0; --k)
        if (ActInpWds[k] != -1 && InpWrdEDs[k] && InpWrdEDs[k]->IsShown()) {
            InpWrdEDs[k]->SetFocus();
            return;
        }
    btnGoToSite->SetFocus();
}

void MainDialog::ShowDictionary(std::string word) {
    const wxPoint pointer = wxGetMousePosition();
    dictionary.ShowDictionary(word, settings.iDictionary, GetHandle(), pointer.x, pointer.y);
}

void MainDialog::TxtFieldLUpClick(wxMouseEvent& event) {
    event.Skip();
    auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (!field) return;
    long from = 0, to = 0;
    field->GetSelection(&from, &to);
    if (from == to) return;
    const std::string word = TrimWord(field->GetStringSelection().utf8_string());
    field->SetSelection(to, to);
    if (!word.empty()) ShowDictionary(word);
}
