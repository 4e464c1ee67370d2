// A web page as the simulated browser sees it: parsed leniently from its bytes
// into a title, blocks of text with their links, and the frames it names. No
// styles, no scripts; nothing a page says makes the parser read anything else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cvn::controls::browser {

// Pages larger than this are not loaded (the load fails instead).
inline constexpr size_t kMaxPageBytes = size_t{16} * 1024 * 1024;

// A piece of a block's text; `link` indexes Document::links, -1 for plain text.
// A '\n' inside is a line break the page asked for.
struct Run {
  std::u32string text;
  int link = -1;
};

enum class BlockKind { paragraph, heading, preformatted, list_item };

struct Block {
  BlockKind kind = BlockKind::paragraph;
  int level = 0;  // 1-6 for a heading
  std::vector<Run> runs;
};

// Addresses as the page wrote them, in the program's 8-bit code page.
struct Link {
  std::string href;
  std::u32string text;
};
struct Frame {
  std::string src;
  std::string name;
};

struct Document {
  std::u32string title;
  bool has_title = false;  // a <title> element was there (it may be empty)
  std::vector<Block> blocks;
  std::vector<Link> links;
  std::vector<Frame> frames;

  // The blocks' text, one block a line.
  std::u32string text() const;
};

// Parses any bytes; never fails (what cannot be read is left out). Bytes that
// are not UTF-8 and declare no character set are read as code page 1252.
Document parse_document(std::string_view bytes);

// Text moved between code points and the program's 8-bit code page (1252);
// a character the page lacks becomes '?'.
std::string to_ansi(std::u32string_view text);
std::u32string from_ansi(std::string_view bytes);

}  // namespace cvn::controls::browser
