// The pictures window: where pictures go, widening, loading a sentence's
// pictures from a real .ims through the study database, damaged files, and
// the window painting on screen under Xvfb.
#include <wx/filename.h>
#include <wx/log.h>

#include <filesystem>

#include "common/testutil.h"
#include "db/dbdeals.h"
#include "fixtures/modulefiles.h"
#include "fixtures/picturefiles.h"
#include "ui/images__frame.h"
#include "common/window_support.h"

namespace {

// Solid fill colours for the test pictures; JPEG is lossy, so checks compare against them with a
// tolerance rather than exactly.
const fx::Rgb kRed{220, 30, 30}, kGreen{30, 170, 60}, kBlue{40, 60, 220}, kYellow{230, 200, 20}, kGrey{90, 90, 90};
wxColour colour(fx::Rgb c) { return wxColour(c.r, c.g, c.b); }
const wxColour kWhite(255, 255, 255);

// Counts every message wx would log (an error box in the program).
struct LogCounter : wxLog {
    // Number of log records received while this counter is the active target, at any log level.
    int messages = 0;
    wxLog* previous;
    // Installs this object as wx's log target and keeps the old one, so the destructor can put it
    // back and later tests log as before.
    LogCounter() { previous = wxLog::SetActiveTarget(this); }
    ~LogCounter() override { wxLog::SetActiveTarget(previous); }
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++messages; }
};

// A frame to parent the pictures window, as the main window does.
struct PicturesTest : ::testing::Test {
    wxFrame* parent = nullptr;
    Images_Frame* pictures = nullptr;
    // Scratch folder that holds every file the test writes; writeIms overwrites the same name on
    // each call unless another is given.
    ScratchDir dir{"pics"};
    void SetUp() override {
        parent = new wxFrame(nullptr, wxID_ANY, "parent", wxPoint(600, 0), wxSize(200, 100));
        pictures = new Images_Frame(parent);
    }
    void TearDown() override {
        // The pictures window is a child of this frame, so destroying the frame takes it too; wx
        // defers destruction of top-level windows, and the pump lets that happen before the next
        // test.
        parent->Destroy();
        pump(20);
    }
    std::string writeIms(const std::string& bytes, const std::string& name = "m.ims") {
        writeFile(dir.file(name), bytes);
        return dir.file(name);
    }
    // The panel's picture when it is width x height.
    wxImage drawn(int width, int height) {
        // Paints the pictures into an off-screen surface of the given size, so placement can be
        // read back pixel by pixel without showing the window.
        Surface s(width, height);
        pictures->DrawPicts(s.dc, width, height);
        return s.image();
    }
    // One colour per loaded picture, taken at its centre, in load order; a solid picture gives its
    // fill colour there.
    std::vector<wxColour> loadedColours() const {
        std::vector<wxColour> c;
        for (int k = 0; k < pictures->GetPictureCount(); ++k) {
            const wxImage& img = pictures->GetPicture(k);
            c.push_back(pixelAt(img, img.GetWidth() / 2, img.GetHeight() / 2));
        }
        return c;
    }
};

::testing::AssertionResult coloursAre(const std::vector<wxColour>& got, const std::vector<fx::Rgb>& want) {
    // Fails on a count mismatch before comparing colours, then names the first picture whose
    // centre is more than 10 away from the wanted colour.
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " pictures, expected " << want.size();
    for (size_t k = 0; k < got.size(); ++k)
        if (!near(got[k], colour(want[k]), 10))
            return ::testing::AssertionFailure() << "picture " << k << " is " << got[k].GetAsString(wxC2S_CSS_SYNTAX);
    return ::testing::AssertionSuccess();
}

}  // namespace

