/*
 * Writes an Anki collection file of schema version 11 into a new SQLite file, with all rows inside
 * one immediate transaction. It first creates the schema. It then writes the single col row, whose
 * JSON texts carry the collection options, one note type, the default deck plus the export's deck,
 * and one deck options group. After that it writes one note and one new card per AnkiNote. The
 * helpers in the second half supply what those rows need: a self-contained SHA-1 for checksums and
 * ids, tag stripping with entity decoding for sort fields, and HTML escaping for callers. Deck and
 * note-type ids are hashed from names, so repeated exports give the same ids; note and card ids
 * are the export time plus each note's position.
 */
#include "db/ankicollection.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include "db/dbdeals.h"

using nlohmann::json;

namespace {

// Anki's own schema text for version 11 collections.
const char* const kSchema[] = {
    "CREATE TABLE col (id integer primary key, crt integer not null, mod integer not null, scm integer not null, "
    "ver integer not null, dty integer not null, usn integer not null, ls integer not null, conf text not null, "
    "models text not null, decks text not null, dconf text not null, tags text not null);",
    "CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null, mod integer not null, "
    "usn integer not null, tags text not null, flds text not null, sfld integer not null, csum integer not null, "
    "flags integer not null, data text not null);",
    "CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null, ord integer not null, "
    "mod integer not null, usn integer not null, type integer not null, queue integer not null, due integer not null, "
    "ivl integer not null, factor integer not null, reps integer not null, lapses integer not null, left integer not null, "
    "odue integer not null, odid integer not null, flags integer not null, data text not null);",
    "CREATE TABLE revlog (id integer primary key, cid integer not null, usn integer not null, ease integer not null, "
    "ivl integer not null, lastIvl integer not null, factor integer not null, time integer not null, type integer not null);",
    "CREATE TABLE graves (usn integer not null, oid integer not null, type integer not null);",
    "CREATE INDEX ix_notes_usn on notes (usn);",
    "CREATE INDEX ix_cards_usn on cards (usn);",
    "CREATE INDEX ix_revlog_usn on revlog (usn);",
    "CREATE INDEX ix_cards_nid on cards (nid);",
    "CREATE INDEX ix_cards_sched on cards (did, queue, due);",
    "CREATE INDEX ix_revlog_cid on revlog (cid);",
    "CREATE INDEX ix_notes_csum on notes (csum);",
};

// Front: the sound plays, the sentences around it stand as a hint; back: the
// sentence and what it means.
constexpr const char* kFront =
    "{{Sound}}\n<div class=\"context\">{{Before}}</div>\n<div class=\"gap\">&hellip;</div>\n"
    "<div class=\"context\">{{After}}</div>";
// {{FrontSide}} repeats the whole front above the answer rule, and the {{#Picture}}...{{/Picture}}
// section is rendered only when the Picture field is not empty.
constexpr const char* kBack =
    "{{FrontSide}}\n<hr id=\"answer\">\n<div class=\"sentence\">{{Sentence}}</div>\n"
    "<div class=\"translation\">{{Translation}}</div>\n{{#Picture}}<div class=\"picture\">{{Picture}}</div>{{/Picture}}";
constexpr const char* kCss =
    ".card { font-family: sans-serif; font-size: 22px; text-align: center; color: black; background-color: white; }\n"
    ".context { color: #777; font-size: 18px; margin: 8px; }\n.gap { font-size: 28px; color: #3070c0; }\n"
    ".sentence { font-size: 26px; margin: 12px; }\n.translation { color: #404080; }\n.picture img { max-width: 90%; }\n";

// The deck options group with id 1; both decks written by writeAnkiCollection point at it through
// their "conf": 1, so the group must keep that id.
json defaultDeckConf() {
    return json{{"id", 1},
                {"name", "Default"},
                {"mod", 0},
                {"usn", 0},
                {"maxTaken", 60},
                {"autoplay", true},
                {"timer", 0},
                {"replayq", true},
                {"dyn", false},
                {"new",
                 {{"bury", true},
                  {"delays", {1.0, 10.0}},
                  {"initialFactor", 2500},
                  {"ints", {1, 4, 7}},
                  {"order", 1},
                  {"perDay", 20},
                  {"separate", true}}},
                {"rev",
                 {{"bury", true}, {"ease4", 1.3}, {"fuzz", 0.05}, {"ivlFct", 1.0}, {"maxIvl", 36500}, {"minSpace", 1}, {"perDay", 200}}},
                {"lapse", {{"delays", {10.0}}, {"leechAction", 0}, {"leechFails", 8}, {"minInt", 1}, {"mult", 0.0}}}};
}

// One deck's JSON entry as it goes into the col row's decks text, keyed by the id as a string; the
// four per-day counters start at zero and every deck uses options group 1.
json deck(long long id, const std::string& name, long long modSecs) {
    return json{{"id", id},
                {"name", name},
                {"mod", modSecs},
                {"usn", -1},
                {"lrnToday", {0, 0}},
                {"revToday", {0, 0}},
                {"newToday", {0, 0}},
                {"timeToday", {0, 0}},
                {"collapsed", false},
                {"browserCollapsed", false},
                {"desc", ""},
                {"dyn", 0},
                {"conf", 1},
                {"extendNew", 10},
                {"extendRev", 50}};
}

// One field entry per name in kAnkiFieldNames with "ord" equal to its index, so the order in which
// writeAnkiCollection joins a note's fields into flds must follow that same list; "sortf" 0 makes
// the first field the sort field.
json noteType(long long id, long long deckId, long long modSecs) {
    json flds = json::array();
    for (size_t i = 0; i < kAnkiFieldNames.size(); ++i)
        flds.push_back({{"name", kAnkiFieldNames[i]},
                        {"ord", i},
                        {"sticky", false},
                        {"rtl", false},
                        {"font", "Arial"},
                        {"size", 20},
                        {"media", json::array()}});
    return json{{"id", id},
                {"name", kAnkiNoteTypeName},
                {"type", 0},
                {"mod", modSecs},
                {"usn", -1},
                {"sortf", 0},
                {"did", deckId},
                {"tmpls",
                 {{{"name", kAnkiCardName}, {"ord", 0}, {"qfmt", kFront}, {"afmt", kBack}, {"did", nullptr}, {"bqfmt", ""}, {"bafmt", ""}}}},
                {"flds", flds},
                {"css", kCss},
                {"latexPre",
                 "\\documentclass[12pt]{article}\n\\special{papersize=3in,5in}\n\\usepackage[utf8]{inputenc}\n"
                 "\\usepackage{amssymb,amsmath}\n\\pagestyle{empty}\n\\setlength{\\parindent}{0in}\n\\begin{document}\n"},
                {"latexPost", "\\end{document}"},
                {"latexsvg", false},
                // The card exists when the sound or either context is there (its front is not empty).
                {"req", {{0, "any", {1, 3, 4}}}},
                {"tags", json::array()},
                {"vers", json::array()}};
}

// Rotates x left by n bits; n must be between 1 and 31, because a shift by 32 in the other half is
// undefined, and the callers use only 1, 5 and 30.
uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

// Pads the input the SHA-1 way and hashes it 64 bytes at a time: a 0x80 byte, zero bytes until the
// length is 56 modulo 64, then the original length in bits as 8 big-endian bytes. An empty input
// thus becomes one block: 0x80, 55 zeros and an all-zero length.
std::string sha1Hex(const std::string& bytes) {
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::string m = bytes;
    // The bit count is taken from the unpadded input, before any padding byte is appended.
    const uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
    m += static_cast<char>(0x80);
    while (m.size() % 64 != 56) m += '\0';
    // Most significant byte first, so the block's last 8 bytes read as one big-endian 64-bit
    // number.
    for (int i = 7; i >= 0; --i) m += static_cast<char>((bits >> (8 * i)) & 0xFF);
    for (size_t off = 0; off < m.size(); off += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(m.data() + off + 4 * i);
            // Each of the block's first 16 words is read big-endian from four bytes, regardless of
            // the machine's byte order.
            w[i] = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        }
        // The remaining 64 schedule words are each the XOR of four earlier words, rotated left by
        // one bit.
        for (int i = 16; i < 80; ++i) w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            // Each stretch of 20 rounds uses its own mixing function and constant.
            if (i < 20) f = (b & c) | (~b & d), k = 0x5A827999;
            else if (i < 40) f = b ^ c ^ d, k = 0x6ED9EBA1;
            else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
            else f = b ^ c ^ d, k = 0xCA62C1D6;
            const uint32_t t = rol(a, 5) + f + e + k + w[i];
            // The five working words shift down one place, and b is rotated by 30 on its way to c.
            e = d, d = c, c = rol(b, 30), b = a, a = t;
        }
        // The block's result is added into the running state, which carries over to the next
        // block.
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
    }
    char out[41];
    // Each snprintf call writes 8 hex digits plus a terminator; the next call overwrites that
    // terminator, and only the first 40 characters are returned.
    for (int i = 0; i < 5; ++i) std::snprintf(out + 8 * i, 9, "%08x", h[i]);
    return std::string(out, 40);
}

