// Module import: B.txt (sentences), B.pos (which lines are sentences, where
// they lie in B.mp3, their pictures), optional B.txr (translations).
#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "db/dbdeals.h"
#include "db/modules.h"
#include "db/posfile.h"
#include "text/codepage.h"
#include "text/datetime.h"
#include "text/storedtext.h"
#include "text/files.h"
#include "text/message.h"
#include "text/translate.h"
#include "text/numbers.h"

namespace {

constexpr const char* kCaption = "Ooops....";
constexpr const char* kModuleFolder = "Data/";

// Lines past these are never used: record j reads lines j - 1 .. j + 1.
constexpr size_t kMaxTextLines = kPosMaxRecords + 1;
// Bytes of one raw line kept for normalising; the stored form is far shorter.
constexpr size_t kRawLineMax = 64 * 1024;

struct TextFile {
    std::vector<std::string> lines;  // the first kMaxTextLines lines
    size_t count = 0;                // all lines of the file
};

// Reads the lines of a text file, each line whole however long (no line is
// ever split in two); a missing final line break still ends a line. False when
// the file cannot be opened or read, with the reason in *why.
bool readTextFile(const std::string& path, TextFile& out, std::string* why) {
    std::FILE* f = fopenRegularFile(path, why);
    if (!f) return false;
    out = {};
    std::string line;
    bool inLine = false, first = true;
    auto finishLine = [&] {
        if (out.lines.size() < kMaxTextLines) {
            // A byte 0 ends the text of a line, as it ends a C string.
            if (size_t z = line.find('\0'); z != std::string::npos) line.resize(z);
            cutUtf8(line, kRawLineMax);
            out.lines.push_back(std::move(line));
        }
        line.clear();
        ++out.count;
        inLine = false;
    };
    std::vector<char> buf(64 * 1024);
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
        size_t i = 0;
        // A UTF-8 byte order mark is no part of the first line's text.
        if (first && n >= 3 && std::memcmp(buf.data(), "\xEF\xBB\xBF", 3) == 0) i = 3;
        first = false;
        while (i < n) {
            const char* start = buf.data() + i;
            const char* nl = static_cast<const char*>(std::memchr(start, '\n', n - i));
            const size_t len = nl ? static_cast<size_t>(nl - start) : n - i;
            inLine = true;
            if (out.lines.size() < kMaxTextLines && line.size() < kRawLineMax + 4)
                line.append(start, std::min(len, kRawLineMax + 4 - line.size()));
            i += len;
            if (nl) {
                finishLine();
                ++i;
            }
        }
    }
    const bool failed = std::ferror(f) != 0;
    if (failed && why) *why = std::strerror(errno);
    std::fclose(f);
    if (failed) return false;
    if (inLine) finishLine();
    return true;
}

// The stored form of a module line: UTF-8 (Windows-1251 converted), the "#*#"
// marks kept, normalised and cut between characters to the stored maximum.
std::string storedLine(const std::string& raw) { return AdjustString(cp1251toUtf8(raw, true), true); }

bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// A file of the module: stem and the extension in lower case, else in upper
// case (a module made on another system: B.TXT, B.MP3, B.POS).
std::string moduleFile(const std::string& stem, const char* ext) {
    const std::string lower = stem + ext;
    if (fileExists(lower)) return lower;
    std::string upper = stem + ext;
    for (size_t i = stem.size(); i < upper.size(); ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    return fileExists(upper) ? upper : lower;
}

const char* const kInsertItem =
    "INSERT INTO items2 (isound, isndbg, isndfn, isigns, irange, irng_2, iaansw, igansw, rgansw, dtansw, dtansn, "
    "iplace, isntbf, isntaf, iv_ord, rv_rtn, igrcrd, strbef, stract, straft, strtrn, strind, ipicnm, ipic_1, ipic_2, "
    "ipic_3, ipic_4, ipic_5, dtedit )values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?);";

}  // namespace

