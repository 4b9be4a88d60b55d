/*
 * Exports a module's sentences as an Anki package or, for a ".tsv" path, as a tab-separated table
 * with its media files beside it. exportModule picks the writer by extension, and both writers
 * call prepareNotes. prepareNotes walks the sentences, cuts each sound with SentenceClips, takes
 * each picture once, builds the notes, and passes every media file to the writer's own put
 * callback. Both writers write under ".part" names, rename only once complete, and remove what
 * they wrote when the export fails or is cancelled. readModuleExport fills the ModuleExport from
 * the study database beforehand.
 */
#include "export/ankiexport.h"

#include <wx/ffile.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "db/ankicollection.h"
#include "db/dbdeals.h"
#include "db/imsfile.h"
#include "db/modules.h"
#include "db/sentencerow.h"
#include "export/clips.h"

namespace fs = std::filesystem;

namespace {

// tr turns a wxString into UTF-8 bytes, and u turns UTF-8 bytes back into a wxString.
std::string tr(const wxString& s) { return std::string(s.utf8_str()); }
wxString u(const std::string& s) { return wxString::FromUTF8(s); }

using Clock = std::chrono::steady_clock;

// A name that is safe as a file name and inside [sound:...] and <img src>:
// ASCII letters, digits, '-', '_' and '.', and any letters beyond ASCII.
std::string safeFileName(const std::string& name) {
    std::string s;
    for (unsigned char c : name) {
        // Bytes of 0x80 and above are kept, so a UTF-8 letter's multi-byte sequence passes through
        // whole; for example, "My deck!" becomes "My_deck_".
        const bool keep = c >= 0x80 || std::isalnum(c) || c == '-' || c == '_' || c == '.';
        s += keep ? static_cast<char>(c) : '_';
    }
    // A leading '_' stops the name from being empty or starting with a dot; for example, ".mp3"
    // becomes "_.mp3".
    if (s.empty() || s[0] == '.') s.insert(s.begin(), '_');
    return s;
}

// numbered("Everyday", 7, ".mp3") gives "Everyday-007.mp3"; numbers above 999 just take more
// digits, and 16 bytes hold any int.
std::string numbered(const std::string& base, int n, const char* ext) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "-%03d", n);
    return base + buf + ext;
}

// A stored text as a field: "null" (never set) is empty, the rest escaped.
std::string field(const std::string& text) { return text == "null" ? std::string() : escapeHtml(text); }

// The sentence's sound and pictures as files, named once per export.
struct Media {
    std::string name;   // the file name the notes use
    std::string bytes;
};

// The notes in sentence order, and how many of them got a sound file.
struct Prepared {
    std::vector<AnkiNote> notes;
    int sounds = 0;
};

