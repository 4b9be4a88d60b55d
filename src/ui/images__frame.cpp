/*
 * Turns a sentence's picture fields into decoded pictures and draws them on the panel. A load runs
 * LoadImages, then the module row, then PicturesFileOf, then LoadPictures, which fills the five
 * image slots in order, so m_count counts the leading slots in use. Drawing first calls widen to
 * rescale narrow images in place, then places them with layoutPictures at the sizes widenedSize
 * gives. Each slot's bitmap is made on its first draw and dropped whenever its image changes.
 */
#include "ui/images__frame.h"

#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>

#include "db/dbdeals.h"
#include "db/modules.h"
#include "db/sentencerow.h"

namespace {

void ensureJpegHandler() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
}

}  // namespace

SentencePictures picturesOf(const SentenceRow& row) {
    SentencePictures pictures;
    pictures.count = row.ipicnm;
    pictures.index = {row.ipic_1, row.ipic_2, row.ipic_3, row.ipic_4, row.ipic_5};
    pictures.module = row.isound ? static_cast<int>(*row.isound) : -1;
    return pictures;
}

wxSize widenedSize(int width, int height) {
    // Non-positive sizes and pictures 250 or wider are returned unchanged. For example, 100 x 80
    // gives 80 * 2.5 = 200, so 250 x 200.
    if (width <= 0 || height <= 0 || width >= kPictureMinWidth) return wxSize(width, height);
    const double h = height * (static_cast<double>(kPictureMinWidth) / width);
    return wxSize(kPictureMinWidth, static_cast<int>(std::min(h, static_cast<double>(kMaxWidenedHeight))));
}

std::vector<wxPoint> layoutPictures(const std::vector<wxSize>& drawn, int width) {
    std::vector<wxPoint> places;
    places.reserve(drawn.size());
    int x = 0, y = 0, rowHeight = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        places.emplace_back(x, y);
        rowHeight = std::max(rowHeight, drawn[i].y);
        // The last picture needs no room check, and the first of a row always goes at x = 0, even
        // when it is wider than the panel.
        if (i + 1 == drawn.size()) break;
        // The test counts the next picture and its 2-pixel gap. With width 500, two 250-wide
        // pictures need 502 and take two rows; width 502 fits both.
        if (x + drawn[i].x + 2 + drawn[i + 1].x > width) {
            // Below the row's tallest picture, so that no picture covers another.
            x = 0;
            y += rowHeight + 2;
            rowHeight = 0;
        } else {
            x += drawn[i].x + 2;
        }
    }
    return places;
}

Images_Frame::Images_Frame(wxWindow* parent) : MyFrame3(parent) { ensureJpegHandler(); }

std::string Images_Frame::PicturesFileOf(const std::string& soundFile) {
    std::string path = "Data/" + soundFile;
    // The extension is the name's: a dot in a folder name is not one.
    const size_t dot = path.find_last_of('.');
    // The "Data/" prefix means a slash is always found, so dot > slash is a real comparison and
    // not against npos.
    const size_t slash = path.find_last_of('/');
    // A module made on another system names its files B.MP3, B.IMS.
    const bool upper = dot != std::string::npos && dot > slash && path.compare(dot, std::string::npos, ".MP3") == 0;
    if (dot != std::string::npos && dot > slash) path.erase(dot);
    // Only an exact ".MP3" keeps upper case: "B.MP3" gives "Data/B.IMS", while "b.Mp3" gives
    // "Data/b.ims".
    return path + (upper ? ".IMS" : ".ims");
}

void Images_Frame::LoadImages(DbDeals& db, int iTopItem, int iItemN) {
    SentenceRow row;
    // Returning here keeps the previous pictures, whereas a missing module clears them.
    if (iItemN <= 0 || !db.readSentence(iTopItem, row)) return;
    LoadImages(db, picturesOf(row));
}

void Images_Frame::LoadImages(DbDeals& db, const SentencePictures& sentence) {
    ModuleRow module;
    if (!readModule(db, sentence.module, module)) {
        clearPictures();
        m_lastRead.clear();
        return;
    }
    // A count of 7 takes all five indices. A negative count takes none, and LoadPictures then ends
    // with no pictures.
    const int n = std::clamp(sentence.count, 0, 5);
    LoadPictures(PicturesFileOf(module.sfname), std::vector<int>(sentence.index.begin(), sentence.index.begin() + n));
}

