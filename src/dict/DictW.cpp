#include "dict/DictW.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/log.h>
#include <wx/uiaction.h>

#include "text/codepage.h"

std::string dictionaryWord(const std::string& word) {
    std::string w = word.substr(0, word.find('\0'));
    cutUtf8(w, kMaxDictWordBytes);
    return w;
}

Dictionary::Dictionary(std::string pluginFolder) : m_folder(std::move(pluginFolder)) {}

Dictionary::~Dictionary() { hnDictDll.Detach(); }

bool Dictionary::InitDict() {
    if (ShowTransl) return true;
    // Loaded but without "_ShowTransl": loading the same file again changes nothing.
    if (hnDictDll.IsLoaded()) return false;
    // An absolute path only: a relative one would be looked for from the
    // working directory, a bare name on the library search path.
    if (m_folder.empty() || m_folder.front() != '/') return false;
    // A missing or broken plug-in is not the learner's concern: no message box.
    wxLogNull quiet;
    if (!hnDictDll.Load(m_folder + "/" + kDictPluginFile, wxDL_NOW | wxDL_VERBATIM | wxDL_QUIET)) return false;
    ShowTransl = reinterpret_cast<ShowTranslFn>(hnDictDll.RawGetSymbol("_ShowTransl"));
    HideTransl = hnDictDll.RawGetSymbol("_HideTransl");
    ExitTransl = hnDictDll.RawGetSymbol("_ExitTransl");
    return ShowTransl != nullptr;
}

bool Dictionary::passOwnKey() {
    if (iDictionaryShow <= 0) return false;
    --iDictionaryShow;
    return true;
}

void Dictionary::ShowDictionary(const std::string& word, int mode, void* nativeHandle, int pointerX, int pointerY) {
    const std::string w = dictionaryWord(word);
    if (mode == 0)
        showInPlugin(w, nativeHandle, pointerX + 20, pointerY - 20);
    else
        copyAndPressCtrlCTwice(w);
}

void Dictionary::showInPlugin(const std::string& word, void* nativeHandle, int x, int y) {
    if (!InitDict()) return;
    ShowTransl(nativeHandle, x, y, word.c_str());
}

void Dictionary::copyAndPressCtrlCTwice(const std::string& word) {
    if (!wxTheClipboard->Open()) return;
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(word)));
    wxTheClipboard->Close();
    iDictionaryShow = kOwnKeys;
    // The yields let the program's own handlers see each key in order.
    const auto settle = [] {
        if (wxTheApp) wxTheApp->Yield(true);
    };
    wxUIActionSimulator keys;
    keys.KeyDown(WXK_CONTROL);
    settle();
    keys.KeyDown('C');
    settle();
    keys.KeyUp('C');
    settle();
    keys.KeyDown('C');
    settle();
    keys.KeyUp('C');
    settle();
    keys.KeyUp(WXK_CONTROL);
}
