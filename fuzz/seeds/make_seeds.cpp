// Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from
// the test fixtures and the sample module: a few honest files of each kind and
// the damaged ones the tests use. Run by `fuzz/run.sh --seeds`; the output is
// committed, and the same source gives the same bytes (but for the JPEGs and
// the deflated archive, which other versions of ImageMagick and zip may write
// differently).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/dictdfiles.h"
#include "fixtures/modulefiles.h"
#include "fixtures/mp3fixture.h"
#include "fixtures/picturefiles.h"
#include "fuzzsupport.h"

namespace fs = std::filesystem;

namespace {

// Each seed writes under this folder, so main sets it from its first argument before any seed
// function runs.
fs::path outRoot;

// Each target gets its own folder, created on demand. A second seed with the same target and name
// replaces the first.
void seed(const std::string& target, const std::string& name, const std::string& bytes) {
    const fs::path dir = outRoot / target;
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

// Reads the whole file as bytes. A missing or unreadable file stops the program with status 1
// rather than seeding from nothing.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", p.c_str());
        std::exit(1);
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds a record with 1 in its first field; noSentence below puts 0 there and zero everywhere
// else. Pictures default to all zeros.
PosRecord sentence(int begin, int end, std::array<int16_t, 6> pictures = {}) { return {1, begin, end, pictures}; }
PosRecord noSentence() { return {0, 0, 0, {}}; }

// Each import seed joins the .pos, .txt and .txr in the order import.cpp splits them.
void importSeeds(const fs::path& sample) {
    using lxfuzz::joinParts;
    seed("import", "everyday", joinParts({readFile(sample / "Everyday.pos"), readFile(sample / "Everyday.txt"),
                                          readFile(sample / "Everyday.txr")}));
    // The first of three records is not a sentence. The text below uses CRLF line ends and holds a
    // tab, a doubled space and an apostrophe, all of which the stored form must remove.
    const std::string pos = posFileBytes({noSentence(), sentence(100, 2000, {2, 0, 1, 0, 0, 0}), sentence(2100, 4000)});
    seed("import", "crlf-cp1251", joinParts({pos, fx::joinLines({"Intro", "It's  a\tcat.", "Next one."}, "\r\n"),
                                             fx::toCp1251("Вступление\nЭто кошка.\n")}));
    // Only two parts, so the module has no .txr. The text starts with a UTF-8 byte order mark and
    // its last line has no line break.
    seed("import", "bom-no-translations",
         joinParts({posFileBytes({sentence(1, 2), sentence(3, 4)}), "\xEF\xBB\xBFOne.\nTwo"}));
    // Files cut short and counts that lie, as the import tests have them.
    const std::string two = posFileBytes({sentence(1, 2), sentence(3, 4), sentence(5, 6)});
    // The three-record .pos is cut to 23 bytes, a length the seed's name places inside the second
    // record.
    seed("import", "pos-ends-inside-record-2", joinParts({two.substr(0, 4 + 12 + 7), "A.\nB.\nC.\n", "a\n"}));
    // The second argument of posFileBytes gives a count that disagrees with the records: here -5
    // against one record.
    seed("import", "n-negative", joinParts({posFileBytes({sentence(1, 2)}, -5), "A.\n"}));
    // The length 5 keeps the NUL inside the text; built from the bare literal, the string would
    // stop at "A.".
    seed("import", "n-larger-than-text", joinParts({posFileBytes({sentence(1, 2), sentence(3, 4)}, 400), std::string("A.\0B\n", 5)}));
}

void imsSeeds(const fs::path& sample) {
    seed("ims", "everyday", readFile(sample / "Everyday.ims"));
    // Small JPEGs of 8 by 8 and 16 by 8 pixels, whose sizes feed the hand-made tables below.
    const std::string a = fx::solidJpeg(8, 8, {200, 0, 0});
    const std::string b = fx::solidJpeg(16, 8, {0, 200, 0}, true);
    const auto A = static_cast<int32_t>(a.size()), B = static_cast<int32_t>(b.size());
    seed("ims", "two-pictures", imsFileBytes({a, b}));
    // fx::imsRaw takes the announced sizes and the bytes that follow them; here the middle size is
    // negative.
    seed("ims", "negative-size", fx::imsRaw({A, -5, B}, a + b));
    // Two INT32_MAX sizes: their running sum passes what a 32-bit int can hold before the third
    // picture.
    seed("ims", "sizes-beyond-32-bits", fx::imsRaw({INT32_MAX, INT32_MAX, A}, a));
    // The first size is 10 bytes short of a's length, so the announced sizes no longer line up
    // with the pictures' boundaries.
    seed("ims", "size-into-next-picture", fx::imsRaw({A - 10, B}, a + b));
    // A header announcing 60000 by 60000, that is 3,600,000,000 pixels, with no picture data
    // behind it.
    const std::string huge = fx::jpegHeaderOnly(60000, 60000);
    seed("ims", "huge-announced-picture", fx::imsRaw({static_cast<int32_t>(huge.size()), A}, huge + a));
    // An honest one-picture file cut to its first 1000 bytes.
    seed("ims", "table-cut-short", imsFileBytes({a}).substr(0, 1000));
}

std::string pos2() { return posFileBytes({sentence(10, 20), sentence(30, 40)}); }

// The same four files go in twice: once hand-stored by fx::zipBytes and once deflated by the
// external zip program.
void zipSeeds() {
    // A whole module: stored by hand, and deflated by the zip program.
    const std::vector<fx::ZipItem> module = {
        {"m1.txt", "One.\nTwo.\n"}, {"m1.mp3", std::string(400, 'M')}, {"m1.pos", pos2()}, {"m1.txr", "Один.\n"}};
    seed("zip", "module-stored", fx::zipBytes(module));
    // The folder is cleared first so that files left from an earlier run cannot enter the archive.
    const fs::path folder = fs::temp_directory_path() / "lx-fuzz-seeds-zip";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<std::string> names;
    for (const auto& it : module) {
        std::ofstream(folder / it.name, std::ios::binary) << it.data;
        // The archive keeps each file's time: a fixed one gives the same bytes each time.
        fs::last_write_time(folder / it.name, fs::file_time_type(std::chrono::hours(24 * 365 * 30)));
        names.push_back(it.name);
    }
    // A failing zip program ends the run with status 1.
    if (!fx::zipFolder((folder / "m1.zip").string(), folder.string(), names)) {
        std::fprintf(stderr, "the zip program failed\n");
        std::exit(1);
    }
    seed("zip", "module-deflated", readFile(folder / "m1.zip"));
    fs::remove_all(folder);
    // What an honest tool would not write.
    seed("zip", "hostile-names", fx::zipBytes({{"/abs.txt", "x"}, {"../up.txt", "x"}, {"a\\..\\b.txt", "x"},
                                               {"C:evil.txt", "x"}, {"./dot.txt", "x"}, {"ok.txt", "fine"}}));
    // The extra flags of fx::ZipItem mark entries that are not plain files: one whose content is a
    // path, and one named with a trailing slash.
    seed("zip", "links-and-folders", fx::zipBytes({{"link.txt", "/etc/passwd", true},
                                                   {"sub/", "", false, true},
                                                   {"sub/in.txt", "x"},
                                                   {"ok.txt", "fine"}}));
    // Two entries share a name but have different lengths.
    seed("zip", "same-name-twice", fx::zipBytes({{"a.txt", "first"}, {"a.txt", "second, longer"}}));
}

// ASCII text as UTF-16LE with its byte order mark.
std::string utf16le(const std::string& ascii) {
    // Correct only for bytes below 0x80. For example, "Hi" becomes FF FE 48 00 69 00.
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

void subtitleSeeds() {
    using lxfuzz::joinParts;
    // The cues add a BOM, markup and entities, position fields after the time, an end before its
    // start, an unreadable time and non-ASCII UTF-8 bytes.
    const std::string srt =
        "\xEF\xBB\xBF"
        "1\r\n00:00:01,000 --> 00:00:02,500\r\n<i>Hello</i> <b>there</b>, {\\an8}friend &amp; co.\r\n\r\n"
        "2\r\n00:00:03,000 --> 00:00:04,000\r\nSecond line\r\nof two\r\n"
        "3\r\n00:00:05,000 --> 00:00:06,000 X1:10 X2:20 Y1:1 Y2:2\r\n[door slams]\r\n- Who is it?\r\n- Me.\r\n\r\n"
        "4\r\n00:00:07,000 --> 00:00:06,000\r\nends before it starts\r\n\r\n"
        "5\r\n00:00:ab,000 --> 00:00:09,000\r\nunreadable\r\n\r\n"
        "6\r\n00:00:10,000 --> 00:00:11,000\r\n\xE2\x99\xAA la la \xE2\x99\xAA\r\n\r\n";
    seed("subtitles", "srt", srt);
    // The WebVTT header has text after it, and there are STYLE and NOTE blocks, a cue id, cue
    // settings, voice, class and timestamp tags, and the short mm:ss.ttt time form.
    seed("subtitles", "vtt",
         "WEBVTT - a film\nKind: captions\n\nSTYLE\n::cue { color: yellow }\n\nNOTE a comment\nover two lines\n\n"
         "intro\n00:01.000 --> 00:02.000 align:start position:10%\n<v Bob>Hi <c.loud>you</c>.</v>\n\n"
         "00:00:03.000 --> 00:00:04.000\n<00:00:03.500>Timed &lt;words&gt;\n");
    // The cues are out of order, their times overlap, and their texts repeat or continue one
    // another.
    seed("subtitles", "rolling-and-repeated",
         "3\n00:00:05,000 --> 00:00:07,000\nlater cue first in the file\n\n"
         "1\n00:00:01,000 --> 00:00:03,000\nfirst line...\n\n"
         "2\n00:00:02,000 --> 00:00:04,000\nfirst line...\n...second line\n\n"
         "4\n00:00:05,000 --> 00:00:07,500\nlater cue first in the file\n");
    // Past the longest cue text kept, which also lets the fuzzer write inputs this long.
    std::string longLines;
    // The lines are 69 bytes for k below 10 and 70 after, so 10 * 69 + 50 * 70 = 4190 bytes in one
    // cue.
    for (int k = 0; k < 60; ++k)
        longLines += "a rather long line of one cue, number " + std::to_string(k) + ", that goes on and on and on;\n";
    seed("subtitles", "long-cue", "1\n00:00:01,000 --> 00:00:09,000\n" + longLines + "\n2\n00:00:10,000 --> 00:00:11,000\nEnd.\n");
    // Two parts: the text as UTF-16LE and a cp1251 translation whose second cue uses bare CR line
    // breaks and whose first cue starts 100 ms later.
    seed("subtitles", "utf16-with-translation",
         joinParts({utf16le("1\n00:00:01,000 --> 00:00:02,000\nHi.\n"),
                    fx::toCp1251("1\n00:00:01,100 --> 00:00:02,000\nПривет.\n\n2\r00:00:05,000 --> 00:00:06,000\rЗдесь.\r")}));
}

// Each seed holds the index, the articles and the word, in the order dictd.cpp splits them. The
// words are inflected or possessive forms, not bare headwords.
void dictdSeeds() {
    using lxfuzz::joinParts;
    const fx::DictBytes mueller = fx::dictdBytes(fx::muellerStyleArticles());
    const fx::DictBytes freedict = fx::dictdBytes(fx::freedictStyleArticles());
    seed("dictd", "plain", joinParts({mueller.index, mueller.data, "August"}));
    // The same articles in dictzip form, passed 64 and a last argument of 0 for the seed named
    // stored and 9 for the next one.
    seed("dictd", "dictzip-stored", joinParts({mueller.index, fx::dictzip(mueller.data, 64, 0), "making"}));
    seed("dictd", "dictzip", joinParts({mueller.index, fx::dictzip(mueller.data, 64, 9), "apple's"}));
    seed("dictd", "gzip", joinParts({freedict.index, fx::gzipWhole(freedict.data), "dogs"}));
}

void siteSeeds() {
    // site_http below reuses entries 0, 2 and 4 by position, so reordering this list changes those
    // seeds.
    const std::vector<std::pair<const char*, std::string>> replies = {
        {"version", R"({"LXVersion":"10.0.9.1"})"},
        {"version-number", R"({"LXVersion":11})"},
        {"item", R"({"editDateTime":"2016-03-04 05:06:07","actualSentenceE":"How are you?","actualSentenceR":"Как дела?"})"},
        {"item-not-found", R"({"editDateTime":"2015-01-02 10:00:00","actualSentenceE":"not_found","actualSentenceR":""})"},
        {"echo", R"({"ssound":"Everyday.mp3","isndbg":"11025","isndfn":22050,"strbef":"Before.","stract":"It#*#s me.",)"
                 R"("straft":"After.","strtrn":"Это я.","ipicnm":"1","ipic_1":"2","ipic_2":"0","ipic_3":"0",)"
                 R"("ipic_4":"0","ipic_5":"0","ilinen":"4","extra":[1,{"a":null}],"f":1.5e300,"t":true})"},
        {"error", "ERROR: the sentence was not saved"},
        {"garbage-after-object", R"({"LXVersion":"10.0.9.1"}<br>)"},
        {"escapes-and-bad-utf8", "{\"a\":\"\\u00e9\\ud83d\\ude00\\u0000\",\"b\":\"\xC3\x28\xED\xA0\x80\xF4\x90\x80\x80\"}"},
    };
    for (const auto& [name, body] : replies) seed("site_json", name, body);

    // For the client over the wire: the first byte picks the call (0 version,
    // 1 item, 2 upload, 3 item check, 4 the start-up's probe and version).
    const auto http = [](const std::string& status, const std::string& body, const std::string& headers = "") {
        // Only the blank line is added, so every header passed in must end in its own CRLF.
        return "HTTP/1.0 " + status + "\r\n" + headers + "\r\n" + body;
    };
    // A one-byte string holding zero picks call 0; a "\0" literal joined with + would add nothing,
    // since it reads as an empty C string.
    seed("site_http", "version", std::string(1, '\0') + http("200 OK", replies[0].second, "Content-Type: application/json\r\n"));
    seed("site_http", "item", "\x01" + http("200 OK", replies[2].second));
    seed("site_http", "upload-echo", "\x02" + http("200 OK", replies[4].second));
    seed("site_http", "item-check-404", "\x03" + http("404 Not Found", "<html>gone</html>"));
    seed("site_http", "startup-moved", "\x04" + http("301 Moved Permanently", "", "Location: http://elsewhere.example/\r\n"));
    seed("site_http", "lf-only-lines", std::string(1, '\0') + "HTTP/1.0 200 OK\nContent-Type: application/json\n\n{\"LXVersion\":\"12\"}");
    // The JSON object is exactly 23 bytes, so "tail" lies past the announced length.
    seed("site_http", "content-length", "\x01" + http("200 OK", R"({"actualSentenceE":"y"}tail)", "Content-Length: 23\r\n"));
    // The call byte is followed by no status line at all.
    seed("site_http", "not-http", "\x02<html>hello</html>\r\n\r\n");
}

}  // namespace

// Short recordings of each MPEG version, mono and stereo, CBR and VBR, with
// and without lame's info frame and ID3 tags; also for MakeSound with spans
// and settings in front (begin, end, added time as a float, flags).
void mp3Seeds(const fs::path& scratch) {
    struct Kind {
        const char* name;
        mp3fx::Options o;
    };
    // Every kind is half a second long with 40 bytes of ID3 padding. The kinds named CBR pass -1
    // as vbr.
    auto opts = [](int rate, int channels, int bitrate, int vbr, bool info, bool id3) {
        mp3fx::Options o;
        o.sampleRate = rate;
        o.channels = channels;
        o.bitrate = bitrate;
        o.vbrQuality = vbr;
        o.infoFrame = info;
        o.id3 = id3;
        o.id3Padding = 40;
        o.seconds = 0.5;
        return o;
    };
    const Kind kinds[] = {
        {"mpeg1-stereo-cbr-info", opts(44100, 2, 64, -1, true, false)},
        {"mpeg1-mono-cbr", opts(32000, 1, 32, -1, false, false)},
        {"mpeg2-mono-vbr-id3", opts(22050, 1, 32, 6, true, true)},
        {"mpeg25-mono-cbr", opts(8000, 1, 8, -1, false, false)},
    };
    // 13 bytes: begin and end as int32, the added time as a float, then the flags byte, in the
    // host's byte order, as makesound.cpp takes them.
    auto span = [](int32_t begin, int32_t end, float add, uint8_t flags) {
        std::string b(13, '\0');
        std::memcpy(&b[0], &begin, 4);
        std::memcpy(&b[4], &end, 4);
        std::memcpy(&b[8], &add, 4);
        b[12] = static_cast<char>(flags);
        return b;
    };
    for (const Kind& k : kinds) {
        const fs::path path = scratch / (std::string(k.name) + ".mp3");
        std::string error;
        // A recording that cannot be made ends the run with status 1.
        if (!mp3fx::makeMp3(path.string(), k.o, nullptr, &error)) {
            std::fprintf(stderr, "cannot make %s: %s\n", k.name, error.c_str());
            std::exit(1);
        }
        const std::string bytes = readFile(path);
        seed("mp3", k.name, bytes);
        // Each recording is also a MakeSound seed for the span 1000 to 3000, with 0.1 added and no
        // flags.
        seed("makesound", k.name, lxfuzz::joinParts({span(1000, 3000, 0.1f, 0), bytes}));
    }
    const std::string mono = readFile(scratch / "mpeg1-mono-cbr.mp3");
    // Half the mono file plus 7 bytes.
    seed("mp3", "cut-inside-a-frame", mono.substr(0, mono.size() / 2 + 7));
    // Flags 3 sets both bits makesound.cpp reads: the level adjustment, and the old module's file
    // name.
    seed("makesound", "level-and-old-module", lxfuzz::joinParts({span(400, 4000, 3.0f, 3), mono}));
    // A negative begin, an end far past the recording, a negative added time and flags 1.
    seed("makesound", "negative-margin", lxfuzz::joinParts({span(-50, 100000, -2.5f, 1), mono}));
}

// A settings file as the program writes it, and one with every kind of bad value.
void settingsSeeds() {
    seed("settings", "written",
         "[Common]\nLeft=10\nTop=20\nCmnLeft=0\nCmnTop=500\nCmnWidth=400\nCmnHeight=100\nImgLeft=0\nImgTop=0\n"
         "ImgWidth=300\nImgHeight=600\nPlayDelay=2\nAddSTime=3000\nInputAfterGA=7\nMaxWordInput=20\n"
         "MaxVoiceRcrd=8\nDoInpWords=1\nShowNextSntc=1\nDictionary=0\nWorkWOldSntc=0\nRecordingMod=0\n"
         "AdjustSLevel=0\nLXClientID=7EA0B100F1EL06000A1B2\nSiteHost=127.0.0.1:8080\n");
    // The values are negative, past 32 bits, zero, non-numeric, empty, out of range, INT32_MAX +
    // 1, in float form, and under a subsection. The literal is split after the BOM bytes because D
    // is a hex digit and would otherwise extend the \xbf escape.
    seed("settings", "bad-values",
         "[Common]\nPlayDelay=-7\nAddSTime=99999999999\nInputAfterGA=0\nMaxWordInput=abc\nMaxVoiceRcrd=\n"
         "RecordingMod=9\nDictionary=-1\nAdjustSLevel=2147483648\nLeft=1e9\n[Common/Sub]\nTop=5\n"
         "SiteHost=  $(HOME)  \n\xef\xbb\xbf" "DoInpWords=1\n");
}

int main(int argc, char** argv) {
    // Wrong argument counts print the usage and return 2.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <corpus folder> <sample module folder>\n", argv[0]);
        return 2;
    }
    outRoot = argv[1];
    const fs::path sample = argv[2];
    importSeeds(sample);
    imsSeeds(sample);
    zipSeeds();
    subtitleSeeds();
    siteSeeds();
    dictdSeeds();
    // The recordings are written to scratchDir, which the support code removes when the process
    // ends normally.
    mp3Seeds(lxfuzz::scratchDir());
    settingsSeeds();
    return 0;
}