// Drops every character from a '<' up to the next '>'. A '>' outside a tag is kept, and an
// unclosed '<' drops the rest of the text. It then decodes five entities, with &amp; last, so
// "&amp;lt;" ends as "&lt;" and not as "<".
std::string stripHtml(const std::string& html) {
    std::string text;
    bool inTag = false;
    for (char c : html) {
        if (c == '<') inTag = true;
        else if (c == '>' && inTag) inTag = false;
        else if (!inTag) text += c;
    }
    struct Entity {
        const char* name;
        const char* text;
    };
    static const Entity entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "}, {"&amp;", "&"}};
    for (const Entity& e : entities)
        for (size_t p = 0; (p = text.find(e.name, p)) != std::string::npos; p += std::strlen(e.text))
            text.replace(p, std::strlen(e.name), e.text);
    return text;
}

// Escapes only & < > and the double quote, which are exactly four of the five entities stripHtml
// decodes; single quotes and &nbsp; are left as they are.
std::string escapeHtml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// The 8 hex digits are read in base 16, giving at most 0xFFFFFFFF = 4294967295, which fits in a
// long long without sign trouble.
long long ankiFieldChecksum(const std::string& field) { return std::stoll(sha1Hex(stripHtml(field)).substr(0, 8), nullptr, 16); }