// Walks the sentences, cutting each sound and taking each picture once;
// put(media) stores a file (false: stop, the writer failed).
bool prepareNotes(const ModuleExport& m, const ExportOptions& o, Prepared& out, std::string& warning,
                  const std::function<bool(Media&&)>& put, bool& cancelled) {
    const std::string base = safeFileName(m.moduleName);
    SentenceClips clips;
    // An unreadable recording does not stop the export: its notes get an empty Sound field, and
    // the warning reaches the caller as the result's message.
    const bool haveSound = clips.open(m.recording);
    if (!haveSound)
        warning = tr(wxString::Format(_("The recording %s could not be read: the notes have no sound."), u(m.recording)));

    std::map<int, std::string> pictureNames;  // picture index -> file name, once written
    std::vector<int> wanted;
    // All the picture indices are gathered first, so the pictures file is read once and only for
    // these.
    for (const auto& s : m.sentences) wanted.insert(wanted.end(), s.pictures.begin(), s.pictures.end());
    std::vector<ImsPicture> pictures;
    std::error_code ec;
    // A missing pictures file just leaves every note without pictures and gives no warning.
    if (!wanted.empty() && fs::exists(m.pictures, ec)) readImsPicturesFile(m.pictures, wanted, &pictures);
    std::map<int, const ImsPicture*> byIndex;
    for (const ImsPicture& p : pictures)
        if (p.state == ImsState::Ok) byIndex[p.index] = &p;

    int k = 0;
    for (const auto& s : m.sentences) {
        // Cancelling is checked before each sentence. Setting cancelled lets the callers tell a
        // cancel apart from a failed write, since both return false.
        if (o.cancel && o.cancel->load()) {
            cancelled = true;
            return false;
        }
        // k is 1-based; it numbers the sound files and is the progress count.
        ++k;
        std::string sound;
        if (haveSound) {
            std::string bytes = clips.clip(s.isndbg, s.isndfn);
            // An empty clip, from a span with no frame or a failed read, leaves the Sound field
            // empty and is not counted.
            if (!bytes.empty()) {
                const std::string name = numbered(base, k, ".mp3");
                if (!put(Media{name, std::move(bytes)})) return false;
                sound = "[sound:" + name + "]";
                ++out.sounds;
            }
        }
        std::string picture;
        for (int index : s.pictures) {
            auto it = byIndex.find(index);
            if (it == byIndex.end()) continue;
            // operator[] inserts an empty name on the first lookup, and empty means not yet
            // written. A picture shared by several sentences is therefore stored once, and every
            // note points to the same file.
            auto& name = pictureNames[index];
            if (name.empty()) {
                name = base + "-picture-" + std::to_string(index) + ".jpg";
                if (!put(Media{name, it->second->bytes})) return false;
            }
            picture += "<img src=\"" + name + "\">";
        }
        AnkiNote note;
        // The guid depends only on the module name and the sentence id, so the same sentence gets
        // the same guid in every export.
        note.guid = "lx" + sha1Hex(m.moduleName + "\n" + std::to_string(s.id)).substr(0, 14);
        // The field order has to match kAnkiFieldNames, which the table header lists. Sound and
        // Picture are already markup and are not escaped.
        note.fields = {field(s.text), sound, field(s.translation), field(s.before), field(s.after), picture};
        note.tags = {s.rating};
        out.notes.push_back(std::move(note));
        if (o.progress) o.progress(k, static_cast<int>(m.sentences.size()));
    }
    return true;
}

std::string systemReason(int e) {
    // Any of the three "no room" errors becomes a single translated "disk full" message. An errno
    // of 0 is reported as EIO's text, so a failure never reads as success.
    return e == ENOSPC || e == EDQUOT || e == EFBIG ? tr(_("the disk is full")) : std::string(std::strerror(e ? e : EIO));
}

// err receives errno from the first step that fails: open, write or close. fclose is checked
// because it flushes the buffered data, but its errno is only taken if the write had succeeded.
bool writeWhole(const std::string& path, const std::string& bytes, int& err) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        err = errno;
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (!ok) err = errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    return ok;
}

