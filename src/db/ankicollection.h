#pragma once
// The collection file of an Anki package (.apkg), as the importer of Anki
// 2.1 reads it: "collection.anki2", a SQLite file of schema version 11 (the
// layout every later Anki still imports). One note type of our own with the
// fields below and one card type, one deck, one card per note, all new.
//
//   col     one row: ids, times, version 11, and the JSON texts conf, models,
//           decks, dconf, tags
//   notes   id, guid, mid, mod, usn, tags, flds (fields joined by 0x1F), sfld
//           (the sort field), csum (the first 8 hex digits of the SHA-1 of
//           the first field, as an integer), flags, data
//   cards   id, nid, did, ord, mod, usn, type, queue, due (new: its position), ...
//   revlog, graves (empty)
#include <string>
#include <vector>

// The fields of a sentence's note, in this order (HTML: text is escaped by
// the caller, [sound:...] and <img> are Anki's own).
inline const std::vector<std::string> kAnkiFieldNames = {"Sentence", "Sound", "Translation", "Before", "After", "Picture"};
inline constexpr const char* kAnkiNoteTypeName = "Lexorin sentence";
inline constexpr const char* kAnkiCardName = "listen, then recall";

struct AnkiNote {
    std::string guid;                 // stable for the same sentence, so a new export updates it
    std::vector<std::string> fields;  // kAnkiFieldNames.size() values
    std::vector<std::string> tags;    // no spaces inside a tag
};

struct AnkiDeckData {
    std::string deckName;             // "Lexorin::Everyday"
    std::vector<AnkiNote> notes;      // in learning order: card k is due k + 1
    long long nowMs = 0;              // the export's time (milliseconds since 1970): ids and modification times
};

// Writes the collection file at path (which must not exist). False and
// *error when SQLite cannot write it.
bool writeAnkiCollection(const std::string& path, const AnkiDeckData& deck, std::string* error);

// SHA-1 of bytes as 40 lower-case hex digits.
std::string sha1Hex(const std::string& bytes);
// The first field's checksum as Anki keeps it: the first 8 hex digits of the
// SHA-1 of the field with its HTML tags removed, read as a number.
long long ankiFieldChecksum(const std::string& field);
// The field without HTML tags (Anki's sort field and checksum use this).
std::string stripHtml(const std::string& html);
// Text made safe to stand in an HTML field (& < > ").
std::string escapeHtml(const std::string& text);
// Deck and note type ids: stable numbers made from a name.
long long ankiIdFromName(const std::string& name);
