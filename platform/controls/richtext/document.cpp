// The document model: characters with interned formats, paragraphs.
#include "platform/controls/richtext/document.h"

#include <algorithm>
#include <functional>

#include "platform/windows/code_pages.h"

namespace cvn::controls::richtext {

namespace {

// Equal formats must hash alike, or intern() would store one format twice; unequal ones may
// collide, which intern() settles by comparing. The flags share one value with a bit apiece, so
// bold with underline mixes in 1 | 4 = 5.
size_t hash_of(const CharFormat& f) {
  size_t h = std::hash<std::string>{}(f.font);
  auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(static_cast<size_t>(f.half_points));
  mix(static_cast<size_t>(f.bold) | static_cast<size_t>(f.italic) << 1 | static_cast<size_t>(f.underline) << 2 |
      static_cast<size_t>(f.strike) << 3 | static_cast<size_t>(f.protect) << 4);
  mix(f.color);
  mix(static_cast<size_t>(f.offset));
  return h;
}

}  // namespace

Document::Document() { clear(); }

void Document::clear() {
  text_.clear();
  fmt_.clear();
  // formats_ and paras_ are never left empty: intern() reads formats_[last_interned_] straight
  // away, and an empty document still has a format to answer and one paragraph.
  formats_.assign(1, CharFormat{});
  format_index_.clear();
  format_index_.emplace(hash_of(formats_[0]), 0);
  paras_.assign(1, ParaFormat{});
  last_interned_ = 0;
  ends_changed();
}

// Tries the last answer first, which makes long stretches of one format cheap, then the hash
// bucket, then adds an entry. The cap keeps the highest index at 65534, within uint16_t. Adding
// may move formats_, so pointers taken from runs() or format_at() must not be kept across an edit.
uint16_t Document::intern(const CharFormat& f) {
  if (formats_[last_interned_] == f) return last_interned_;
  const size_t h = hash_of(f);
  auto [first, last] = format_index_.equal_range(h);
  for (auto it = first; it != last; ++it) {
    if (formats_[it->second] == f) return last_interned_ = it->second;
  }
  if (formats_.size() >= kMaxFormats) return last_interned_;
  formats_.push_back(f);
  const auto index = static_cast<uint16_t>(formats_.size() - 1);
  format_index_.emplace(h, index);
  return last_interned_ = index;
}

// Out-of-range bounds are clamped and reversed ones give an empty view. The view points into
// text_, so it lasts only until the next edit.
std::u16string_view Document::text(size_t from, size_t to) const {
  from = std::min(from, text_.size());
  to = std::clamp(to, from, text_.size());
  return std::u16string_view(text_).substr(from, to - from);
}

const CharFormat& Document::format_at(size_t pos) const {
  if (fmt_.empty()) return formats_[0];
  return formats_[fmt_[std::min(pos, fmt_.size() - 1)]];
}

CharFormat Document::typing_format(size_t pos) const {
  if (fmt_.empty()) return formats_[0];
  // Position 0 has no character before it and takes the first character's format.
  if (pos > 0 && pos <= fmt_.size()) return formats_[fmt_[pos - 1]];
  return formats_[fmt_[0]];
}

// Rebuilds the list of ends on the first call after an edit that marked it stale; further calls
// reuse it.
const std::vector<size_t>& Document::paragraph_ends() const {
  if (!ends_valid_) {
    ends_.clear();
    for (size_t i = 0; i < text_.size(); ++i) {
      if (text_[i] == kParagraphEnd) ends_.push_back(i);
    }
    ends_valid_ = true;
  }
  return ends_;
}

size_t Document::paragraph_of(size_t pos) const {
  const auto& ends = paragraph_ends();
  // The index is the number of ends before pos, so a paragraph end belongs to the paragraph it
  // closes. In "ab\rcd" position 2 gives 0 and position 3 gives 1.
  return static_cast<size_t>(std::lower_bound(ends.begin(), ends.end(), pos) - ends.begin());
}

size_t Document::paragraph_start(size_t index) const {
  if (index == 0) return 0;
  const auto& ends = paragraph_ends();
  return index - 1 < ends.size() ? ends[index - 1] + 1 : text_.size();
}

size_t Document::paragraph_end(size_t index) const {
  const auto& ends = paragraph_ends();
  return index < ends.size() ? ends[index] : text_.size();
}

// With one format throughout, "ab\rc" gives [0,2), [2,3) and [3,4).
std::vector<Run> Document::runs(size_t from, size_t to) const {
  std::vector<Run> out;
  to = std::min(to, text_.size());
  for (size_t i = from; i < to;) {
    size_t j = i + 1;
    if (text_[i] != kParagraphEnd) {
      while (j < to && fmt_[j] == fmt_[i] && text_[j] != kParagraphEnd) ++j;
    }
    out.push_back({i, j, &formats_[fmt_[i]]});
    i = j;
  }
  return out;
}

void Document::append(char16_t c, const CharFormat& format) {
  text_.push_back(c);
  fmt_.push_back(intern(format));
  if (c == kParagraphEnd) {
    paras_.push_back(paras_.back());
    // A valid list is extended in place instead of being rescanned; a stale one is left for
    // paragraph_ends() to rebuild.
    if (ends_valid_) ends_.push_back(text_.size() - 1);
  }
}

void Document::insert(size_t pos, std::u16string_view chars, const CharFormat& format) {
  pos = std::min(pos, text_.size());
  const uint16_t f = intern(format);
  // The paragraph has to be found before text_ changes, because paragraph_of() reads the old
  // positions.
  const size_t para = paragraph_of(pos);
  const auto breaks = static_cast<size_t>(std::count(chars.begin(), chars.end(), kParagraphEnd));
  text_.insert(pos, chars);
  fmt_.insert(fmt_.begin() + static_cast<ptrdiff_t>(pos), chars.size(), f);
  paras_.insert(paras_.begin() + static_cast<ptrdiff_t>(para), breaks, paras_[para]);
  ends_changed();
}

void Document::insert(size_t pos, const Document& other) {
  pos = std::min(pos, text_.size());
  const size_t para = paragraph_of(pos);
  std::vector<uint16_t> mapped(other.fmt_.size());
  // Indices of the other document mean nothing in this table, so each format is interned here and
  // its new index kept.
  for (size_t i = 0; i < other.fmt_.size(); ++i) mapped[i] = intern(other.formats_[other.fmt_[i]]);
  text_.insert(pos, other.text_);
  fmt_.insert(fmt_.begin() + static_cast<ptrdiff_t>(pos), mapped.begin(), mapped.end());
  // The paragraphs the other document ends take its formats; the paragraph
  // the insertion point was in keeps its own for its tail.
  const size_t brought = other.paras_.size() - 1;
  // With formats [P, Q] brought into a paragraph of format R, the result is [P, R]; Q is dropped.
  paras_.insert(paras_.begin() + static_cast<ptrdiff_t>(para), other.paras_.begin(),
                other.paras_.begin() + static_cast<ptrdiff_t>(brought));
  ends_changed();
}

void Document::erase(size_t from, size_t to) {
  from = std::min(from, text_.size());
  to = std::clamp(to, from, text_.size());
  if (from == to) return;
  // Like the break count below, this must be taken before the characters go. Erasing 1 to 4 of
  // "a\rb\rc" finds paragraph 0 and two breaks, so entries 1 and 2 leave paras_, which keeps one
  // entry more than there are ends.
  const size_t first = paragraph_of(from);
  const auto breaks = static_cast<size_t>(std::count(text_.begin() + static_cast<ptrdiff_t>(from),
                                                     text_.begin() + static_cast<ptrdiff_t>(to), kParagraphEnd));
  text_.erase(from, to - from);
  fmt_.erase(fmt_.begin() + static_cast<ptrdiff_t>(from), fmt_.begin() + static_cast<ptrdiff_t>(to));
  // The merged paragraph keeps the format of the first one.
  paras_.erase(paras_.begin() + static_cast<ptrdiff_t>(first + 1),
               paras_.begin() + static_cast<ptrdiff_t>(first + 1 + breaks));
  ends_changed();
}

Document Document::slice(size_t from, size_t to) const {
  Document d;
  from = std::min(from, text_.size());
  to = std::clamp(to, from, text_.size());
  d.paras_.assign(1, paras_[paragraph_of(from)]);
  for (size_t i = from; i < to; ++i) {
    d.append(text_[i], formats_[fmt_[i]]);
    // append() has just copied the previous paragraph's format; the real format of the paragraph
    // that follows replaces it.
    if (text_[i] == kParagraphEnd) d.paras_.back() = paras_[paragraph_of(i + 1)];
  }
  return d;
}

// Gives exactly one byte per unit, so offsets in the result match offsets in the input.
std::string to_ansi(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (char16_t u : units) {
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else {
      auto b = windows::from_utf16(windows::CodePage::Ansi1252, u);
      out.push_back(b ? static_cast<char>(*b) : '?');
    }
  }
  return out;
}

std::u16string from_ansi(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  // The cast stops a signed char from turning bytes of 0x80 and up into negative values.
  for (char c : bytes) out.push_back(windows::to_utf16(windows::CodePage::Ansi1252, static_cast<uint8_t>(c)));
  return out;
}

}  // namespace cvn::controls::richtext