// Pictures are placed left to right with a 2-pixel gap and wrap when the next would pass the
// width. For "exactly fits", 300 + 2 + 300 = 602 fits 602 but not 601, and then the second starts
// at 200 + 2 = 202. In "five in rows" the third (250) would end at 752 > 520, so it starts below
// the tallest of row one: 180 + 2 = 182.
TEST(PicturesLayout, RowsAndWidening) {
    struct Case {
        const char* what;
        std::vector<wxSize> drawn;
        int width;
        std::vector<wxPoint> expected;
    };
    const std::vector<Case> cases = {
        {"side by side", {{300, 200}, {300, 200}}, 700, {{0, 0}, {302, 0}}},
        {"second row", {{300, 200}, {300, 200}}, 500, {{0, 0}, {0, 202}}},
        {"exactly fits", {{300, 200}, {300, 200}}, 602, {{0, 0}, {302, 0}}},
        {"one pixel short", {{300, 200}, {300, 200}}, 601, {{0, 0}, {0, 202}}},
        {"five in rows",
         {{250, 100}, {250, 180}, {250, 80}, {400, 50}, {250, 120}},
         520,
         {{0, 0}, {252, 0}, {0, 182}, {0, 264}, {0, 316}}},
        {"a row starts below its tallest picture", {{250, 180}, {250, 100}, {250, 50}}, 510, {{0, 0}, {252, 0}, {0, 182}}},
        {"wider than the panel", {{1000, 800}, {250, 10}}, 400, {{0, 0}, {0, 802}}},
        {"none", {}, 400, {}},
    };
    // Each case's name is attached to its failure message.
    for (const Case& c : cases) EXPECT_EQ(layoutPictures(c.drawn, c.width), c.expected) << c.what;

    struct Size {
        int w, h, drawnW, drawnH;
    };
    // Pictures narrower than 250 are scaled to width 250, keeping the ratio with the height
    // truncated: 100x33 gives 33 * 2.5 = 82.5, so 82; 249x1 stays 1 high. A tall narrow one is
    // capped at kMaxWidenedHeight, and wide ones are left as they are.
    for (const Size s : {Size{125, 100, 250, 200}, Size{100, 33, 250, 82}, Size{250, 10, 250, 10},
                         Size{1000, 800, 1000, 800}, Size{249, 1, 250, 1}, Size{10, 1000, 250, kMaxWidenedHeight}})
        EXPECT_EQ(widenedSize(s.w, s.h), wxSize(s.drawnW, s.drawnH)) << s.w << "x" << s.h;
}

TEST_F(PicturesTest, PicturesFromARealFileSideBySideAndInRows) {
    const std::string red = fx::solidJpeg(300, 200, kRed), green = fx::solidJpeg(300, 200, kGreen);
    // The index list picks entries of the .ims by position; here both are loaded in file order.
    pictures->LoadPictures(writeIms(imsFileBytes({red, green})), {0, 1});
    ASSERT_EQ(pictures->GetPictureCount(), 2);

    // At width 700 both fit on one row: red fills x 0..299, x 300 and 301 are the white gap, green
    // fills 302..601, and the rest is white up to the black outline.
    wxImage img = drawn(700, 400);
    EXPECT_TRUE(colourIs(img, 150, 100, colour(kRed), 10));
    EXPECT_TRUE(colourIs(img, 299, 199, colour(kRed), 10));
    EXPECT_TRUE(colourIs(img, 300, 100, kWhite, 0));  // the 2-pixel gap
    EXPECT_TRUE(colourIs(img, 301, 100, kWhite, 0));
    EXPECT_TRUE(colourIs(img, 302, 100, colour(kGreen), 10));
    EXPECT_TRUE(colourIs(img, 601, 199, colour(kGreen), 10));
    EXPECT_TRUE(colourIs(img, 602, 100, kWhite, 0));
    EXPECT_TRUE(colourIs(img, 300, 300, kWhite, 0));
    EXPECT_TRUE(colourIs(img, 699, 399, wxColour(0, 0, 0), 0));  // the cleared panel's outline

    // At width 500, 602 does not fit, so green moves to the second row starting at y 202.
    img = drawn(500, 500);
    EXPECT_TRUE(colourIs(img, 150, 100, colour(kRed), 10));
    EXPECT_TRUE(colourIs(img, 150, 201, kWhite, 0));
    EXPECT_TRUE(colourIs(img, 150, 202, colour(kGreen), 10));
    EXPECT_TRUE(colourIs(img, 400, 100, kWhite, 0));
}

