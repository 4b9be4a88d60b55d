#include "app/language.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/translation.h>

#include <filesystem>

std::vector<std::string> catalogFolders(const std::string& programDir) {
    namespace fs = std::filesystem;
    if (programDir.empty()) return {};
    const fs::path dir(programDir);
    return {(dir / "locale").string(), (dir / ".." / ".." / "share" / "locale").lexically_normal().string()};
}

std::string useSystemLanguage(const std::string& programDir) {
    static bool prefixesAdded = false;
    if (!prefixesAdded) {
        for (const std::string& folder : catalogFolders(programDir))
            wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString::FromUTF8(folder));
        prefixesAdded = true;
    }
    // A missing catalog is the normal case for English: no box about it.
    wxLogNull quiet;
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);  // owns it, frees the one before
    // The toolkit's own texts (the standard buttons), when its catalog is installed.
    translations->AddStdCatalog();
    if (!translations->AddCatalog(kCatalogDomain, wxLANGUAGE_ENGLISH_US)) return {};
    // English is the texts' own language: no catalog behind it.
    const wxString lang = translations->GetBestTranslation(kCatalogDomain, wxLANGUAGE_ENGLISH_US);
    if (lang.empty() || lang.StartsWith("en")) return {};
    return lang.utf8_string();
}