// The first 10 hex digits (up to about 1.1e12) are taken modulo 1e11 and added to 1.5e12, so every
// id lies in [1.5e12, 1.6e12); the same name always yields the same id.
long long ankiIdFromName(const std::string& name) {
    // Of the size of Anki's own ids (milliseconds), so that ours look like them.
    return 1500000000000LL + static_cast<long long>(std::stoull(sha1Hex(name).substr(0, 10), nullptr, 16) % 100000000000ULL);
}

// Each failure returns through fail, which stores the reason in *error when error is given and
// returns false; on those early returns the transaction is left uncommitted.
bool writeAnkiCollection(const std::string& path, const AnkiDeckData& data, std::string* error) {
    DbDeals db;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!db.openAsIs(path, true)) return fail(db.lastOpenError());
    // Note and card modification times are written in seconds, while the col row gets nowMs
    // itself.
    const long long secs = data.nowMs / 1000;
    // The prefixes "deck " and "note type " keep a deck id and the note-type id apart even when
    // the two names are the same text.
    const long long deckId = ankiIdFromName("deck " + data.deckName);
    const long long modelId = ankiIdFromName(std::string("note type ") + kAnkiNoteTypeName);

    // The schema and all rows go in one transaction, which is committed only after the last note
    // has been written.
    DbDeals::Transaction tx(db, DbDeals::Transaction::Immediate);
    if (!tx.began()) return fail("the file cannot be written");
    for (const char* sql : kSchema)
        if (!db.exec(sql)) return fail("the tables cannot be made");

    // "nextPos" is one past the last due position; the cards are due 1 to N, so with 3 notes it is
    // 4.
    const json conf = {{"nextPos", static_cast<long long>(data.notes.size()) + 1},
                       {"estTimes", true},
                       {"activeDecks", {deckId}},
                       {"sortType", "noteFld"},
                       {"timeLim", 0},
                       {"sortBackwards", false},
                       {"addToCur", true},
                       {"curDeck", deckId},
                       {"newBury", true},
                       {"newSpread", 0},
                       {"dueCounts", true},
                       {"curModel", std::to_string(modelId)},
                       {"collapseTime", 1200}};
    const json models = {{std::to_string(modelId), noteType(modelId, deckId, secs)}};
    // The built-in "Default" deck 1 is written next to the export's deck, keyed by their ids as
    // strings.
    const json decks = {{"1", deck(1, "Default", secs)}, {std::to_string(deckId), deck(deckId, data.deckName, secs)}};
    const json dconf = {{"1", defaultDeckConf()}};
    // Day boundaries of a collection count from its creation: at 4 in the morning of today.
    const long long crt = secs - secs % 86400 + 4 * 3600;
    // crt is the start of the current day in UTC seconds plus 4 hours; for secs = 1000000 that is
    // 1000000 - 49600 + 14400 = 964800. mod and scm both take nowMs, ver is 11, and tags is an
    // empty JSON object.
    if (!db.exec("INSERT INTO col VALUES (1, ?, ?, ?, 11, 0, 0, 0, ?, ?, ?, ?, '{}');", nullptr,
                 {crt, data.nowMs, data.nowMs, conf.dump(), models.dump(), decks.dump(), dconf.dump()}))
        return fail("the collection cannot be written");

    // Counts the notes written so far: it gives note ids nowMs+0, nowMs+1, … and, after the
    // increment, card due positions 1, 2, ….
    long long position = 0;
    for (const AnkiNote& n : data.notes) {
        std::string flds;
        for (size_t i = 0; i < kAnkiFieldNames.size(); ++i) {
            // The fields are joined with the 0x1F separator and there are always exactly six; a
            // missing value stays empty, and values beyond the sixth are ignored.
            if (i) flds += '\x1f';
            if (i < n.fields.size()) flds += n.fields[i];
        }
        std::string tags;
        // The tags are padded with a space on both ends: {"a","b"} becomes " a b ", and no tags
        // give an empty string.
        for (const std::string& t : n.tags) tags += " " + t;
        if (!tags.empty()) tags += " ";
        // The first field supplies both the sort field, stripped of tags, and the checksum; a note
        // without fields gives an empty sort field and the checksum of "".
        const std::string first = n.fields.empty() ? std::string() : n.fields[0];
        // A note and its single card share this id.
        const long long id = data.nowMs + position;
        ++position;
        // The note row has usn -1, empty data and flags 0. The card row has ord 0 and type and
        // queue 0, with due set to the already incremented position, so the first card is due at
        // 1.
        if (!db.exec("INSERT INTO notes VALUES (?, ?, ?, ?, -1, ?, ?, ?, ?, 0, '');", nullptr,
                     {id, n.guid, modelId, secs, tags, flds, stripHtml(first), ankiFieldChecksum(first)}) ||
            !db.exec("INSERT INTO cards VALUES (?, ?, ?, 0, ?, -1, 0, 0, ?, 0, 0, 0, 0, 0, 0, 0, 0, '');", nullptr,
                     {id, id, deckId, secs, position}))
            return fail("a note cannot be written");
    }
    // The database is closed only after the commit has succeeded; a failed commit returns without
    // closing it here.
    if (!tx.commit()) return fail("the collection cannot be written");
    db.closeDB();
    return true;
}
