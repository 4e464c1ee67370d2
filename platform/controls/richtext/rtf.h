// The control's rich-text format: a reader and a writer for the subset it
// keeps (fonts, colours, character and paragraph formats, bullets, tabs,
// \'hh and \u characters). The reader is a tokenizer, a group stack and one
// table of control words; its work is bounded by the input's size, its
// nesting by kMaxRtfDepth, and it never fails by crashing: bad input ends in a
// failure with a reason, or in the document read so far.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/controls/richtext/document.h"

namespace cvn::controls::richtext {

inline constexpr size_t kMaxRtfDepth = 200;              // groups open at once
inline constexpr size_t kMaxRtfBytes = size_t{64} << 20;  // the largest input read

struct RtfRead {
  Document document;
  std::string error;       // not empty: the input was refused, `document` holds nothing useful
  bool truncated = false;  // the input ended early (open groups, \bin past the end): best effort
  bool ok() const { return error.empty(); }
};

// Whether the bytes start (after white space) with "{\rtf".
bool looks_like_rtf(std::string_view bytes);
RtfRead read_rtf(std::string_view bytes);

// The document's characters [from, to) as a complete RTF file.
std::string write_rtf(const Document& doc, size_t from, size_t to);
inline std::string write_rtf(const Document& doc) { return write_rtf(doc, 0, doc.size()); }

}  // namespace cvn::controls::richtext