ExportResult writePackage(const ModuleExport& m, const std::string& path, const ExportOptions& o, long long nowMs) {
    ExportResult r;
    // The package is built in one side file, and the collection database in another, beside the
    // target.
    const std::string part = path + ".part", collection = path + ".collection.part";
    std::error_code ec;
    // Leftovers from an earlier export are removed before anything is written.
    fs::remove(part, ec);
    fs::remove(collection, ec);
    auto failWith = [&](const std::string& message) {
        fs::remove(part, ec);
        fs::remove(collection, ec);
        r.ok = false;
        r.message = message;
        return r;
    };
    wxLogNull quiet;  // failures are said below, once, in the learner's words
    int err = 0;
    auto out = std::make_unique<wxFFileOutputStream>(u(part));
    if (!out->IsOk())
        return failWith(tr(wxString::Format(_("%s could not be written: %s"), u(path), u(std::strerror(errno)))));
    // The 6 is the deflate level for entries that are not stored.
    auto zip = std::make_unique<wxZipOutputStream>(*out, 6);
    // The zip stream takes ownership of the new entry. err takes errno as soon as either stream
    // reports a failure.
    auto putEntry = [&](const std::string& name, const std::string& bytes, bool stored) {
        auto* entry = new wxZipEntry(u(name));
        if (stored) entry->SetMethod(wxZIP_METHOD_STORE);
        if (!zip->PutNextEntry(entry)) return false;
        zip->Write(bytes.data(), bytes.size());
        if (!zip->IsOk() || !out->IsOk()) {
            err = errno;
            return false;
        }
        return true;
    };

    nlohmann::json media = nlohmann::json::object();
    int next = 0;
    Prepared prepared;
    std::string warning;
    bool cancelled = false;
    const bool walked = prepareNotes(m, o, prepared, warning, [&](Media&& file) {
        // Media entries are named "0", "1" and so on, in the order put is called. The "media" map
        // turns each entry number into the file name the notes use.
        const std::string entry = std::to_string(next++);
        media[entry] = file.name;
        return putEntry(entry, file.bytes, true);  // MP3 and JPEG do not shrink
    }, cancelled);
    // This is checked before walked, because a cancelled walk also returns false.
    if (cancelled) return failWith(tr(_("The export was cancelled.")));
    if (!walked) return failWith(tr(wxString::Format(_("%s could not be written: %s"), u(path), u(systemReason(err)))));

    AnkiDeckData deck;
    deck.deckName = "Lexorin::" + m.moduleName;
    deck.notes = std::move(prepared.notes);
    deck.nowMs = nowMs;
    std::string why;
    // The collection goes to its side file and is then read back whole, so it can be added as the
    // "collection.anki2" entry, deflated.
    if (!writeAnkiCollection(collection, deck, &why))
        return failWith(tr(wxString::Format(_("%s could not be written: %s"), u(path), u(why))));
    std::ifstream in(collection, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!putEntry("collection.anki2", bytes.str(), false) || !putEntry("media", media.dump(), false))
        return failWith(tr(wxString::Format(_("%s could not be written: %s"), u(path), u(systemReason(err)))));
    // The zip is closed before the file stream so its closing data reaches the file. Both are
    // released before the rename.
    const bool closed = zip->Close() && out->Close();
    zip.reset();
    out.reset();
    if (!closed) return failWith(tr(wxString::Format(_("%s could not be written: %s"), u(path), u(systemReason(errno)))));
    fs::remove(collection, ec);
    if (::rename(part.c_str(), path.c_str()) != 0)
        return failWith(tr(wxString::Format(_("%s could not be written: %s"), u(path), u(std::strerror(errno)))));
    r.ok = true;
    r.path = path;
    r.notes = static_cast<int>(deck.notes.size());
    r.sounds = prepared.sounds;
    // next counts every media entry, so subtracting the sounds leaves the pictures; for example,
    // 40 sounds and 3 pictures give next 43 and 3 pictures.
    r.pictures = static_cast<int>(next) - prepared.sounds;
    // A successful export can still carry a warning, such as the recording not being readable.
    r.message = warning;
    return r;
}

// A field as a cell of the table: tabs and line ends would split it.
std::string cell(std::string s) {
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
}

ExportResult writeTable(const ModuleExport& m, const std::string& path, const ExportOptions& o) {
    ExportResult r;
    // Media files go into the table's own folder, where its [sound:] and <img> references point.
    const fs::path folder = fs::path(path).parent_path();
    std::vector<std::string> written;
    std::error_code ec;
    auto failWith = [&](const std::string& message) {
        for (const std::string& f : written) fs::remove(f, ec);
        r.ok = false;
        r.message = message;
        return r;
    };
    int err = 0;
    int files = 0;
    Prepared prepared;
    std::string warning;
    bool cancelled = false;
    const bool walked = prepareNotes(m, o, prepared, warning, [&](Media&& file) {
        // Each file is written under ".part" and renamed, so a half-written file never takes the
        // final name.
        const std::string target = (folder / file.name).string(), part = target + ".part";
        if (!writeWhole(part, file.bytes, err) || ::rename(part.c_str(), target.c_str()) != 0) {
            // A failed rename leaves err at 0 from writeWhole, so errno is taken here instead.
            if (!err) err = errno;
            fs::remove(part, ec);
            return false;
        }
        // Each file is recorded so that failWith can remove it if a later step fails.
        written.push_back(target);
        ++files;
        return true;
    }, cancelled);
    if (cancelled) return failWith(tr(_("The export was cancelled.")));
    if (!walked) return failWith(tr(wxString::Format(_("%s could not be written: %s"), u(path), u(systemReason(err)))));

    // These header lines tell the importer the format: tab-separated columns, HTML fields, and
    // tags in column 7, right after the six fields named in the columns line.
    std::string text = "#separator:tab\n#html:true\n#tags column:7\n#columns:";
    for (const std::string& name : kAnkiFieldNames) text += name + "\t";
    text += "Tags\n";
    for (const AnkiNote& n : prepared.notes) {
        for (const std::string& f : n.fields) text += cell(f) + "\t";
        // Only the first tag is written, and a note with no tags gets an empty cell.
        text += n.tags.empty() ? std::string() : n.tags.front();
        text += "\n";
    }
    const std::string part = path + ".part";
    if (!writeWhole(part, text, err) || ::rename(part.c_str(), path.c_str()) != 0) {
        if (!err) err = errno;
        fs::remove(part, ec);
        return failWith(tr(wxString::Format(_("%s could not be written: %s"), u(path), u(systemReason(err)))));
    }
    r.ok = true;
    r.path = path;
    r.notes = static_cast<int>(prepared.notes.size());
    r.sounds = prepared.sounds;
    // files also counts the sound files, so subtracting the sounds leaves the pictures.
    r.pictures = files - prepared.sounds;
    r.message = warning;
    return r;
}

}  // namespace

