#pragma once
// The pictures window: up to five pictures of the sentence on screen, read
// from its module's pictures file (Data/<module>.ims) and laid out left to
// right in rows. Pictures narrower than 250 pixels are widened to 250; wider
// ones are drawn as they are and cut off by the panel.
//
// A picture the file cannot give (damaged size table, bytes that are not a
// JPEG, an index past the table) is dropped: the pictures after it close up,
// since a gap of unknown size would tell the learner nothing.
#include <array>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "db/imsfile.h"
#include "ui/images.h"

class DbDeals;

// The picture fields of a sentence (items2: ipicnm, ipic_1..ipic_5, isound).
struct SentencePictures {
    int count = 0;                 // ipicnm
    std::array<int, 5> index{};    // ipic_1 .. ipic_5
    int module = 0;                // isound
};

struct SentenceRow;
// The picture fields of a sentence's row (module -1 when it has none).
SentencePictures picturesOf(const SentenceRow& row);

// Where pictures of the given drawn sizes go in a panel width pixels wide:
// left to right with 2-pixel gaps; a new row when the next one would not fit,
// 2 pixels below the row's tallest picture.
std::vector<wxPoint> layoutPictures(const std::vector<wxSize>& drawn, int width);
// The size a picture is drawn at: narrower than 250 pixels -> 250 wide, the
// height scaled and truncated (at most kMaxWidenedHeight); otherwise as it is.
wxSize widenedSize(int width, int height);
inline constexpr int kPictureMinWidth = 250;
inline constexpr int kMaxWidenedHeight = 16384;

class Images_Frame : public MyFrame3 {
public:
    explicit Images_Frame(wxWindow* parent);

    // The pictures of sentence iTopItem. Nothing changes when iItemN <= 0 or
    // the sentence has no row; no pictures when its module row or pictures
    // file is missing.
    void LoadImages(DbDeals& db, int iTopItem, int iItemN);
    // The same with the sentence's fields already read.
    void LoadImages(DbDeals& db, const SentencePictures& sentence);
    // The pictures of the given indices (at most five) from a pictures file;
    // none when it cannot be opened.
    void LoadPictures(const std::string& imsPath, const std::vector<int>& indices);

    // Widens narrow pictures and redraws the panel.
    void ShowPicts();
    // The panel's picture, for a panel of width x height, onto dc.
    void DrawPicts(wxDC& dc, int width, int height);

    int GetPictureCount() const { return m_count; }
    // The decoded picture of a slot (widened once it has been drawn).
    const wxImage& GetPicture(int slot) const {
        static const wxImage none;
        return slot >= 0 && slot < m_count ? m_images[static_cast<size_t>(slot)] : none;
    }
    // What the last load read from the file, one entry per asked picture
    // (skipped ones with their reason).
    const std::vector<ImsPicture>& LastRead() const { return m_lastRead; }
    // Where the pictures lie in a panel of the given width.
    std::vector<wxPoint> PicturePlaces(int width) const;
    wxPanel* Panel() const { return m_panel; }

    // The file that holds a module's pictures: Data/ + the sound file's
    // name with its extension replaced by ".ims".
    static std::string PicturesFileOf(const std::string& soundFile);

protected:
    void OmImagesPaint(wxPaintEvent& event) override;
    void OnImagesRSize(wxSizeEvent& event) override;

private:
    void clearPictures();
    void widen();

    std::array<wxImage, 5> m_images;
    std::array<wxBitmap, 5> m_bitmaps;  // the slot's picture for the screen, made when first drawn
    int m_count = 0;
    std::vector<ImsPicture> m_lastRead;
};