TEST_F(PicturesTest, FivePicturesInRows) {
    // 200 x 120 each, widened to 250 x 150: two to a row in a panel 520 wide.
    const std::vector<fx::Rgb> colours = {kRed, kGreen, kBlue, kYellow, kGrey};
    std::vector<std::string> jpegs;
    for (const fx::Rgb& c : colours) jpegs.push_back(fx::solidJpeg(200, 120, c));
    pictures->LoadPictures(writeIms(imsFileBytes(jpegs)), {0, 1, 2, 3, 4});
    ASSERT_EQ(pictures->GetPictureCount(), 5);
    const wxImage img = drawn(520, 500);
    // Columns are 250 + 2 = 252 apart and rows 150 + 2 = 152 apart; the fifth is alone on the
    // third row.
    const wxPoint places[5] = {{0, 0}, {252, 0}, {0, 152}, {252, 152}, {0, 304}};
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_TRUE(colourIs(img, places[k].x + 125, places[k].y + 75, colour(colours[k]), 10)) << "picture " << k;
        EXPECT_TRUE(colourIs(img, places[k].x + 249, places[k].y + 149, colour(colours[k]), 10)) << "picture " << k;
    }
    EXPECT_TRUE(colourIs(img, 375, 380, kWhite, 0));  // nothing beside the fifth
}

TEST_F(PicturesTest, NarrowPicturesAreWidenedOnceWideOnesNeverShrunk) {
    const std::string file =
        writeIms(imsFileBytes({fx::solidJpeg(125, 100, kBlue), fx::solidJpeg(100, 33, kYellow),
                               fx::solidJpeg(1000, 800, kGrey)}));
    // Only the first two entries are loaded; the 1000x800 one waits for the reload below.
    pictures->LoadPictures(file, {0, 1});
    wxImage img = drawn(1000, 400);
    // The sizes are read after drawing and after drawing again; a second draw must not widen an
    // already widened picture.
    EXPECT_EQ(pictures->GetPicture(0).GetSize(), wxSize(250, 200));  // the slot holds the widened picture
    EXPECT_EQ(pictures->GetPicture(1).GetSize(), wxSize(250, 82));    // 82.5 truncated
    EXPECT_TRUE(colourIs(img, 249, 199, colour(kBlue), 10));
    EXPECT_TRUE(colourIs(img, 249, 200, kWhite, 0));
    // The yellow picture starts after the 2-pixel gap at x 252 and ends at 252 + 249 = 501.
    EXPECT_TRUE(colourIs(img, 252, 0, colour(kYellow), 10));
    EXPECT_TRUE(colourIs(img, 501, 81, colour(kYellow), 10));
    EXPECT_TRUE(colourIs(img, 501, 82, kWhite, 0));
    // Drawn again, nothing changes.
    img = drawn(1000, 400);
    EXPECT_EQ(pictures->GetPicture(0).GetSize(), wxSize(250, 200));
    EXPECT_TRUE(colourIs(img, 249, 199, colour(kBlue), 10));

    // Loading again replaces the previous set; this wide picture keeps its 1000x800 size, and the
    // 400x300 panel shows only its top-left part.
    pictures->LoadPictures(file, {2});
    img = drawn(400, 300);
    EXPECT_EQ(pictures->GetPicture(0).GetSize(), wxSize(1000, 800));
    EXPECT_TRUE(colourIs(img, 399, 299, colour(kGrey), 10));  // cut off by the panel
}

TEST_F(PicturesTest, NoPicturesDrawsTheClearedPanel) {
    // An empty index list loads nothing even though the file holds a picture.
    pictures->LoadPictures(writeIms(imsFileBytes({fx::solidJpeg(300, 200, kRed)})), {});
    EXPECT_EQ(pictures->GetPictureCount(), 0);
    const wxImage img = drawn(300, 200);
    // With nothing loaded, only the dark outline and the white inside are drawn.
    EXPECT_TRUE(colourIs(img, 0, 0, wxColour(0, 0, 0), 20));
    EXPECT_TRUE(colourIs(img, 299, 199, wxColour(0, 0, 0), 20));
    EXPECT_TRUE(colourIs(img, 150, 100, kWhite, 0));
}

