// The interface in the learner's language: a Russian system gets Russian
// tabs, labels and tool tips on the Setting page; any other language keeps
// the English texts. The labels are read back from the controls.
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/html/htmlwin.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/tooltip.h>

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "app/language.h"
#include "maker/makemodule.h"
#include "ui/HelpFrame.h"
#include "ui/MakeModuleDialog.h"
#include "ui/main_window_support.h"
#include "common/window_support.h"
#include "ui/sitelinks.h"

namespace {

// The language variables a learner's session sets, put back afterwards
// together with the translations they chose.
class SystemLanguage {
public:
    explicit SystemLanguage(const char* lang) {
        for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* old = std::getenv(v);
            m_old.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
            unsetenv(v);
        }
        setenv("LANG", lang, 1);
        m_loaded = useSystemLanguage(LX_BINARY_DIR);
    }
    ~SystemLanguage() {
        for (const auto& [name, value] : m_old) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
        useSystemLanguage(LX_BINARY_DIR);
    }
    SystemLanguage(const SystemLanguage&) = delete;
    SystemLanguage& operator=(const SystemLanguage&) = delete;
    const std::string& loaded() const { return m_loaded; }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> m_old;
    std::string m_loaded;
};

// Every text a learner reads on the controls under `w`: labels, the
// choices of radio boxes and tool tips.
void collectTexts(wxWindow* w, std::vector<std::string>& out) {
    auto add = [&out](const wxString& s) {
        if (!s.empty()) out.push_back(s.utf8_string());
    };
    if (auto* box = dynamic_cast<wxRadioBox*>(w)) {
        add(box->GetLabel());
        for (unsigned i = 0; i < box->GetCount(); ++i) add(box->GetString(i));
    } else if (auto* choice = dynamic_cast<wxChoice*>(w)) {
        for (unsigned i = 0; i < choice->GetCount(); ++i) add(choice->GetString(i));
    } else if (dynamic_cast<wxStaticText*>(w) || dynamic_cast<wxButton*>(w) || dynamic_cast<wxCheckBox*>(w) ||
               dynamic_cast<wxStaticBox*>(w) || dynamic_cast<wxToggleButton*>(w)) {
        add(w->GetLabel());
    }
    add(w->GetToolTipText());
    for (wxWindow* child : w->GetChildren()) collectTexts(child, out);
}

bool hasLatinLetters(const std::string& s) {
    for (char c : s)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return false;
}
// Russian letters are two bytes in UTF-8, led by 0xD0 or 0xD1.
bool hasCyrillic(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) == 0xD0 || static_cast<unsigned char>(c) == 0xD1) return true;
    return false;
}

struct LanguageCase {
    const char* lang;
    const char* catalog;  // the catalog loaded, "" for none
    const char* learnTab;
    const char* settingTab;
    bool russianSettings;
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.lang; }

class LanguageTest : public MainWindowTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageTest, TabsAndSettingPageFollowTheSystemLanguage) {
    const LanguageCase& c = GetParam();
    SystemLanguage language(c.lang);
    EXPECT_EQ(language.loaded(), c.catalog);
    openWindow();
    EXPECT_EQ(win->nbPages->GetPageText(kPageLearn).utf8_string(), c.learnTab);
    EXPECT_EQ(win->nbPages->GetPageText(kPageSetting).utf8_string(), c.settingTab);

    std::vector<std::string> texts;
    collectTexts(win->nbPages->GetPage(kPageSetting), texts);
    ASSERT_GT(texts.size(), 15u);
    for (const std::string& t : texts) {
        if (!hasLatinLetters(t) && !hasCyrillic(t)) continue;  // numbers and signs
        // The dictionary plug-in's own name is not translated.
        if (t == "DIZedadaruzu") continue;
        EXPECT_EQ(hasCyrillic(t), c.russianSettings) << t;
    }
    // The help and About pages in the same language, where there is one.
    EXPECT_EQ(pageInLanguage(kHelpPage), c.russianSettings ? "Data/Help.ru.htm" : "Data/Help.htm");
    EXPECT_EQ(pageInLanguage(kAboutPage), c.russianSettings ? "Data/About.ru.htm" : "Data/About.htm");
    // What the module maker window reports comes from the maker itself.
    makemodule::Request request;  // neither a recording nor a name
    const std::string unnamed = makemodule::makeModule(request).error;
    EXPECT_EQ(hasCyrillic(unnamed), c.russianSettings) << unnamed;
    request.recording = "/nonexistent/talk.mp3";
    request.outBase = "/nonexistent/talk";
    const std::string noFolder = makemodule::makeModule(request).error;
    EXPECT_EQ(hasCyrillic(noFolder), c.russianSettings) << noFolder;
    EXPECT_NE(noFolder.find("/nonexistent"), std::string::npos) << noFolder;
    // The help window of a machine without a browser, in the same language.
    wxFrame* help = showShippedHelp(win);
    ASSERT_TRUE(help);
    auto* helpPage = dynamic_cast<wxHtmlWindow*>(help->FindWindow("HelpPage"));
    ASSERT_TRUE(helpPage);
    EXPECT_EQ(hasCyrillic(helpPage->ToText().utf8_string()), c.russianSettings);
    EXPECT_EQ(hasCyrillic(help->GetTitle().utf8_string()), c.russianSettings);
    if (const char* folder = std::getenv("LX_SHOTS"); folder && *folder) {
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        help->Move(0, 0);
        pump(300);
        captureScreen(help->GetScreenRect(), std::string(folder) + "/" + c.lang + "-help.png");
    }
    help->Destroy();
    pump(20);
    // LX_SHOTS=/folder: pictures of every page in this language, for a
    // person to look at (does the layout hold with longer words?).
    if (const char* folder = std::getenv("LX_SHOTS"); folder && *folder && c.russianSettings) {
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        win->Move(0, 0);
        for (int page = 0; page < static_cast<int>(win->nbPages->GetPageCount()); ++page) {
            goTo(page);
            pump(300);
            captureScreen(win->GetScreenRect(), std::string(folder) + "/" + c.lang + "-" + std::to_string(page) + ".png");
        }
        std::string lastFolder;
        auto* maker = new MakeModuleDialog(win, dbDeals, [](const std::string&) { return 0; }, lastFolder);
        maker->Move(0, 0);
        maker->Show();
        pump(300);
        captureScreen(maker->GetScreenRect(), std::string(folder) + "/" + c.lang + "-makemodule.png");
        maker->Destroy();
        pump(50);
    }
    closeWindow();
}

INSTANTIATE_TEST_SUITE_P(Systems, LanguageTest,
                         ::testing::Values(LanguageCase{"ru_RU.UTF-8", "ru", "Учить", "Настройки", true},
                                           LanguageCase{"ru_UA.UTF-8", "ru", "Учить", "Настройки", true},
                                           LanguageCase{"en_GB.UTF-8", "", "Learn", "Setting", false},
                                           LanguageCase{"de_DE.UTF-8", "", "Learn", "Setting", false},
                                           LanguageCase{"C", "", "Learn", "Setting", false}));

}  // namespace
