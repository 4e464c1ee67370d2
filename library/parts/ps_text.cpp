// Captions and formatted text on a presentation space.
#include "library/parts/ps_text.h"

#include <algorithm>
#include <string>

#include "library/frame/exception.h"
#include "library/names.h"
#include "library/parts/win_wrappers.h"
#include "platform/runtime/ops.h"
#include "platform/runtime/settings.h"

namespace cvn::lib::parts {

namespace {

// DrawText format bits. A caption without numeric flags gets 4 | 32 | 64 = 100.
constexpr int64_t kVCenter = 4, kWordBreak = 16, kSingleLine = 32, kExpandTabs = 64, kTabStop = 128;
constexpr int64_t kCaptionFlags = kVCenter | kSingleLine | kExpandTabs;
// With kTabStop set, DrawText reads the tab width from bits 8 to 15.
constexpr int64_t kTabWidthBits = 0xFF00;
constexpr int kLockDeviceCoordinates = 4;
constexpr double kGdiError = -1;  // 0xFFFFFFFF read as a signed 32-bit result

// Set(), looked up once: every caption reads two settings.
const LateFunction kSet{"SET"};

// Only the length is tested; int32_of later turns a coordinate that is not a number into 0.
bool is_point(const Value& v) { return v.is_array() && v.len() >= 2; }

// No check of its own: callers test the array and its length first.
const Value& at(const Value& array, size_t i) { return array.as_array()->items[i]; }

int32_t int32_of(const Value& v) { return v.is_num() ? static_cast<int32_t>(v.as_num()) : 0; }

// Appends four bytes, lowest first. The unsigned copy keeps the shifts well defined for negative
// numbers: -2 becomes FE FF FF FF.
void append_l2bin(std::string& out, int32_t n) {
  const auto u = static_cast<uint32_t>(n);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
}

// Every single "~" becomes the "&" prefix; a "~~" stays as it is.
std::string tilde_mnemonics(std::string text) {
  // "a~b" gives "a&b" and "a~~b" is unchanged. Pairs are taken from the left, so "~~~x" gives
  // "~~&x".
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '~') continue;
    if (i + 1 < text.size() && text[i + 1] == '~') {
      ++i;
      continue;
    }
    text[i] = '&';
  }
  return text;
}

}  // namespace

Value ps_draw_formatted_str(Call& c) {
  const Value self = c.self();
  const Value pos1 = c.arg(1), pos2 = c.arg(2), text = c.arg(3), flags_arg = c.arg(4), tab_width = c.arg(5);
  bool usable = true;
  // Records the failure without leaving, so the remaining checks still run and one call can raise
  // several errors before it answers .F.
  auto reject = [&](const Name& how) {
    raise_cvp(how, declared_args(c, 5));
    usable = false;
  };
  if (c.count() < 4) reject(msg::raiseParameterCount);
  if (!is_point(pos1)) reject(msg::raiseParameterType);
  if (!is_point(pos2)) reject(msg::raiseParameterType);
  if (!text.is_str()) reject(msg::raiseParameterType);
  if (!flags_arg.is_num()) reject(msg::raiseParameterType);
  if (!usable) return Value::logical(false);

  const Value dev1 = send(self, msg::MapPoint, pos1, true, true);
  const Value dev2 = send(self, msg::MapPoint, pos2, true, true);
  if (!is_point(dev1) || !is_point(dev2)) return Value::logical(false);
  // The smaller device y is the top; x stays as given.
  const int32_t y1 = int32_of(at(dev1, 1)), y2 = int32_of(at(dev2, 1));
  // The 16 bytes of a RECT in the order left, top, right, bottom. Device y values 300 and 120 give
  // top 120 and bottom 300.
  std::string rect;
  append_l2bin(rect, int32_of(at(dev1, 0)));
  append_l2bin(rect, std::min(y1, y2));
  append_l2bin(rect, int32_of(at(dev2, 0)));
  append_l2bin(rect, std::max(y1, y2));

  int64_t flags = static_cast<int64_t>(flags_arg.as_num());
  if (tab_width.is_num()) {
    // The clamp keeps the width inside its eight bits; 256 would spill into bit 16, another flag.
    // Flags 100 with width 4 become 100 | 128 | 64 | 1024 = 1252.
    const int64_t width = std::clamp<int64_t>(static_cast<int64_t>(tab_width.as_num()), 1, 255);
    flags = (flags & ~kTabWidthBits) | kTabStop | kExpandTabs | (width << 8);
  }

  auto hdc = make<Cell>(Value::integer(0));
  // The DC arrives through the hdc cell and the token is the answer; UnlockHDC needs both. From a
  // nonzero token on there is no early return, so the unlock below is reached.
  const Value token = send(self, msg::LockHDC, kLockDeviceCoordinates, ref_to(hdc));
  if (!token.is_num() || token.as_num() == 0) return Value::logical(false);
  std::string drawn = text.as_str();  // the caller's text stays as it is
  // Mnemonics are replaced before the code page conversion, and DrawTextA gets the length of the
  // final string.
  const Value tilde = kSet(set_id::tilde_mnemonic);
  if (tilde.is_log() && tilde.as_log()) drawn = tilde_mnemonics(std::move(drawn));
  Value out = Value::str(drawn);
  const Value oem = kSet(set_id::oem_codepage);
  if (oem.is_num() && oem.as_num() == 1) out = call("CONVTOANSICP", out);
  const Value dc = hdc->value;
  // DrawText expects left, top alignment without position updating, which is 0. The previous value
  // is kept for the restore.
  const Value old_align = win(Win::SetTextAlign, dc, 0);
  const Value height = win(Win::DrawTextA, dc, out, static_cast<int64_t>(out.len()), Value::str(rect), flags);
  // The DC may be a lasting one (a printer's, an owner-draw's): leave it as found,
  // which needs no call when it was 0 already or the first call failed (GDI_ERROR).
  if (old_align.is_num() && old_align.as_num() != 0 && old_align.as_num() != kGdiError)
    win(Win::SetTextAlign, dc, old_align);
  send(self, msg::UnlockHDC, token, dc);
  // DrawText answers the text height, or 0 when it fails.
  return Value::logical(height.is_num() && height.as_num() > 0);
}

