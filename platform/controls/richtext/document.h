// The rich-text document: characters (UTF-16 units) each with a character
// format, split into paragraphs each with a paragraph format. A paragraph ends
// with kParagraphEnd; kLineBreak breaks a line inside a paragraph.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cvn::controls::richtext {

inline constexpr char16_t kParagraphEnd = u'\r';
inline constexpr char16_t kLineBreak = u'\v';
inline constexpr char16_t kTab = u'\t';

struct CharFormat {
  std::string font = "Arial";
  int half_points = 20;        // the size in half points (RTF's \fs)
  bool bold = false, italic = false, underline = false, strike = false;
  bool protect = false;
  uint32_t color = 0;          // OLE_COLOR, 0x00BBGGRR
  int offset = 0;              // baseline offset in twips, up positive
  bool operator==(const CharFormat&) const = default;
};

// Lengths in twips. `indent` is the first line's left edge, `hanging` how much
// further the following lines start (the property view; RTF's \li = indent +
// hanging and \fi = -hanging).
struct ParaFormat {
  int alignment = 0;  // 0 left, 1 right, 2 centre
  int indent = 0, hanging = 0, right_indent = 0;
  bool bullet = false;
  std::vector<int> tabs;  // ascending tab stops
  bool operator==(const ParaFormat&) const = default;
};

// One stretch of characters of one format inside one paragraph.
struct Run {
  size_t from = 0, to = 0;
  const CharFormat* format = nullptr;
};

// At most kMaxFormats distinct character formats: past them a new format
// falls back to the last one interned (a document from outside cannot grow the
// table without bound).
inline constexpr size_t kMaxFormats = 65535;

class Document {
 public:
  Document();

  size_t size() const { return text_.size(); }
  std::u16string_view text() const { return text_; }
  std::u16string_view text(size_t from, size_t to) const;

  const CharFormat& format_at(size_t pos) const;  // the last character's for pos == size()
  size_t paragraph_count() const { return paras_.size(); }
  size_t paragraph_of(size_t pos) const;           // index of the paragraph holding pos
  size_t paragraph_start(size_t index) const;
  size_t paragraph_end(size_t index) const;        // at its kParagraphEnd, or size() for the last
  const ParaFormat& paragraph(size_t index) const { return paras_[index]; }
  ParaFormat& paragraph(size_t index) { return paras_[index]; }
  // The positions of the paragraph ends, ascending.
  const std::vector<size_t>& paragraph_ends() const;

  // The runs of [from, to): maximal stretches of one format, never across a
  // paragraph end (the end is a run of its own).
  std::vector<Run> runs(size_t from, size_t to) const;

  // Inserts characters of one format; each kParagraphEnd splits its paragraph,
  // both halves keeping its format.
  void insert(size_t pos, std::u16string_view chars, const CharFormat& format);
  // Inserts another document: its characters with their formats, and its
  // paragraph formats for the paragraphs it brings.
  void insert(size_t pos, const Document& other);
  void erase(size_t from, size_t to);
  Document slice(size_t from, size_t to) const;

  // Applies `change` to the format of every character in [from, to).
  template <class Change>
  void change_format(size_t from, size_t to, Change change) {
    for (size_t i = from; i < to && i < text_.size(); ++i) {
      CharFormat f = formats_[fmt_[i]];
      change(f);
      fmt_[i] = intern(f);
    }
  }
  // The format new text at `pos` gets (typing): the character before's.
  CharFormat typing_format(size_t pos) const;

  // Appends for readers: one character, with the format interned once per change.
  void append(char16_t c, const CharFormat& format);
  // The format of the last paragraph (the one appending writes into).
  ParaFormat& last_paragraph() { return paras_.back(); }
  void clear();

 private:
  uint16_t intern(const CharFormat& f);
  void ends_changed() { ends_valid_ = false; }

  std::u16string text_;
  std::vector<uint16_t> fmt_;         // per character: an index into formats_
  std::vector<CharFormat> formats_;   // distinct formats, never shrinking while the document lives
  std::unordered_multimap<size_t, uint16_t> format_index_;  // hash of a format -> its index
  std::vector<ParaFormat> paras_;     // paragraph_count() = number of ends + 1
  mutable std::vector<size_t> ends_;
  mutable bool ends_valid_ = true;
  uint16_t last_interned_ = 0;
};

// Text conversions of the control's 8-bit interface (code page 1252): a unit
// the page lacks becomes '?'.
std::string to_ansi(std::u16string_view units);
std::u16string from_ansi(std::string_view bytes);

}  // namespace cvn::controls::richtext
