// CvpIcon: loading, saving, drawing and exchanging Windows icons.
#include "library/parts/icon.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "library/frame/exception.h"
#include "library/names.h"
#include "library/parts/dc_lock.h"
#include "library/parts/part_args.h"
#include "library/parts/win_wrappers.h"

namespace cvn::lib::parts {

namespace {

constexpr int64_t kImageIcon = 1;         // LoadImageA's IMAGE_ICON
constexpr int64_t kLoadFromFile = 16;     // LR_LOADFROMFILE
constexpr int64_t kDefaultSide = 32;
constexpr int64_t kPicTypeIcon = 3;
constexpr int64_t kStateNormal = 1, kStateDisabled = 4;
constexpr int64_t kDisabledIcon = 35;     // DrawStateA: DST_ICON (3) + DSS_DISABLED (32)
constexpr int64_t kDrawNormal = 3;        // DrawIconEx: DI_NORMAL
constexpr int kLockEachDevice = 4100;     // LockHDC: every device in turn, device pixels
constexpr int64_t kBitmapTransparent = 3; // CvpBitmap:Draw's fifth argument
constexpr const char* kIDispatch = "{00020400-0000-0000-C000-000000000046}";

bool nonzero(const Value& v) { return v.is_num() && v.as_num() != 0; }

Value number_of(double d) {
  return d == std::trunc(d) && std::fabs(d) < 9e15 ? Value::integer(static_cast<int64_t>(d)) : Value::number(d);
}

Value at(const Value& array, size_t i0) {
  const ArrayData* a = array.as_array();
  return a && i0 < a->items.size() ? a->items[i0] : Value();
}

uint32_t u32_at(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && at + i < s.size(); ++i) v |= uint32_t{static_cast<uint8_t>(s[at + i])} << (8 * i);
  return v;
}
uint32_t u16_at(const std::string& s, size_t at) { return u32_at(s, at) & 0xFFFF; }

void put_u32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A buffer of n zero bytes passed by reference, so the Windows call writes into it.
struct Buffer {
  Rc<Cell> cell;
  explicit Buffer(size_t n) : cell(make<Cell>(Value::str(std::string(n, '\0')))) {}
  Value ref() const { return ref_to(cell); }
  std::string bytes() const { return cell->value.is_str() ? cell->value.as_str() : std::string(); }
};

Value handle_of(const Value& self) { return get(self, msg::Handle); }

void zero_sizes(const Value& self) {
  for (Symbol m : {Symbol(msg::XSize), Symbol(msg::YSize), Symbol(msg::Planes), Symbol(msg::Bits)})
    put(self, m, Value::integer(0));
}

// The icon lets its handle go: released, and no sizes left from it.
void release(const Value& self) {
  const Value h = handle_of(self);
  if (!nonzero(h)) return;
  win(Win::DestroyIcon, h);
  put(self, msg::Handle, Value::integer(0));
  zero_sizes(self);
}

// Load, LoadFile, SaveFile and GetBitmap want a created icon; after the raise they go on.
void demand_created(const Value& self) {
  if (!is_number(send(self, msg::Status), 1)) send(exception_class_object(), msg::raiseObjectState);
}

Value number_or(const Value& v, int64_t fallback) { return v.is_num() ? v : Value::integer(fallback); }

// The bitmaps GetIconInfo made for the icon: the mask (0 when it is the colour
// bitmap as well, so nothing is deleted twice) and the colour one (0 for a
// monochrome icon); `measure` is the one that holds the icon's pixels.
struct IconBitmaps {
  bool ok = false;
  Value mask, color, measure;
};
IconBitmaps icon_bitmaps(const Value& handle, const Buffer& buffer) {
  IconBitmaps b;
  if (!nonzero(win(Win::GetIconInfo, handle, buffer.ref()))) return b;
  const std::string info = buffer.bytes();
  uint32_t mask = u32_at(info, 12);
  const uint32_t color = u32_at(info, 16);
  if (mask == color) mask = 0;
  b.ok = true;
  b.mask = Value::integer(mask);
  b.color = Value::integer(color);
  b.measure = Value::integer(color ? color : mask);
  return b;
}

void delete_bitmaps(const IconBitmaps& b) {
  if (nonzero(b.color)) win(Win::DeleteObject, b.color);
  if (nonzero(b.mask)) win(Win::DeleteObject, b.mask);
}

Value m_init(Call& c) {
  send_super(c.self(), "CvpBaseImage", msg::init);
  put(c.self(), msg::ImageType, Value::integer(kPicTypeIcon));
  return c.self();
}

Value m_destroy(Call& c) {
  release(c.self());
  return send_super(c.self(), "CvpBaseImage", msg::Destroy);
}

// GetIconInfo(): the sizes from the icon's bitmap; a monochrome icon's mask
// holds two masks one above the other, so its height is half the bitmap's.
Value m_get_icon_info(Call& c) {
  const Value self = c.self();
  const Buffer buffer(24);
  const Value h = handle_of(self);
  if (!nonzero(h)) return Value::logical(false);
  const IconBitmaps b = icon_bitmaps(h, buffer);
  if (!b.ok) return Value::logical(false);
  if (nonzero(win(Win::GetObjectA, b.measure, 24, buffer.ref()))) {
    const std::string bm = buffer.bytes();
    put(self, msg::XSize, Value::integer(static_cast<int32_t>(u32_at(bm, 4))));
    put(self, msg::YSize, Value::integer(static_cast<int32_t>(u32_at(bm, 8))));
    put(self, msg::Planes, Value::integer(u16_at(bm, 16)));
    put(self, msg::Bits, Value::integer(u16_at(bm, 18)));
  }
  if (!nonzero(b.color)) {
    const Value y = get(self, msg::YSize);
    if (y.is_num()) put(self, msg::YSize, Value::integer(y.as_int() / 2));
  }
  delete_bitmaps(b);
  const Value x = get(self, msg::XSize);
  return Value::logical(x.is_num() && x.as_num() > 0);
}

// The icon's sizes after a new handle, and whether there is one.
Value took_handle(const Value& self) {
  send(self, msg::GetIconInfo);
  return Value::logical(nonzero(handle_of(self)));
}

// Load(cDll, xId, nCX, nCY)
Value m_load(Call& c) {
  const Value self = c.self();
  demand_created(self);
  release(self);
  const Value dll = c.arg(1);
  Value module;
  if (dll.is_str()) {
    module = win(Win::GetModuleHandleA, dll);
    // Loaded for its resources only, and kept: a later Load finds it.
    if (!nonzero(module)) module = win(Win::LoadLibraryA, dll);
  } else {
    module = win(Win::GetModuleHandleA, 0);
  }
  // No module: nothing to load from (module 0 would mean the system's icons).
  if (!nonzero(module)) return Value::logical(false);
  put(self, msg::Handle,
      win(Win::LoadImageA, module, c.arg(2), kImageIcon, number_or(c.arg(3), kDefaultSide),
          number_or(c.arg(4), kDefaultSide), 0));
  return took_handle(self);
}

// LoadFile(cFile, nCX, nCY): one size missing resets the other as well.
Value m_load_file(Call& c) {
  const Value self = c.self();
  demand_created(self);
  release(self);
  Value cx = c.arg(2), cy = c.arg(3);
  if (!cx.is_num() || !cy.is_num()) cx = cy = Value::integer(kDefaultSide);
  put(self, msg::Handle,
      win(Win::LoadImageA, win(Win::GetModuleHandleA), c.arg(1), kImageIcon, cx, cy, kLoadFromFile));
  return took_handle(self);
}

// SaveFile(cFile): through an OLE picture of a copy of the icon.
Value m_save_file(Call& c) {
  const Value self = c.self();
  const Value file = c.arg(1);
  demand_created(self);
  if (!nonzero(handle_of(self))) return Value::logical(false);
  if (is_true(call("FILE", file))) return Value::logical(false);  // an existing file stays as it is
  if (!file.is_str()) return Value::logical(false);
  const Value name = call("STR2UNICODE", file);
  bool saved = false;
  const Value picture = send(self, msg::GetIPicture);
  if (picture.is_object()) {
    if (is_number(get(picture, msg::Type), kPicTypeIcon))
      saved = is_number(win(Win::OleSavePictureFile, get(picture, msg::Interface), name), 0);
    send(picture, msg::Destroy);
  }
  return Value::logical(saved);
}

// GetIPicture(): a picture that owns a copy of the icon, or NIL.
Value m_get_ipicture(Call& c) {
  const Value h = handle_of(c.self());
  if (is_true(call("EMPTY", h))) return Value();
  const Value copy = win(Win::CopyIcon, h);
  std::string desc;
  put_u32(desc, 20);
  put_u32(desc, static_cast<uint32_t>(kPicTypeIcon));
  put_u32(desc, copy.is_num() ? static_cast<uint32_t>(copy.as_int()) : 0);
  put_u32(desc, 0);
  put_u32(desc, 0);
  const auto desc_cell = make<Cell>(Value::str(std::move(desc)));
  const auto pointer = make<Cell>(Value::integer(0));
  const Value iid = call("IIDSTR2GUID", kIDispatch);
  const Value status = win(Win::OleCreatePictureIndirect, ref_to(desc_cell), iid, true, ref_to(pointer));
  if (!is_number(status, 0)) {
    // No picture took the copy over: it is still ours to release.
    if (nonzero(copy)) win(Win::DestroyIcon, copy);
    return Value();
  }
  return send(send(call("AUTOMATIONOBJECT"), msg::New), msg::Create, pointer->value);
}

// SetIPicture(oPicture): a copy of the picture's icon.
Value m_set_ipicture(Call& c) {
  const Value self = c.self();
  const Value picture = c.arg(1);
  if (!picture.is_object() || !is_true(send(picture, msg::IsDerivedFrom, call("AUTOMATIONOBJECT")))) {
    raise_cvp(msg::raiseParameterType, Value::array({picture}));
    return Value::logical(false);  // nothing to copy from: the icon stays as it is
  }
  release(self);
  put(self, msg::Handle, win(Win::CopyIcon, get(picture, msg::Handle)));
  return took_handle(self);
}

// {x, y} or {x1, y1, x2, y2} of numbers.
bool usable_rect(const Value& rect) {
  const ArrayData* a = rect.as_array();
  if (!a || a->items.size() < 2) return false;
  const size_t n = a->items.size() >= 4 ? 4 : 2;
  for (size_t i = 0; i < n; ++i)
    if (!a->items[i].is_num()) return false;
  return true;
}

bool is_point(const Value& v) { return at(v, 0).is_num() && at(v, 1).is_num(); }

bool derived_from(const Value& o, const char* class_function) {
  return o.is_object() && is_true(send(o, msg::IsDerivedFrom, call(class_function)));
}

Value app_pres_space() {
  const Value window = call("SETAPPWINDOW");
  return window.is_object() ? send(window, msg::PresSpace) : Value();
}

// The icon once onto every device context the space hands out, in device pixels.
Value draw_direct(const Value& self, const Value& ps, bool disabled, double x, double y, double w, double h) {
  const Value handle = handle_of(self);
  int drawn = 0;
  bool all_ok = true;
  for (DcLock l = lock_hdc(ps, kLockEachDevice); l.held() && drawn < kMaxDevices; l = lock_hdc(ps, kLockEachDevice)) {
    const Value ok = disabled ? win(Win::DrawStateA, l.hdc, 0, 0, handle, 0, number_of(x), number_of(y),
                                    number_of(w), number_of(h), kDisabledIcon)
                              : win(Win::DrawIconEx, l.hdc, number_of(x), number_of(y), handle, number_of(w),
                                    number_of(h), 0, 0, kDrawNormal);
    all_ok = all_ok && nonzero(ok);
    unlock_hdc(ps, l);
    ++drawn;
  }
  return Value::logical(drawn > 0 && all_ok);
}

// The icon at its own size into a bitmap, then the bitmap onto the space: a
// printer, or a state other than normal at another size.
Value draw_through_bitmap(const Value& self, const Value& ps, const Value& rect, const Value& state) {
  const Value bitmap = send(send(call("CVPBITMAP"), msg::New), msg::Create, ps);
  const Value memory = send(send(call("CVPPRESSPACE"), msg::New), msg::Create);
  send(bitmap, msg::PresSpace, memory);
  send(bitmap, msg::Make, get(self, msg::XSize), get(self, msg::YSize));
  put(bitmap, msg::TransparentClr, send(bitmap, msg::GetDefaultBGColor));
  send(self, msg::Draw, memory, Value::array({Value::integer(0), Value::integer(0)}), state);
  send(memory, msg::Destroy);
  const Value result = send(bitmap, msg::Draw, ps, rect, Value(), Value(), kBitmapTransparent);
  send(bitmap, msg::Destroy);
  return Value::logical(is_true(result));
}

// Draw(oPS, aRect, nState)
Value m_draw(Call& c) {
  const Value self = c.self();
  Value ps = c.arg(1);
  const Value rect = c.arg(2);
  const Value state = c.arg(3).is_nil() ? Value::integer(kStateNormal) : c.arg(3);
  bool usable = true;
  auto reject = [&] {
    raise_cvp(msg::raiseParameterType, Value::array({ps, rect, state}));
    usable = false;
  };
  if (ps.is_nil())
    ps = app_pres_space();
  else if (!derived_from(ps, "CVPPRESSPACE"))
    reject();
  if (!usable_rect(rect)) reject();
  if (!usable || !ps.is_object()) return Value::logical(false);

  const bool natural = rect.len() < 4;
  const double rx = at(rect, 0).as_num(), ry = at(rect, 1).as_num();
  const Value xs = get(self, msg::XSize), ys = get(self, msg::YSize);
  const double own_w = xs.is_num() ? xs.as_num() : 0, own_h = ys.is_num() ? ys.as_num() : 0;
  const double w = natural ? own_w : at(rect, 2).as_num() - rx;
  const double h = natural ? own_h : at(rect, 3).as_num() - ry;

  // aRect reaches the device unmapped; only the direction of y is turned when
  // the space counts y upward (its page's far corner lies above its origin).
  const Value origin = send(ps, msg::MapPoint, Value::array({Value::integer(0), Value::integer(0)}), true, true);
  const Value corner = send(ps, msg::MapPoint, at(send(ps, msg::SetPageSize), 0), true, true);
  if (!is_point(origin) || !is_point(corner)) return Value::logical(false);
  double y = ry;
  if (at(corner, 1).as_num() < at(origin, 1).as_num()) {
    const Value viewport = send(ps, msg::SetViewport);
    y = at(viewport, 3).as_num() - at(viewport, 1).as_num() - ry - h;
  }

  const bool printer = derived_from(send(ps, msg::Device), "CVPPRINTER");
  const bool normal = is_number(state, kStateNormal);
  if (!printer && (normal || (w == own_w && h == own_h)))
    return draw_direct(self, ps, is_number(state, kStateDisabled), rx, y, w, h);
  return draw_through_bitmap(self, ps, rect, state);
}

// GetBitmap(): a CvpBitmap of the icon's bitmap (a monochrome icon's mask, two
// masks high); the icon's own sizes stay.
Value m_get_bitmap(Call& c) {
  const Value self = c.self();
  const Buffer buffer(24);
  demand_created(self);
  const Value h = handle_of(self);
  if (!nonzero(h)) return Value();
  const IconBitmaps b = icon_bitmaps(h, buffer);
  // The runtime's bitmap copies the pixels, so the icon's bitmaps can go right after.
  const Value bitmap = send(call("CVPBITMAP"), msg::CreateFromHandle, b.ok ? b.measure : Value());
  if (bitmap.is_object()) put(bitmap, msg::TransparentClr, send(bitmap, msg::GetDefaultBGColor));
  if (b.ok) delete_bitmaps(b);
  return bitmap;
}

// CreateFromHandle(nHandle), a class method: a created icon adopting the handle.
Value m_create_from_handle(Call& c) {
  const Value handle = c.arg(1);
  if (!nonzero(handle)) return Value();
  const Value icon = send(send(call("CVPICON"), msg::New), msg::Create);
  put(icon, msg::hImage, handle);
  send(icon, msg::GetIconInfo);
  return icon;
}

}  // namespace

void add_icon_methods(ClassBuilder& b) {
  b.method("Init", m_init);
  b.method("Destroy", m_destroy);
  b.method("Load", m_load);
  b.method("LoadFile", m_load_file);
  b.method("SaveFile", m_save_file);
  b.method("GetIPicture", m_get_ipicture);
  b.method("SetIPicture", m_set_ipicture);
  b.method("Draw", m_draw);
  b.method("GetIconInfo", m_get_icon_info);
  b.method("GetBitmap", m_get_bitmap);
  b.class_method("CreateFromHandle", m_create_from_handle);
}

}  // namespace cvn::lib::parts