// Fills in a missing end point and default flags, then leaves the drawing to DrawFormattedStr. A
// failed check here raises but does not by itself end the call; DrawFormattedStr tests what it is
// passed again.
Value ps_draw_caption_str(Call& c) {
  const Value self = c.self();
  const Value pos1 = c.arg(1), caption = c.arg(3), flags_arg = c.arg(4);
  Value pos2 = c.arg(2);
  const Value args = declared_args(c, 5);
  if (c.count() < 3) raise_cvp(msg::raiseParameterCount, args);
  if (!is_point(pos1)) raise_cvp(msg::raiseParameterType, args);
  if (pos2.is_array() && pos2.len() < 2) raise_cvp(msg::raiseParameterType, args);
  if (!caption.is_str()) raise_cvp(msg::raiseParameterType, args);
  if (pos2.is_nil()) {
    // The end point comes from the text's box: nothing to measure or move without both.
    if (!is_point(pos1) || !caption.is_str()) return Value::logical(false);
    const Value box = call("GRAQUERYTEXTBOX", self, caption);
    if (!box.is_array() || box.len() < 3 || !is_point(at(box, 1)) || !is_point(at(box, 2)))
      return Value::logical(false);
    const Value& p2 = at(box, 1);
    const Value& p3 = at(box, 2);
    // The box's second and third points are opposite corners, so their difference is the text's
    // extent. With pos1 {10, 20}, p2 {0, -3} and p3 {50, 12} the end point is {60, 35}.
    pos2 = Value::array({binary_op(Op::Add, at(pos1, 0), binary_op(Op::Sub, at(p3, 0), at(p2, 0))),
                         binary_op(Op::Add, at(pos1, 1), binary_op(Op::Sub, at(p3, 1), at(p2, 1)))});
  }
  int64_t flags = kCaptionFlags;
  if (flags_arg.is_num()) {
    // The caller's number replaces the caption defaults, vertical centring included. Flags 1
    // become 1 | 64 | 32 = 97; flags 16 become 80, because single line would defeat the word
    // break.
    flags = static_cast<int64_t>(flags_arg.as_num()) | kExpandTabs;
    if ((flags & kWordBreak) == 0) flags |= kSingleLine;
  }
  const Value pass[] = {pos1, pos2, caption, Value::integer(flags), c.arg(5), c.arg(6)};
  // Sent as a message, so a derived class that redefines DrawFormattedStr also draws the captions.
  return send(self, msg::DrawFormattedStr, pass);
}

void add_pres_space_text_methods(ClassBuilder& b) {
  b.method("DrawCaptionStr", ps_draw_caption_str);
  b.method("DrawFormattedStr", ps_draw_formatted_str);
}

}  // namespace cvn::lib::parts
