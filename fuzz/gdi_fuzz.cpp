// Fuzz target: the USER32, GDI32, MSIMG32, KERNEL32 module, UXTHEME, COMCTL32
// and CVNUI1 entries through DllCall, and the window table's C++ drivers
// (pointer input, hit testing, painting, the MDI record), with numbers,
// handles and byte strings taken from the fuzz bytes. Nothing may crash; once
// every handle the calls gave is released, the live handles are back where
// they started, and no module load is left over.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "library/library.h"
#include "platform/runtime/runtime.h"
#include "platform/windows/dll.h"
#include "platform/windows/gdi.h"
#include "platform/windows/handles.h"
#include "platform/windows/icons.h"
#include "platform/windows/profile.h"
#include "platform/windows/structs.h"
#include "platform/windows/window_system.h"

namespace {

// One DllCall target. The position in kEntries is what an input byte selects, so inserting or
// reordering rows changes what a saved input does.
struct EntryRef {
  const char* dll;
  const char* name;
  // The argument loop builds exactly this many values, so an entry with 0 here is called with none
  // and skips the bad-handle check.
  int params;
  // 32 for all rows but __graTranslateColor, which has 8. The call loop gets the opposite one as
  // 40 minus this: 40 - 32 = 8 and 40 - 8 = 32, so a third value here would break the swap.
  int convention = 32;
};

constexpr EntryRef kEntries[] = {
    {"USER32", "GetWindowLongA", 2},   {"USER32", "SetWindowLongA", 3},     {"USER32", "ShowWindow", 2},
    {"USER32", "IsWindowVisible", 1},  {"USER32", "EnableWindow", 2},       {"USER32", "IsWindowEnabled", 1},
    {"USER32", "IsWindow", 1},         {"USER32", "SetFocus", 1},           {"USER32", "GetFocus", 0},
    {"USER32", "GetForegroundWindow", 0}, {"USER32", "SetForegroundWindow", 1}, {"USER32", "GetParent", 1},
    {"USER32", "GetClientRect", 2},    {"USER32", "DestroyWindow", 1},      {"USER32", "SendMessageA", 4},
    {"USER32", "PostMessageA", 4},     {"USER32", "GetSysColor", 1},        {"USER32", "SetSysColors", 3},
    {"USER32", "GetDC", 1},            {"USER32", "ReleaseDC", 2},          {"USER32", "FillRect", 3},
    {"USER32", "DrawEdge", 4},         {"USER32", "DrawFocusRect", 2},      {"USER32", "DrawFrameControl", 4},
    {"USER32", "DrawTextA", 5},        {"GDI32", "CreateCompatibleDC", 1},  {"GDI32", "DeleteDC", 1},
    {"GDI32", "CreateCompatibleBitmap", 3}, {"GDI32", "CreateBitmap", 5},   {"GDI32", "CreateSolidBrush", 1},
    {"GDI32", "SelectObject", 2},      {"GDI32", "DeleteObject", 1},        {"GDI32", "GetObjectA", 3},
    {"GDI32", "SetTextColor", 2},      {"GDI32", "SetBkColor", 2},          {"GDI32", "SetBkMode", 2},
    {"GDI32", "SetTextAlign", 2},      {"GDI32", "BitBlt", 9},              {"MSIMG32", "GradientFill", 6},
    {"USER32", "InvalidateRect", 3},   {"USER32", "GetCursorPos", 1},
    {"USER32", "BringWindowToTop", 1}, {"USER32", "GetWindowRect", 2},      {"USER32", "ClientToScreen", 2},
    {"USER32", "ScreenToClient", 2},   {"USER32", "WindowFromPoint", 2},    {"USER32", "SetCapture", 1},
    {"USER32", "ReleaseCapture", 0},   {"USER32", "GetCapture", 0},         {"USER32", "GetKeyState", 1},
    {"USER32", "GetAsyncKeyState", 1}, {"GDI32", "GetDeviceCaps", 2},       {"GDI32", "StartDocA", 2},
    {"GDI32", "StartPage", 1},         {"GDI32", "EndPage", 1},             {"GDI32", "EndDoc", 1},
    {"GDI32", "AbortDoc", 1},          {"KERNEL32", "GetModuleHandleA", 1}, {"KERNEL32", "LoadLibraryA", 1},
    {"KERNEL32", "FreeLibrary", 1},    {"UXTHEME", "IsThemeActive", 0},     {"UXTHEME", "IsAppThemed", 0},
    {"UXTHEME", "GetThemeAppProperties", 0}, {"UXTHEME", "SetThemeAppProperties", 1},
    {"COMCTL32", "DllGetVersion", 1},  {"CVNUI1", "__graTranslateColor", 3, 8},
    {"USER32", "LoadImageA", 6},       {"USER32", "CopyIcon", 1},           {"USER32", "DestroyIcon", 1},
    {"USER32", "GetIconInfo", 2},      {"USER32", "DrawIconEx", 9},         {"USER32", "DrawStateA", 10},
};
constexpr size_t kEntryCount = sizeof(kEntries) / sizeof(kEntries[0]);

// Entries whose first argument is a handle of one kind, and what they answer
// when it is not a live one of that kind (0 is left out: it names the screen,
// no window or no focus for some of them).
struct BadFirst {
  // Matched by name alone, without the DLL, so a name must stay unique across the DLLs in
  // kEntries.
  const char* name;
  cvn::windows::HandleKind kind;
  // Mostly 0; the colour and alignment setters use -1, because 0 is a valid previous colour
  // (black) or alignment for them.
  int64_t answer;
};
constexpr cvn::windows::HandleKind kWnd = cvn::windows::HandleKind::Window, kDc = cvn::windows::HandleKind::DC,
                                   kMod = cvn::windows::HandleKind::Module, kIcon = cvn::windows::HandleKind::Icon;
constexpr BadFirst kBadFirst[] = {
    {"GetWindowLongA", kWnd, 0},   {"SetWindowLongA", kWnd, 0},  {"ShowWindow", kWnd, 0},
    {"IsWindowVisible", kWnd, 0},  {"EnableWindow", kWnd, 0},    {"IsWindowEnabled", kWnd, 0},
    {"IsWindow", kWnd, 0},         {"SetFocus", kWnd, 0},        {"GetParent", kWnd, 0},
    {"GetClientRect", kWnd, 0},    {"DestroyWindow", kWnd, 0},   {"SendMessageA", kWnd, 0},
    {"PostMessageA", kWnd, 0},     {"InvalidateRect", kWnd, 0},  {"BringWindowToTop", kWnd, 0},
    {"GetWindowRect", kWnd, 0},    {"ClientToScreen", kWnd, 0},  {"ScreenToClient", kWnd, 0},
    {"SetCapture", kWnd, 0},       {"GetDC", kWnd, 0},           {"FillRect", kDc, 0},
    {"DrawEdge", kDc, 0},          {"DrawFocusRect", kDc, 0},    {"DrawFrameControl", kDc, 0},
    {"DrawTextA", kDc, 0},         {"DeleteDC", kDc, 0},         {"SelectObject", kDc, 0},
    {"GetDeviceCaps", kDc, 0},     {"StartDocA", kDc, 0},        {"StartPage", kDc, 0},
    {"EndPage", kDc, 0},           {"EndDoc", kDc, 0},           {"AbortDoc", kDc, 0},
    {"BitBlt", kDc, 0},            {"GradientFill", kDc, 0},     {"CreateCompatibleBitmap", kDc, 0},
    {"CreateCompatibleDC", kDc, 0}, {"SetBkMode", kDc, 0},       {"SetTextColor", kDc, -1},
    {"SetBkColor", kDc, -1},       {"SetTextAlign", kDc, -1},    {"FreeLibrary", kMod, 0},
    {"CopyIcon", kIcon, 0},        {"DestroyIcon", kIcon, 0},    {"GetIconInfo", kIcon, 0},
    {"DrawIconEx", kDc, 0},        {"DrawStateA", kDc, 0},
};

// Null means the entry has no rule and its result goes unchecked, as for WindowFromPoint, whose
// first argument is a coordinate and no handle.
const BadFirst* bad_first(const char* name) {
  for (const BadFirst& b : kBadFirst)
    if (std::string_view(b.name) == name) return &b;
  return nullptr;
}
constexpr int kMaxCalls = 8;  // bitmaps may be large: a few calls per input keep memory bounded
// Must match the driver switch: cases 0 to 3 and the default. A new driver needs both a case and a
// higher count.
constexpr int kDrivers = 5;    // the C++ drivers, chosen after the entries

// A forward-only cursor over the fuzz bytes, which it does not own. Reading past the end gives
// zeros, so any input, even an empty one, decodes to a full set of values.
class Reader {
 public:
  Reader(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  bool more() const { return i_ < n_; }
  uint8_t byte() { return i_ < n_ ? d_[i_++] : 0; }
  // First byte highest: 12 34 56 78 gives 0x12345678. If only FF is left the result is 0xFF000000.
  uint32_t u32() {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = (v << 8) | byte();
    return v;
  }
  // The length byte gives 0 to 79 (200 gives 200 % 80 = 40), and the string is cut short where the
  // input ends instead of being padded with zeros.
  std::string bytes() {
    const size_t len = byte() % 80;
    std::string s;
    for (size_t k = 0; k < len && more(); ++k) s.push_back(static_cast<char>(byte()));
    return s;
  }

 private:
  const uint8_t* d_;
  size_t n_;
  size_t i_ = 0;
};

// The error block answers an empty value, so a runtime error raised by a fuzzed call is answered
// here and is not itself a finding.
void setup() {
  cvn::lib::attach();
  cvn::set_error_block(cvn::make_block([](cvn::Call&) { return cvn::Value(); }));
}

// Puts DLL, convention and entry name before the entry's own arguments, the order DLLCALL takes:
// GetParent with one handle becomes four values.
cvn::Value dll_call(const char* dll, const char* name, std::vector<cvn::Value> args, int convention = 32) {
  std::vector<cvn::Value> all = {cvn::Value::str(dll), cvn::Value::integer(convention), cvn::Value::str(name)};
  all.insert(all.end(), args.begin(), args.end());
  return cvn::call_function("DLLCALL", all);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cvn::windows;
  static bool ready = (setup(), true);
  (void)ready;
  // Taken after setup, so handles that setup leaves alive count as normal, and before the first
  // window, so everything made below must be gone at the end.
  const HandleCounts baseline = live_handles();
  Reader in(data, size);
  // The handles that arguments and drivers draw from, and the list the cleanup walks. The top
  // window goes in first, as the child's parent is pool[0], and the pool is never empty, so the
  // modulo by its size is defined.
  std::vector<uint32_t> pool;
  {
    WindowParams top;
    top.style = kWsVisible;
    top.rect = {0, 0, 1 + in.byte(), 1 + in.byte()};
    pool.push_back(create_window(top));
    WindowParams child = top;
    child.parent = pool[0];
    child.style |= kWsChild;
    // Left and top run from -128 to 127, right and bottom from 0 to 255, so the child may lie
    // outside its parent or be inverted (left 100, right 20).
    child.rect = {static_cast<int8_t>(in.byte()), static_cast<int8_t>(in.byte()), in.byte(), in.byte()};
    if (const uint32_t h = create_window(child)) pool.push_back(h);
  }
  if (const uint32_t printer = create_printer_dc(1 + in.byte() % 64, 1 + in.byte() % 64, 96)) pool.push_back(printer);
  for (const char* module : {"USER32", "UXTHEME", "COMCTL32"}) pool.push_back(module_handle(module));
  {
    // An icon of the input's size and pixels, colour or monochrome.
    cvn::windows::ico::IconImage image;
    image.width = 1 + in.byte() % 32;
    image.height = 1 + in.byte() % 32;
    image.bits = in.byte() % 2 ? 32 : 1;
    const uint32_t ink = in.u32();
    for (int i = 0; i < image.width * image.height; ++i) {
      // Monochrome icons get black at every third pixel and white elsewhere; colour ones XOR the
      // ink with the index, so neighbouring pixels differ.
      image.pixels.push_back(image.bits == 1 ? (i % 3 ? 0xFFFFFF : 0) : ink ^ static_cast<uint32_t>(i));
      image.mask.push_back(i % 5 == 0);
    }
    if (const uint32_t icon = create_icon(image)) pool.push_back(icon);
  }
  {
    Profile p;  // the machine as the input has it: modules there or not, theme on or off
    // One byte feeds all four settings. 100 gives uxtheme state 1, comctl32 state 33 % 3 = 0,
    // theme off (bit 0x10 clear) and major version 3.
    const uint8_t b = in.byte();
    p.uxtheme = static_cast<ModuleState>(b % 3);
    p.comctl32 = static_cast<ModuleState>((b / 3) % 3);
    p.theme_active = b & 0x10;
    p.comctl32_major = b >> 5;
    set_profile(p);
  }
  // Keeps the by-reference buffers alive until the input is done, beyond the call they were made
  // for.
  std::vector<cvn::Rc<cvn::Cell>> cells;
  const auto number = [&] { return static_cast<int32_t>(in.u32()); };
  for (int call = 0; call < kMaxCalls && in.more(); ++call) {
    // Entries come first, then drivers: with 72 entries, byte 150 gives 150 % 77 = 73, driver 1. A
    // single byte chooses, so entries and drivers together must not exceed 256 or the last ones
    // are out of reach.
    const size_t pick = in.byte() % (kEntryCount + kDrivers);
    if (pick >= kEntryCount) {
      const uint32_t h = pool[in.byte() % pool.size()];
      switch (pick - kEntryCount) {
        case 0: window_at({static_cast<int16_t>(number()), static_cast<int16_t>(number())}); break;
        case 1: pointer_input(static_cast<PointerKind>(in.byte() % 6), static_cast<int16_t>(number()),
                              static_cast<int16_t>(number())); break;
        case 2: invalidate(h); paint_pending(); break;
        case 3: set_mdi_active(h, pool[in.byte() % pool.size()]); break;
        default: set_key_down(in.byte(), in.byte() & 1); break;
      }
      continue;
    }
    const EntryRef& e = kEntries[pick];
    std::vector<cvn::Value> args;
    for (int p = 0; p < e.params; ++p) {
      switch (in.byte() % 8) {
        // Three of eight choices pass a pooled handle of whatever kind, so calls often get a live
        // handle of the wrong kind.
        case 0: case 1: case 2: args.push_back(cvn::Value::integer(pool[in.byte() % pool.size()])); break;
        case 3: args.push_back(cvn::Value::integer(static_cast<int8_t>(in.byte()))); break;
        case 4: args.push_back(cvn::Value::integer(number())); break;
        case 5: args.push_back(cvn::Value::str(in.bytes())); break;
        case 6: cells.push_back(cvn::make<cvn::Cell>(cvn::Value::str(in.bytes()))); args.push_back(cvn::ref_to(cells.back())); break;
        default: args.push_back(cvn::Value()); break;
      }
    }
    // Now and then the other convention, which must be refused.
    const int convention = in.byte() == 0 ? 40 - e.convention : e.convention;
    // A first argument that is no live handle of its kind must make the call fail.
    const BadFirst* check = bad_first(e.name);
    // Worked out before the call, since an entry such as DestroyWindow may free the handle itself.
    // A DC passed to ShowWindow is bad and must answer 0; an icon passed to SetTextColor must
    // answer -1.
    const bool bad = check && !args.empty() && args[0].is_int() && args[0].as_int() != 0 &&
                     !find_handle(static_cast<uint32_t>(args[0].as_int()), check->kind);
    // Cleared so that a nonzero last error after the call can only come from this call.
    set_last_error(0);
    const cvn::Value r = dll_call(e.dll, e.name, args, convention);
    if (bad && r.is_num() && (r.as_int() != check->answer || last_error() == 0)) std::abort();  // failure not reported
    if (r.is_num()) {
      const uint32_t h = static_cast<uint32_t>(r.as_int());
      // Seven handles at the start and at most three more for each of eight calls make 31, under
      // the cap of 32. Raising kMaxCalls means raising the cap too: a bitmap left out of the pool
      // is not deleted below, and the final count would abort.
      if (handle_kind_of(h) != HandleKind{} && pool.size() < 32) pool.push_back(h);
    }
    // GetIconInfo hands out two new bitmaps in the structure it fills.
    if (std::string_view(e.name) == "GetIconInfo" && r.is_num() && r.as_int() != 0 && args.size() == 2 &&
        args[1].is_ref()) {
      // The 32-bit ICONINFO holds its mask and colour bitmaps at offsets 12 and 16, so 16 + 4 = 20
      // bytes are needed to read both.
      const std::string info = args[1].deref().as_str();
      if (info.size() >= 20)
        for (size_t at : {12u, 16u}) pool.push_back(cvn::windows::read_u32(info, at));
    }
  }
  // Release what the calls made: DCs first (they hold bitmaps), then objects.
  for (uint32_t h : pool) {
    // The kind is looked up again in each cleanup loop, so entries that a call already freed, or
    // that are listed twice, are passed over.
    if (handle_kind_of(h) != HandleKind::DC) continue;
    // The pool does not record how a DC was obtained, so each way is tried: DeleteDC for created
    // ones, then ReleaseDC for the screen and for every pooled window.
    dll_call("GDI32", "DeleteDC", {cvn::Value::integer(h)});
    dll_call("USER32", "ReleaseDC", {cvn::Value::integer(0), cvn::Value::integer(h)});
    for (uint32_t w : pool)
      if (handle_kind_of(w) == HandleKind::Window)
        dll_call("USER32", "ReleaseDC", {cvn::Value::integer(w), cvn::Value::integer(h)});
  }
  for (uint32_t h : pool)
    if (handle_kind_of(h) == HandleKind::Bitmap || handle_kind_of(h) == HandleKind::Brush)
      dll_call("GDI32", "DeleteObject", {cvn::Value::integer(h)});
  for (uint32_t h : pool)
    if (handle_kind_of(h) == HandleKind::Icon) destroy_icon(h);
  // Must come before the window system is reset, while the pooled windows still exist to be asked.
  for (uint32_t h : pool)
    if ((handle_kind_of(h) == HandleKind::Window || h == 0) && open_window_dcs(h) != 0) std::abort();  // unpaired
  // Windows are not destroyed one by one; this reset drops them. All three resets precede the
  // handle count, and they keep one input's state from reaching the next.
  reset_window_system();
  reset_profile();
  reset_dlls();  // what LoadLibraryA loaded: counted per module, dropped here
  cvn::windows::set_last_error(0);
  if (live_handles() != baseline) std::abort();  // a handle outlived everything that could release it
  return 0;
}
