#pragma once
// Transcripts: decoding their bytes and cutting running text into sentences.
#include <string>
#include <string_view>
#include <vector>

namespace makemodule {

// UTF-8 (a BOM dropped), UTF-16 with a BOM, or else Windows-1251: always UTF-8
// out, line ends made "\n". Invalid UTF-8 is read as Windows-1251 as a whole,
// so one stray byte does not mix two code pages in one text.
std::string decodeText(std::string_view bytes);

// Cuts text into sentences at . ! ? and … (also runs like "?!" or "...", with
// closing quotes or brackets kept with their sentence) when the next word does
// not start with a small letter. Common abbreviations (Mr., Dr., e.g., U.S.,
// single initials) do not end a sentence. A blank line always does. Spaces and
// line breaks inside a sentence become single spaces.
std::vector<std::string> splitSentences(std::string_view text);

// Same cutting, reporting where each sentence lies in text (byte offsets,
// [begin, end)) instead of copying it; begin/end skip surrounding spaces.
struct Span {
    size_t begin = 0, end = 0;
};
std::vector<Span> sentenceSpans(std::string_view text);

// Collapses spaces, tabs and line breaks to single spaces and trims.
std::string squeezeSpaces(std::string_view s);

struct TranscriptLine {
    std::string text, translation;
};

enum class TextLayout { Auto, Lines, Running };

// A transcript as sentences: Lines = one sentence per non-empty line, with an
// optional tab and translation; Running = running text cut by splitSentences.
// Auto picks Lines when a line holds a tab, or when no line holds two sentences
// and at most a fifth of the lines lack a closing mark; else Running.
std::vector<TranscriptLine> readTranscript(std::string_view utf8, TextLayout layout = TextLayout::Auto,
                                           TextLayout* chosen = nullptr);

}  // namespace makemodule