TEST_F(PicturesTest, ASentencesPicturesThroughTheStudyDatabase) {
    // Picture k has its own colour; sizes make picture 2 start past the others.
    std::filesystem::create_directory(dir.file("Data"));
    writeFile(dir.file("Data/lesson1.ims"),
              imsFileBytes({fx::solidJpeg(300, 200, kRed), fx::solidJpeg(300, 200, kGreen), fx::solidJpeg(300, 200, kBlue)}));
    writeFile(dir.file("Data/nodot.ims"), imsFileBytes({fx::solidJpeg(300, 200, kYellow)}));
    // Makes the scratch folder the working directory, so "g.db" and the relative "Data/..." names
    // from PicturesFileOf resolve inside it.
    ChangeDir here(dir.path());
    DbDeals db;
    ASSERT_TRUE(db.openDB("g.db"));
    const int two = fx::addPictureSentence(db, "lesson1.mp3", 2, {2, 0, 0, 0, 0});
    // Reads the module id of the first sentence, so the later sentences share its lesson1.ims.
    const int module = db.getInt("SELECT isound FROM items2 WHERE ididnt=?;", "isound", {static_cast<long long>(two)});
    const int seven = fx::addPictureSentenceOf(db, module, 7, {0, 1, 2, 1, 0});
    const int negative = fx::addPictureSentenceOf(db, module, -1, {0, 1, 2, 1, 0});
    const int below = fx::addPictureSentenceOf(db, module, 1, {-3, 0, 0, 0, 0});
    const int none = fx::addPictureSentenceOf(db, module, 0, {1, 0, 0, 0, 0});
    // Module id 999 has no row in the study database.
    const int noModule = fx::addPictureSentenceOf(db, 999, 1, {0, 0, 0, 0, 0});
    const int noFile = fx::addPictureSentence(db, "other.mp3", 1, {0, 0, 0, 0, 0});
    const int noDot = fx::addPictureSentence(db, "nodot", 1, {0, 0, 0, 0, 0});
    const int items = 8;

    struct Case {
        const char* what;
        int sentence, itemN;
        std::vector<fx::Rgb> expected;
    };
    // One window through all cases: some leave the previous pictures.
    const std::vector<Case> cases = {
        {"two pictures, index 2 first", two, items, {kBlue, kRed}},
        {"more than five counts as five", seven, items, {kRed, kGreen, kBlue, kGreen, kRed}},
        {"no study database sentences: nothing changes", two, 0, {kRed, kGreen, kBlue, kGreen, kRed}},
        {"a sentence that is not there: nothing changes", 12345, items, {kRed, kGreen, kBlue, kGreen, kRed}},
        {"negative count", negative, items, {}},
        {"index below 0 is picture 0", below, items, {kRed}},
        {"count 0", none, items, {}},
        {"module row missing", noModule, items, {}},
        {"a name without an extension", noDot, items, {kYellow}},
        {"pictures file missing", noFile, items, {}},
    };
    for (const Case& c : cases) {
        pictures->LoadImages(db, c.sentence, c.itemN);
        EXPECT_TRUE(coloursAre(loadedColours(), c.expected)) << c.what;
    }
    db.closeDB();
}

TEST(PicturesFile, NameBesideTheSoundFile) {
    // The last extension is replaced by .ims under Data/; "a.b.mp3" loses only ".mp3", and a name
    // without a dot just gains ".ims".
    EXPECT_EQ(Images_Frame::PicturesFileOf("lesson1.mp3"), "Data/lesson1.ims");
    EXPECT_EQ(Images_Frame::PicturesFileOf("lesson1"), "Data/lesson1.ims");
    EXPECT_EQ(Images_Frame::PicturesFileOf("a.b.mp3"), "Data/a.b.ims");
    EXPECT_EQ(Images_Frame::PicturesFileOf(""), "Data/.ims");
}

