// Pages parsed with libxml2's lenient HTML parser and walked without
// recursion into blocks, links and frames.
#include "platform/controls/browser/document.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <mutex>

#include "platform/windows/code_pages.h"

namespace cvn::controls::browser {

namespace {

using windows::CodePage;

// Calls that arrive together on different threads wait here until the one run of xmlInitParser is
// done, so no parse starts on a half-prepared library.
void init_parser() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

// Looks at lead and continuation bits only, which is enough to tell most single-byte text apart. A
// 1252 "é" (0xE9) followed by "t" claims two continuation bytes, "t" is not one, and the answer is
// false.
bool valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    // A sequence needs its lead byte plus `more` others. One cut off by the end of the input fails
    // here, which also keeps s[i + k] below inside the view.
    if (more < 0 || s.size() - i <= static_cast<size_t>(more)) return false;
    for (int k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += static_cast<size_t>(more) + 1;
  }
  return true;
}

// Setting bit 0x20 folds capitals to small letters ('C' 0x43 becomes 'c' 0x63). The word counts
// wherever it stands in the first 1024 bytes, in plain text as well as in a tag.
bool mentions_charset(std::string_view s) {
  const std::string_view head = s.substr(0, 1024);
  static constexpr std::string_view kWord = "charset";
  for (size_t i = 0; i + kWord.size() <= head.size(); ++i) {
    size_t k = 0;
    while (k < kWord.size() && (head[i + k] | 0x20) == kWord[k]) ++k;
    if (k == kWord.size()) return true;
  }
  return false;
}

// The encoding to hand the parser: none (it decides from a BOM or a declared
// charset, else UTF-8) unless the bytes cannot be UTF-8 and declare nothing.
const char* encoding_for(std::string_view bytes) {
  if (mentions_charset(bytes) || valid_utf8(bytes)) return nullptr;
  return "windows-1252";
}

// libxml2 hands out UTF-8; a broken sequence becomes U+FFFD.
std::u32string decode_utf8(const xmlChar* p) {
  std::u32string out;
  if (!p) return out;
  while (*p) {
    const unsigned b = *p;
    int more = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    // Skipping just one byte keeps the loop moving and lets the next byte start a character of its
    // own.
    if (more < 0) {
      out.push_back(0xFFFD);
      ++p;
      continue;
    }
    char32_t c = more == 0 ? b : more == 1 ? (b & 0x1F) : more == 2 ? (b & 0x0F) : (b & 0x07);
    ++p;
    bool ok = true;
    for (int k = 0; k < more; ++k, ++p) {
      // The terminating zero fails this test too, so a sequence cut short never reads past the
      // end. p stays on the offending byte, which is then decoded by itself.
      if ((*p & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: for C3 A9, 0x03 shifted gives 0xC0, and 0x29 makes
      // it 0xE9, "é".
      c = (c << 6) | (*p & 0x3F);
    }
    out.push_back(ok ? c : 0xFFFD);
  }
  return out;
}

bool is_space(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool named(const xmlNode* n, const char* name) {
  return n->name && xmlStrcasecmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// A missing attribute and an empty one both give an empty string; has_attribute tells them apart.
// xmlGetProp hands over an allocated copy, hence the xmlFree.
std::string attribute(const xmlNode* n, const char* name) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  if (!v) return {};
  std::string out = to_ansi(decode_utf8(v));
  xmlFree(v);
  return out;
}

bool has_attribute(const xmlNode* n, const char* name) {
  return xmlHasProp(n, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

// Whitespace runs as one space, none at either end.
std::u32string collapsed(std::u32string_view s) {
  std::u32string out;
  bool space = false;
  for (char32_t c : s) {
    if (is_space(c)) {
      // Only remembered here and written before the next character, so trailing whitespace is
      // never output; leading whitespace is not even remembered.
      space = !out.empty();
      continue;
    }
    if (space) out.push_back(' ');
    space = false;
    out.push_back(c);
  }
  return out;
}

int heading_level(const xmlNode* n) {
  static const char* const kNames[] = {"h1", "h2", "h3", "h4", "h5", "h6"};
  for (int i = 0; i < 6; ++i)
    if (named(n, kNames[i])) return i + 1;
  return 0;
}

bool is_block(const xmlNode* n) {
  static const char* const kNames[] = {"p",       "div",    "ul",     "ol",    "dl",      "dt",    "dd",
                                       "table",   "tr",     "td",     "th",    "caption", "form",  "fieldset",
                                       "legend",  "blockquote", "center", "address", "section", "article",
                                       "header",  "footer", "nav",    "aside", "main",    "figure", "figcaption",
                                       "hr",      "body",   "html",   "noscript", "menu", "details", "summary"};
  for (const char* name : kNames)
    if (named(n, name)) return true;
  return false;
}

// Elements whose content is never shown.
bool is_hidden(const xmlNode* n) {
  return named(n, "script") || named(n, "style") || named(n, "template") || named(n, "title") ||
         named(n, "iframe") || named(n, "object") || named(n, "select");
}

// What an element passes down to its content. The walker keeps one per open element, each starting
// as a copy of its parent's.
struct Context {
  BlockKind kind = BlockKind::paragraph;
  int level = 0;
  int link = -1;
  bool pre = false;
  bool block = false;  // this element began a block of its own
};

class Walker {
 public:
  explicit Walker(Document& d) : doc_(d) {}

  // Depth first through the child, sibling and parent pointers, so deep nesting cannot exhaust the
  // call stack. Every node entered is also left: at once if it is not walked into, otherwise when
  // the climb comes back to it.
  void run(xmlNode* first) {
    xmlNode* cur = first;
    while (cur) {
      if (enter(cur) && cur->children) {
        cur = cur->children;
        continue;
      }
      while (cur) {
        leave(cur);
        if (cur->next) {
          cur = cur->next;
          break;
        }
        cur = cur->parent;
        if (cur && cur->type == XML_HTML_DOCUMENT_NODE) cur = nullptr;
      }
    }
    end_block();
  }

 private:
  const Context& top() const { return stack_.empty() ? root_ : stack_.back(); }

  // Answers whether to walk into the node's children.
  bool enter(xmlNode* n) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      text(decode_utf8(n->content));
      return false;
    }
    if (n->type != XML_ELEMENT_NODE) return false;
    Context c = top();
    // Must not be inherited: an inline child such as <b> would otherwise end its parent's block on
    // leaving.
    c.block = false;
    if (named(n, "title")) take_title(n);
    if (named(n, "frame") || named(n, "iframe")) doc_.frames.push_back({attribute(n, "src"), attribute(n, "name")});
    if (named(n, "br")) line_break();
    if (is_hidden(n)) {
      // Pushed although the content is skipped, because leave() pops one entry for every element.
      stack_.push_back(c);
      return false;
    }
    if (const int level = heading_level(n)) {
      c.kind = BlockKind::heading;
      c.level = level;
      c.block = true;
    } else if (named(n, "pre") || named(n, "listing") || named(n, "xmp")) {
      c.kind = BlockKind::preformatted;
      c.pre = true;
      c.block = true;
    } else if (named(n, "li")) {
      c.kind = BlockKind::list_item;
      c.block = true;
    } else if (is_block(n)) {
      // Kind and level stay inherited, so a <div> inside <pre> is still preformatted.
      c.block = true;
    }
    // Closes text the parent had open: <div>a<p>b</p>c</div> becomes three blocks, a, b and c.
    if (c.block) end_block();
    if (named(n, "a") && has_attribute(n, "href")) {
      c.link = static_cast<int>(doc_.links.size());
      doc_.links.push_back({attribute(n, "href"), {}});
    }
    stack_.push_back(c);
    if (named(n, "li")) {
      // Comes after the push so that the block takes the list item's kind. The bullet is plain
      // text even inside a link, and leaves has_text_ false, so spaces at the item's start are
      // dropped.
      open_block();
      add(U"\u2022 ", -1);
    }
    return true;
  }

  void leave(xmlNode* n) {
    if (n->type != XML_ELEMENT_NODE || stack_.empty()) return;
    const bool block = stack_.back().block;
    stack_.pop_back();
    if (block) end_block();
  }

  void take_title(xmlNode* n) {
    // The first title wins, even an empty one.
    if (doc_.has_title) return;
    xmlChar* content = xmlNodeGetContent(n);
    doc_.title = collapsed(decode_utf8(content));
    doc_.has_title = true;
    if (content) xmlFree(content);
  }

  // Collapses whitespace across text nodes, as space_ and has_text_ outlive the call: "a "
  // followed by <b> b</b> gives "a b".
  void text(std::u32string s) {
    const Context& c = top();
    if (c.pre) {
      std::u32string clean;
      for (char32_t ch : s)
        if (ch != '\r') clean.push_back(ch == '\t' ? U' ' : ch);
      if (clean.empty()) return;
      open_block();
      add(clean, c.link);
      return;
    }
    std::u32string out;
    for (char32_t ch : s) {
      if (is_space(ch)) {
        space_ = true;
        continue;
      }
      if (space_ && has_text_) {
        if (!out.empty()) {
          out.push_back(' ');
        } else {
          // A space between two texts is part of a link only inside it.
          const int before = doc_.blocks.back().runs.back().link;
          add(U" ", before == c.link ? before : -1);
        }
      }
      space_ = false;
      if (out.empty()) open_block();
      out.push_back(ch);
      has_text_ = true;
    }
    if (out.empty()) return;
    open_block();
    add(out, c.link);
  }

  void line_break() {
    // A break before any text in a block is ignored.
    if (!current_) return;
    add(U"\n", top().link);
    space_ = false;
    has_text_ = false;
  }

  // Blocks open only when there is something to put in them, so empty elements leave none behind.
  void open_block() {
    if (current_) return;
    const Context& c = top();
    doc_.blocks.push_back({c.kind, c.level, {}});
    current_ = true;
  }

  void end_block() {
    if (current_) {
      Block& b = doc_.blocks.back();
      // No line break left at the end.
      while (!b.runs.empty() && !b.runs.back().text.empty() && b.runs.back().text.back() == '\n') {
        b.runs.back().text.pop_back();
        // Dropping the emptied run lets the loop go on into the one before it; a block of nothing
        // but breaks disappears altogether.
        if (b.runs.back().text.empty()) b.runs.pop_back();
      }
      if (b.runs.empty()) doc_.blocks.pop_back();
    }
    current_ = false;
    space_ = false;
    has_text_ = false;
  }

  // Needs a block in the list. Text with the same link as the last run joins it, so neighbouring
  // runs always differ in link.
  void add(std::u32string_view s, int link) {
    Block& b = doc_.blocks.back();
    if (!b.runs.empty() && b.runs.back().link == link) b.runs.back().text += s;
    else b.runs.push_back({std::u32string(s), link});
    if (link >= 0) doc_.links[static_cast<size_t>(link)].text += s;
  }

  Document& doc_;
  Context root_;
  std::vector<Context> stack_;
  bool current_ = false;   // the last block is still open
  bool space_ = false;     // whitespace seen since the last character
  bool has_text_ = false;  // the open line holds a character
};

}  // namespace

std::u32string Document::text() const {
  std::u32string out;
  for (const Block& b : blocks) {
    if (!out.empty()) out.push_back('\n');
    for (const Run& r : b.runs) out += r.text;
  }
  return out;
}

Document parse_document(std::string_view bytes) {
  Document doc;
  // The size limit also keeps the cast to int below in range.
  if (bytes.empty() || bytes.size() > kMaxPageBytes) return doc;
  init_parser();
  constexpr int kOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
  htmlDocPtr tree = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, encoding_for(bytes),
                                   kOptions);
  if (!tree) return doc;
  Walker(doc).run(tree->children);
  // The walker copied all it needed into doc, so nothing there points into the tree.
  xmlFreeDoc(tree);
  return doc;
}

std::string to_ansi(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    std::optional<uint8_t> b;
    // Without the range check the cast would cut U+1F600 to 0xF600 and look up the wrong
    // character.
    if (c < 0x10000) b = windows::from_utf16(CodePage::Ansi1252, static_cast<uint16_t>(c));
    out.push_back(b ? static_cast<char>(*b) : '?');
  }
  return out;
}

std::u32string from_ansi(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  // Reading as unsigned char keeps bytes from 0x80 up positive.
  for (unsigned char b : bytes) out.push_back(windows::to_utf16(CodePage::Ansi1252, b));
  return out;
}

}  // namespace cvn::controls::browser
