/*
 * Builds the windows' fonts and bitmaps. lxFont appends a fallback face when the named face is not
 * installed; lxBitmap loads a shipped PNG via shippedFile with wx logging silenced, and otherwise
 * returns a fully transparent 32 x 32 bitmap.
 */
#include "ui/resources.h"

#include <wx/filefn.h>
#include <wx/fontenum.h>
#include <wx/image.h>
#include <wx/log.h>

#include "text/folders.h"

wxFont lxFont(int pointSize, wxFontFamily family, const wxString& face, wxFontWeight weight) {
    wxString faces = face;
    // For example, an uninstalled "Tahoma" becomes "Tahoma,Sans"; an empty face is passed through
    // unchanged.
    if (!face.empty() && !wxFontEnumerator::IsValidFacename(face)) {
        // Pango takes a comma-separated list and uses the first face it has.
        faces += face.CmpNoCase("Lucida Console") == 0 ? ",Monospace" : ",Sans";
    }
    return wxFont(pointSize, family, wxFONTSTYLE_NORMAL, weight, false, faces);
}

wxBitmap lxBitmap(const wxString& path) {
    wxLogNull quiet;
    wxImage image;
    const wxString file = wxString::FromUTF8(shippedFile(path.utf8_string()));
    if (wxFileExists(file) && image.LoadFile(file, wxBITMAP_TYPE_PNG)) return wxBitmap(image);
    wxImage blank(32, 32);
    blank.InitAlpha();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) blank.SetAlpha(x, y, 0);
    return wxBitmap(blank);
}