TEST_F(PicturesTest, DamagedFilesNeverStopTheOtherPictures) {
    const std::string red = fx::solidJpeg(300, 200, kRed), green = fx::solidJpeg(300, 200, kGreen);
    // Entry sizes for the raw table, as 32-bit values.
    const auto R = static_cast<int32_t>(red.size()), G = static_cast<int32_t>(green.size());
    // A JPEG start and frame header followed by noise: no decoder makes a picture of it.
    std::string noise = fx::jpegHeaderOnly(300, 200);
    // Drops the header's last two bytes before appending a fixed byte run and 3000 filler bytes.
    noise.resize(noise.size() - 2);
    noise += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10) + std::string(3000, '\x5A');
    const auto N = static_cast<int32_t>(noise.size());
    // A real JPEG cut in its image data.
    const std::string cut = red.substr(0, red.size() / 2);
    const auto C = static_cast<int32_t>(cut.size());
    struct Case {
        const char* what;
        std::string file;
        std::vector<int> indices;
        std::vector<fx::Rgb> expected;  // a skipped picture is dropped: the others close up
    };
    // In "negative size" the bad entry is skipped and index 0 taken twice gives red twice. In
    // "index above 499", 500 and 4000 are dropped and only 1 is kept. In "shorter than its table"
    // the file is cut to 1500 bytes and nothing loads.
    const std::vector<Case> cases = {
        {"negative size", fx::imsRaw({R, -1, G}, red + green), {0, 1, 0}, {kRed, kRed}},
        {"larger than the read buffer", fx::imsRaw({R, 200000}, red), {1, 0}, {kRed}},
        {"past the end", fx::imsRaw({R, G}, red + green.substr(0, 100)), {1, 0, 1}, {kRed}},
        {"index above 499", fx::imsRaw({R, G}, red + green), {500, 1, 4000}, {kGreen}},
        {"shorter than its table", fx::imsRaw({R}, red).substr(0, 1500), {0, 0}, {}},
        {"not a JPEG", fx::imsRaw({8, G}, std::string("\x89PNG\r\n\x1a\n", 8) + green), {0, 1}, {kGreen}},
        {"a JPEG header with noise", fx::imsRaw({N, G}, noise + green), {0, 1}, {kGreen}},
        {"too many pixels announced", fx::imsRaw({40, G}, fx::padTo(fx::jpegHeaderOnly(20000, 20000), 40) + green),
         {0, 1},
         {kGreen}},
        {"empty file", "", {0, 1}, {}},
    };
    for (const Case& c : cases) {
        // A fresh counter for each case, so each case's count starts at zero.
        LogCounter log;
        pictures->LoadPictures(writeIms(c.file), c.indices);
        EXPECT_TRUE(coloursAre(loadedColours(), c.expected)) << c.what;
        EXPECT_EQ(log.messages, 0) << c.what;  // no error box
        // Drawing each result also runs the paint code on whatever was loaded; its log records are
        // not checked.
        drawn(600, 600);
    }
    // A JPEG cut short still shows what it holds (the decoder fills the rest).
    LogCounter log;
    pictures->LoadPictures(writeIms(fx::imsRaw({C, G}, cut + green)), {0, 1});
    EXPECT_EQ(log.messages, 0);
    EXPECT_EQ(pictures->GetPictureCount(), 2);
    // Both entries load; only the intact green one is checked for colour, since the cut picture's
    // fill is left to the decoder.
    EXPECT_TRUE(coloursAre({loadedColours().back()}, {kGreen}));
}

TEST_F(PicturesTest, TheWindowsLayout) {
    // A new pictures window starts hidden.
    EXPECT_FALSE(pictures->IsShown());
    EXPECT_EQ(pictures->GetName(), "frame");
    EXPECT_EQ(pictures->Panel()->GetName(), "panel");
    EXPECT_EQ(pictures->GetParent(), parent);
    EXPECT_EQ(pictures->GetTitle(), "");
    const long style = pictures->GetWindowStyleFlag();
    EXPECT_TRUE(style & wxFRAME_TOOL_WINDOW);
    EXPECT_TRUE(style & wxFRAME_FLOAT_ON_PARENT);
    EXPECT_TRUE(style & wxCAPTION);
    EXPECT_TRUE(style & wxRESIZE_BORDER);
    EXPECT_FALSE(style & wxCLOSE_BOX);
    // The start-up places it from the settings; the panel keeps a 5-pixel border.
    pictures->SetSize(40, 60, 300, 600, 0);
    pictures->Show();
    pump(200);
    EXPECT_EQ(pictures->GetSize(), wxSize(300, 600));
    const wxSize client = pictures->GetClientSize();
    // The panel is inset 5 pixels on every side of the client area, so it is 10 narrower and 10
    // shorter.
    EXPECT_EQ(pictures->Panel()->GetRect(), wxRect(5, 5, client.x - 10, client.y - 10));
}