std::string ratingTag(int answers, double puzzleRating) {
    // For example, 3 answers at 100.0 give "learned", 3 answers at 99.5 give "learning", and 0
    // answers give "new" whatever the rating is.
    if (answers <= 0) return "new";
    return puzzleRating >= 100.0 ? "learned" : "learning";
}

bool readModuleExport(DbDeals& db, long long moduleId, ModuleExport* out, std::string* error) {
    ModuleRow module;
    if (!readModule(db, moduleId, module)) {
        if (error) *error = tr(_("That module is not in the study database."));
        return false;
    }
    ModuleExport m;
    m.moduleName = moduleBaseName(module.sfname);
    // Both paths are relative to the working folder's Data directory.
    m.recording = "Data/" + module.sfname;
    m.pictures = "Data/" + m.moduleName + ".ims";
    const bool read = forEachModuleSentence(db, moduleId, [&](const SentenceRow& row) {
        ModuleExport::Sentence s;
        s.id = row.ididnt;
        s.text = row.stract;
        s.translation = row.strtrn;
        s.before = row.strbef;
        s.after = row.straft;
        s.isndbg = row.isndbg;
        s.isndfn = row.isndfn;
        const int pics[] = {row.ipic_1, row.ipic_2, row.ipic_3, row.ipic_4, row.ipic_5};
        // The picture count is capped at the five slots, and a count of zero or less adds no
        // pictures.
        for (int i = 0; i < std::min(row.ipicnm, 5); ++i) s.pictures.push_back(pics[i]);
        s.rating = ratingTag(row.iaansw, row.rgansw);
        m.sentences.push_back(std::move(s));
    });
    if (!read) {
        if (error) *error = tr(wxString::Format(_("The sentences of the module '%s' could not be read."), u(m.moduleName)));
        return false;
    }
    *out = std::move(m);
    return true;
}

bool readModuleExportByName(DbDeals& db, const std::string& name, ModuleExport* out, std::string* error) {
    ModuleRow module;
    if (!findModuleByName(db, name, module)) {
        if (error) *error = tr(wxString::Format(_("There is no module '%s' in the study database."), u(name)));
        return false;
    }
    return readModuleExport(db, module.ididnt, out, error);
}

ExportResult exportModule(const ModuleExport& module, const std::string& path, const ExportOptions& options) {
    const auto start = Clock::now();
    // options.nowMs, if set, fixes the export's time; otherwise the wall clock's milliseconds
    // since the epoch are used. The steady clock only times the run.
    const long long nowMs = options.nowMs ? options.nowMs
                                          : std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::system_clock::now().time_since_epoch())
                                                .count();
    std::string ext = fs::path(path).extension().string();
    // The extension is compared case-insensitively, so ".TSV" makes a table. Any other extension,
    // or none, makes a package.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool table = ext == ".tsv";
    ExportResult r = table ? writeTable(module, path, options) : writePackage(module, path, options, nowMs);
    // seconds is filled in on every result, failed ones included.
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return r;
}