void Images_Frame::LoadPictures(const std::string& imsPath, const std::vector<int>& indices) {
    // Clearing first means a file that fails to open leaves the window empty instead of showing
    // the last sentence's pictures.
    clearPictures();
    m_lastRead.clear();
    std::vector<int> asked(indices.begin(), indices.begin() + std::min<size_t>(indices.size(), 5));
    if (asked.empty() || !readImsPicturesFile(imsPath, asked, &m_lastRead)) return;
    // A damaged JPEG is dropped without a word: no error box (wxLogNull) and
    // none of the decoder's lines on stderr (the handler's quiet mode).
    wxLogNull quiet;
    wxImageHandler* jpeg = wxImage::FindHandler(wxBITMAP_TYPE_JPEG);
    for (const ImsPicture& p : m_lastRead) {
        if (p.state != ImsState::Ok || !jpeg) continue;
        wxMemoryInputStream in(p.bytes.data(), p.bytes.size());
        wxImage image;
        if (!jpeg->LoadFile(&image, in, false) || !image.IsOk()) continue;
        // Only decoded pictures take a slot, so a dropped one leaves no empty slot behind it.
        m_images[static_cast<size_t>(m_count++)] = image;
    }
}

void Images_Frame::clearPictures() {
    for (size_t k = 0; k < m_images.size(); ++k) {
        m_images[k] = wxImage();
        m_bitmaps[k] = wxBitmap();
    }
    m_count = 0;
}

void Images_Frame::widen() {
    for (size_t k = 0; k < static_cast<size_t>(m_count); ++k) {
        wxImage& image = m_images[k];
        const wxSize to = widenedSize(image.GetWidth(), image.GetHeight());
        // After one widening the image is 250 wide, so later calls skip it. This lets widen run on
        // every resize and paint.
        if (to == image.GetSize()) continue;
        // A very tall narrow picture keeps only the top that fits the height limit.
        const int rows = std::min(image.GetHeight(),
                                  static_cast<int>((static_cast<long long>(to.y) * image.GetWidth() +
                                                    kPictureMinWidth - 1) / kPictureMinWidth));
        // rows is the source height that scales to to.y, rounded up. For 100 x 10000 going to 250
        // x 16384 it is (1638400 + 249) / 250 = 6554 rows.
        if (rows < image.GetHeight()) image = image.GetSubImage(wxRect(0, 0, image.GetWidth(), rows));
        image.Rescale(to.x, to.y, wxIMAGE_QUALITY_NORMAL);
        m_bitmaps[k] = wxBitmap();
    }
}

// The sizes come from widenedSize rather than from the stored images, so the places are the same
// before and after widen.
std::vector<wxPoint> Images_Frame::PicturePlaces(int width) const {
    std::vector<wxSize> drawn;
    for (size_t k = 0; k < static_cast<size_t>(m_count); ++k)
        drawn.push_back(widenedSize(m_images[k].GetWidth(), m_images[k].GetHeight()));
    return layoutPictures(drawn, width);
}

void Images_Frame::ShowPicts() {
    widen();
    m_panel->Refresh(false);
}

void Images_Frame::DrawPicts(wxDC& dc, int width, int height) {
    widen();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 0, width, height);
    const std::vector<wxPoint> places = PicturePlaces(width);
    for (size_t k = 0; k < places.size(); ++k) {
        // Only what lies inside the panel is drawn (and turned into a bitmap).
        if (places[k].x >= width || places[k].y >= height) continue;
        if (!m_bitmaps[k].IsOk()) m_bitmaps[k] = wxBitmap(m_images[k]);
        dc.DrawBitmap(m_bitmaps[k], places[k], false);
    }
}

void Images_Frame::OmImagesPaint(wxPaintEvent&) {
    wxPaintDC dc(m_panel);
    const wxSize size = m_panel->GetClientSize();
    DrawPicts(dc, size.x, size.y);
}

// A resize only widens and refreshes; the layout follows from the width the next paint passes to
// DrawPicts.
void Images_Frame::OnImagesRSize(wxSizeEvent&) { ShowPicts(); }
