#pragma once
// Fonts and pictures of the windows.
#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/string.h>

// A font asked for by face name. Where the face is not installed (Tahoma and
// Lucida Console are Windows faces) the same font description names a
// fallback of the same kind: a monospaced face for Lucida Console, the
// desktop's sans-serif face for the others.
wxFont lxFont(int pointSize, wxFontFamily family, const wxString& face,
              wxFontWeight weight = wxFONTWEIGHT_NORMAL);

// A PNG picture that comes with the program, by its path relative to the
// program folder, e.g. "Bmps/next_onn.png" (see shippedFile). A missing or broken file gives a transparent 32 x 32
// picture (buttons keep a size and a tool tip) and no error box.
wxBitmap lxBitmap(const wxString& path);
