#pragma once
// The dictionary hook: a word the learner picks goes either to the dictionary
// plug-in libZUVire.so beside the program, which shows its translation near
// the pointer, or through the clipboard to a desktop dictionary program that
// translates the clipboard when Ctrl+C is pressed twice.
#include <wx/dynlib.h>

#include <string>

#include "text/folders.h"  // programFolder()

// The plug-in's "_ShowTransl": the main window's native handle (its
// GtkWidget*), the screen point to show the translation at, the word (UTF-8,
// at most kMaxDictWordBytes bytes and a terminating zero).
extern "C" {
typedef void (*ShowTranslFn)(void* nativeHandle, int x, int y, const char* word);
}

constexpr size_t kMaxDictWordBytes = 99;
constexpr const char* kDictPluginFile = "libZUVire.so";

// The word as the dictionary gets it: up to its first zero byte, cut to
// kMaxDictWordBytes without splitting a UTF-8 character.
std::string dictionaryWord(const std::string& word);

class Dictionary {
public:
    // The plug-in is looked for in pluginFolder only, never on the library
    // search path nor in the working directory (where any file could lie).
    explicit Dictionary(std::string pluginFolder = programFolder());
    // Leaves the plug-in loaded: its windows and their code may outlive this
    // object (they go with the main window), so it stays until the process ends.
    ~Dictionary();
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // Hands word to the dictionary. mode is the setting iDictionary: 0 = the
    // plug-in, given nativeHandle and the point 20 px right of and above the
    // pointer (pointerX, pointerY in screen pixels); anything else = the
    // clipboard and Ctrl+C, Ctrl+C. Silent when neither can be done.
    void ShowDictionary(const std::string& word, int mode, void* nativeHandle, int pointerX, int pointerY);

    // Loads the plug-in if it is not loaded yet; true once "_ShowTransl" is
    // known. A failed load is tried again at the next call; a loaded plug-in
    // stays loaded.
    bool InitDict();

    // The key filter asks this first for every key-down and key-up event:
    // true means the event is one of the dictionary's own simulated keys and
    // must pass untouched (it is counted off).
    bool passOwnKey();
    // The number of coming key events the key filter lets pass.
    int iDictionaryShow = 0;

    // What the clipboard way gives the key filter: of its six key events, the
    // first four hold every key-down.
    static constexpr int kOwnKeys = 4;

private:
    void showInPlugin(const std::string& word, void* nativeHandle, int x, int y);
    void copyAndPressCtrlCTwice(const std::string& word);

    std::string m_folder;
    wxDynamicLibrary hnDictDll;
    ShowTranslFn ShowTransl = nullptr;
    void* HideTransl = nullptr;  // looked up, never called
    void* ExitTransl = nullptr;  // looked up, never called
};