int DbDeals::AddItems(const std::string& path, int maxTimesPuzzle) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string base = name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();

    if (isModuleInstalled(*this, base)) {
        showMessage(trs("This item had already been added!"), trs(kCaption), MsgKind::Info);
        return kAddDuplicate;
    }

    if (!dbMaintenance(maxTimesPuzzle)) return kAddDbError;

    const std::string stem = kModuleFolder + base;
    const std::string mp3Path = moduleFile(stem, ".mp3"), posPath = moduleFile(stem, ".pos");
    const std::string txtPath = moduleFile(stem, ".txt"), txrPath = moduleFile(stem, ".txr");
    if (!fileExists(mp3Path) || !fileExists(posPath)) {
        showMessage(trf("There is no needed files: \n%s\nor\n%s", mp3Path, posPath), trs(kCaption), MsgKind::Info);
        return kAddMissingFiles;
    }

    // A pipe would hang the import (and later the sound loader), a device
    // such as /dev/zero never ends: such module files are refused.
    const struct {
        std::string path;
        int result;
    } files[] = {{mp3Path, kAddMissingFiles}, {posPath, kAddPosUnreadable}, {txtPath, kAddTextUnreadable},
                 {txrPath, kAddTextUnreadable}, {moduleFile(stem, ".ims"), kAddTextUnreadable}};
    for (const auto& f : files)
        if (isPipeOrDevice(f.path)) {
            showMessage(trf("%s is a named pipe or a device, not a file.\nThe module cannot be added.", f.path), trs(kCaption),
                        MsgKind::Info);
            return f.result;
        }

    // A file of the module that is there but cannot be read is named with
    // the reason, and nothing is added (a module without its translations
    // could not be added again with them).
    auto unreadable = [](const std::string& file, const std::string& why, int result) {
        showMessage(trf("%s cannot be read: %s.\nNothing was added.", file, why), trs(kCaption), MsgKind::Info);
        return result;
    };
    std::string why;
    TextFile text, translations;
    if (!readTextFile(txtPath, text, &why)) return unreadable(txtPath, why, kAddTextUnreadable);
    if (fileExists(txrPath) && !readTextFile(txrPath, translations, &why))
        return unreadable(txrPath, why, kAddTextUnreadable);

    std::string posBytes;
    if (!readPosFile(posPath, posBytes, &why)) return unreadable(posPath, why, kAddPosUnreadable);
    const PosFile pos(std::move(posBytes));
    const int records = pos.usable(text.count);
    int sentences = 0;
    for (int j = 0; j < records; ++j) sentences += pos.record(j).sentence();
    if (pos.count() <= 0 || text.count == 0 || sentences == 0) {
        showMessage(trs("There is no data in these files!"), trs(kCaption), MsgKind::Info);
        return kAddNoSentences;
    }

    // One transaction: a module is in the database whole or not at all, and
    // one commit instead of one per sentence.
    Transaction tx(*this, Transaction::Immediate);
    if (!tx.began()) return kAddDbError;
    // The recording's own name: the sound loader opens Data/<sfname>.
    const std::string soundName = mp3Path.substr(std::strlen(kModuleFolder));
    if (!exec("INSERT INTO sounds (isigns, icodes, sfname) values (1, 0, ?);", nullptr, {soundName})) return kAddDbError;
    const long long soundId = lastInsertRowId();
    exec(cFormat("UPDATE sounds set icodes=%lli WHERE ididnt=%lli;", soundId + 10000, soundId));
    const long long place = getInt("SELECT iplace FROM items2 ORDER BY iplace ASC LIMIT 0,1;", "iplace") - 10;

    const time_t now = std::time(nullptr);
    const std::string answered = dateTimeText(now - 910), edited = dateTimeText(now);
    // Each line serves up to three rows (before, itself, after): normalise it once.
    std::vector<std::string> stored;
    stored.reserve(std::min<size_t>(text.lines.size(), static_cast<size_t>(records) + 1));
    for (size_t k = 0; k < text.lines.size() && k <= static_cast<size_t>(records); ++k) stored.push_back(storedLine(text.lines[k]));
    auto line = [&stored](long long j) {
        return j >= 0 && static_cast<size_t>(j) < stored.size() ? stored[static_cast<size_t>(j)] : std::string();
    };
    const int total = static_cast<int>(std::min<size_t>(text.count, INT32_MAX));
    for (int j = 0; j < records; ++j) {
        const PosRecord r = pos.record(j);
        if (r.sentence()) {
            const std::string translation =
                static_cast<size_t>(j) < translations.lines.size() ? storedLine(translations.lines[j]) : std::string();
            // A failing insert is reported by exec; the other sentences still go in.
            exec(kInsertItem, nullptr,
                 {soundId, (long long)r.begin, (long long)r.end, 1LL, 0LL, 0LL, 0LL, 0LL, 0.0, answered, answered,
                  place, -1LL, -1LL, 0LL, 0.0, 0LL, line(j - 1), line(j), line(j + 1), translation, std::string("0"),
                  (long long)r.pictures[0], (long long)r.pictures[1], (long long)r.pictures[2],
                  (long long)r.pictures[3], (long long)r.pictures[4], (long long)r.pictures[5], edited});
        }
        showProgress("Adding module", j, total);
    }
    const bool committed = tx.commit();
    hideProgress();
    return committed ? kAddOk : kAddDbError;
}