// The window on screen: what the panel shows after it is shown and resized,
// read back from the X server.
TEST_F(PicturesTest, ThePanelShowsThePicturesAndFollowsItsSize) {
    // The screen grab below shells out to ImageMagick's import, so the test is skipped without it.
    if (std::system("command -v import >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's import is needed";
    pictures->LoadPictures(writeIms(imsFileBytes({fx::solidJpeg(300, 150, kRed), fx::solidJpeg(100, 60, kGreen)})),
                           {0, 1});
    // Paints of the panel, so that the picture is read once it has been painted.
    struct PaintCounter : wxEventFilter {
        wxWindow* panel;
        long paints = 0;
        // The filter sees every event of the application while it exists; the destructor removes
        // it before the counter goes away.
        explicit PaintCounter(wxWindow* p) : panel(p) { wxEvtHandler::AddFilter(this); }
        ~PaintCounter() override { wxEvtHandler::RemoveFilter(this); }
        int FilterEvent(wxEvent& e) override {
            if (e.GetEventType() == wxEVT_PAINT && e.GetEventObject() == panel) ++paints;
            // Counting never consumes the event: the panel still paints as usual.
            return Event_Skip;
        }
    } counter(pictures->Panel());
    // Waits until the paint count moves past before, then pumps a little more so the paint reaches
    // the screen.
    auto painted = [&](long before) {
        waitFor([&] { return counter.paints != before; });
        pump(100);
    };
    pictures->SetSize(20, 20, 600, 300, 0);
    pictures->Show();
    pictures->ShowPicts();
    painted(0);
    auto grab = [&]() {
        // The grab covers the panel's client area at its position on the screen.
        const wxRect r(pictures->Panel()->GetScreenPosition(), pictures->Panel()->GetClientSize());
        const std::string png = dir.file("grab.png");
        const std::string cmd = "import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                                "+" + std::to_string(r.x) + "+" + std::to_string(r.y) + " " + png;
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        wxImage img;
        // Silences wx's own error box if the PNG is missing; the IsOk checks below report that
        // case instead.
        wxLogNull quiet;
        img.LoadFile(png, wxBITMAP_TYPE_PNG);
        return img;
    };
    wxImage img = grab();
    ASSERT_TRUE(img.IsOk());
    EXPECT_TRUE(colourIs(img, 100, 75, colour(kRed), 12));
    // The 100x60 green picture is widened to 250x150 and placed at x 302, so its centre is x 427;
    // at y 152, below both pictures, the panel is white.
    EXPECT_TRUE(colourIs(img, 302 + 125, 75, colour(kGreen), 12));  // widened to 250 x 150, beside it
    EXPECT_TRUE(colourIs(img, 302 + 125, 152, kWhite, 0));
    // Narrower: the second picture goes to a second row.
    const long before = counter.paints;
    // In a 300-wide window, 300 + 2 + 250 no longer fits the panel, so green drops to the row at y
    // 152; y 152 + 155 lies below its 150 pixels.
    pictures->SetSize(20, 20, 300, 400, 0);  // the size event alone repaints it
    painted(before);
    img = grab();
    ASSERT_TRUE(img.IsOk());
    EXPECT_TRUE(colourIs(img, 100, 75, colour(kRed), 12));
    EXPECT_TRUE(colourIs(img, 125, 152 + 75, colour(kGreen), 12));
    EXPECT_TRUE(colourIs(img, 125, 152 + 155, kWhite, 0));
}
