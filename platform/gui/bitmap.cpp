// CvpBitmap: its pixels, its memory space, loading and drawing.
#include "platform/gui/bitmap.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/gui/bitmap_file.h"
#include "platform/gui/controls_classes.h"
#include "platform/gui/names.h"
#include "platform/gui/native.h"
#include "platform/gui/pres_space.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/lifetime.h"
#include "platform/runtime/paths.h"
#include "platform/screen/app_window.h"
#include "platform/windows/bitmap_resources.h"
#include "platform/windows/gdi.h"
#include "platform/windows/oleaut32.h"

namespace cvn::gui {

namespace {

// Keeps a bitmap object's pixels as a GDI bitmap handle in native state, and fills, draws,
// measures and copies them. The paths that bring new pixels (Make, Load, LoadFile, SetIPicture,
// CreateFromHandle) end in take_pixels, which swaps the handle, refreshes the image slots and
// reattaches the memory space. Readers go through windows::bitmap_surface on that handle and treat
// a null answer as a bitmap without pixels. Loaders decode completely before they call
// take_pixels, so a failed load leaves the old pixels in place.
constexpr int64_t kRgbMark = 16777216;
constexpr int64_t kNoColor = -6;
// 64 MiB, or 67108864 bytes. LoadFile tests it after each chunk, so its buffer passes the limit by
// one chunk at most.
constexpr size_t kMaxFileBytes = size_t{64} << 20;
namespace rop {
inline constexpr uint32_t copy = 0x00CC0020, and_ = 0x008800C6, paint = 0x00EE0086, invert = 0x00660046;
}
constexpr int kTransparentMode = 3;

// Owns hbm: nothing else in the program may delete it while it stands here, and 0 means no pixels.
// The slots written by image_members repeat part of this state and must change with it.
struct BitmapState final : NativeState {
  uint32_t hbm = 0;
  int bits = 32;
  bool created = false;
  // The space draws into this bitmap while the bitmap refers to the space, so the reference is
  // reported in trace and dropped in clear_refs.
  Value ps;  // the memory space drawing into the bitmap

  ~BitmapState() override { drop_pixels(); }
  void drop_pixels() {
    // The handle is zeroed after deletion, so Destroy followed by the destructor deletes it once.
    if (hbm) windows::delete_bitmap(hbm);
    hbm = 0;
  }
  void trace(Tracer& t) const override { t(ps); }
  void clear_refs() override { ps = Value(); }
};

BitmapState* find_state(const Value& v) { return native_state<BitmapState>(v); }

BitmapState& state(const Value& self) { return own_state<BitmapState>(self); }

// New pixels for the bitmap: the old ones go, the memory space covers these.
// The members a bitmap has as an image (CvpBaseImage's), kept as its methods answer.
void image_members(const Value& self, uint32_t hbm, int w, int h, int bits) {
  // These slots are copies, while the methods of the same names measure the live pixels. Any code
  // that changes hbm has to call this again, or programs reading the members see the old size.
  slot(self, msg::hImage) = Value::integer(hbm);
  slot(self, msg::XSize) = Value::integer(w);
  slot(self, msg::YSize) = Value::integer(h);
  slot(self, msg::Planes) = Value::integer(hbm ? 1 : 0);
  slot(self, msg::Bits) = Value::integer(bits);
}

// The order matters: the space is detached first, then the old handle is deleted, then the new one
// is made, and only then is the space attached again.
void take_pixels(const Value& self, raster::Surface pixels, int bits) {
  BitmapState& st = state(self);
  if (st.ps.is_object()) remove_device(st.ps, self);  // a DC the space holds on the old pixels goes back
  st.drop_pixels();
  // Read before the move below, which leaves pixels without dependable contents.
  const int w = pixels.width(), h = pixels.height();
  st.hbm = windows::bitmap_of_pixels(std::move(pixels), bits);
  st.bits = bits;
  // If no GDI bitmap could be made the handle is 0, and the members then say 0 for size and depth
  // too, not the size that was wanted.
  image_members(self, st.hbm, st.hbm ? w : 0, st.hbm ? h : 0, st.hbm ? bits : 0);
  if (st.ps.is_object()) {
    set_device(st.ps, self);
    cover(st.ps, w, h);
  }
}

Value m_init(Call& c) {
  state(c.self());
  // -6 stands for no colour, so Draw in mode 3 leaves out nothing until a program sets the member.
  slot(c.self(), msg::TransparentClr) = Value::integer(kNoColor);
  image_members(c.self(), 0, 0, 0, 0);
  return c.self();
}

Value m_create(Call& c) {
  // Only marks the object as created, which Status reports. Pixels come later from Make or one of
  // the loaders.
  state(c.self()).created = true;
  return c.self();
}

Value m_status(Call& c) { return Value::integer(state(c.self()).created ? 1 : 0); }

Value m_destroy(Call& c) {
  BitmapState& st = state(c.self());
  // The space is detached while the handle still exists, because a DC may still hold these pixels.
  if (st.ps.is_object()) remove_device(st.ps, c.self());
  st.drop_pixels();
  st.ps = Value();
  st.created = false;
  clear_slots(c.self());
  // Comes after clear_slots so that the image members end as the number 0, whatever the clearing
  // leaves in them.
  image_members(c.self(), 0, 0, 0, 0);
  return c.self();
}

// PresSpace([oPS])
Value m_pres_space(Call& c) {
  BitmapState& st = state(c.self());
  // Taken before any change, since the answer is the space that was there before. With NIL as the
  // argument the method is a plain read.
  Value before = st.ps;
  const Value ps = c.arg(1);
  if (ps.is_nil()) return before;
  if (!is_pres_space(ps)) return raise_arg("CVPBITMAP:PRESSPACE", c.args());
  // Passing the same space again does not detach it; its device is just set once more.
  if (st.ps.is_object() && !st.ps.identical(ps)) remove_device(st.ps, c.self());
  st.ps = ps;
  set_device(ps, c.self());
  // Without pixels there is nothing to cover yet; take_pixels does it when they arrive.
  if (auto s = windows::bitmap_surface(st.hbm)) cover(ps, s->width(), s->height());
  return before;
}

// Make(nWidth, nHeight)
Value m_make(Call& c) {
  const Value w = c.arg(1), h = c.arg(2);
  if (!w.is_num() || !h.is_num()) return raise_arg("CVPBITMAP:MAKE", c.args());
  // The clamp comes before the narrowing to int, so a huge number can't wrap into a valid size:
  // 4294967297 would become 1. It leaves one value beyond each end, -1 and kMaxSurfaceSide + 1, so
  // that an impossible size still looks impossible to create.
  auto s = raster::Surface::create(static_cast<int>(std::clamp<int64_t>(w.as_int(), -1, raster::kMaxSurfaceSide + 1)),
                                   static_cast<int>(std::clamp<int64_t>(h.as_int(), -1, raster::kMaxSurfaceSide + 1)),
                                   0xFFFFFF);
  if (!s) return Value::logical(false);
  take_pixels(c.self(), std::move(*s), 32);
  return Value::logical(true);
}

// Load(cDll, nId): a bitmap resource of the module named (NIL: the program's
// own), found whether the program has loaded the module or not.
Value m_load(Call& c) {
  if ((!c.arg(1).is_nil() && !c.arg(1).is_str()) || !c.arg(2).is_num()) return raise_arg("CVPBITMAP:LOAD", c.args());
  const int64_t id = c.arg(2).as_int();
  // Resource numbers are 16 bits wide and start at 1, so 0 and 65536 are answered with .F. without
  // a search.
  if (id < 1 || id > 0xFFFF) return Value::logical(false);
  auto pixels = windows::module_bitmap(c.arg(1).is_str() ? c.arg(1).as_str() : "", static_cast<uint32_t>(id));
  if (!pixels) return Value::logical(false);
  take_pixels(c.self(), std::move(*pixels), 24);
  return Value::logical(true);
}

// GetIPicture(): a new picture of a copy of the pixels, wrapped as an
// AutomationObject (reached by name: the automation layer stands above), so
// the bitmap may go right after; NIL without pixels.
Value m_get_ipicture(Call& c) {
  const BitmapState& st = state(c.self());
  const auto pixels = windows::bitmap_surface(st.hbm);
  if (!pixels) return Value();
  // The picture gets a GDI bitmap of its own, so a later Make or Destroy here can't pull the
  // pixels from under it.
  const uint32_t copy = windows::bitmap_of_pixels(*pixels, st.bits);
  windows::ComPtr picture = copy ? windows::make_picture(windows::kPicTypeBitmap, copy, true) : nullptr;
  if (!picture) {
    // Without a picture nobody took over the copy, so it is deleted here. On success it must not
    // be, since the picture owns it.
    if (copy) windows::delete_bitmap(copy);
    return Value();
  }
  // Programs handle the COM object as a number. The token made here is what the AutomationObject
  // receives in Create, and 0 means the registration failed.
  const uint32_t token = windows::com_register(std::move(picture));
  if (!token) return Value();
  return send(send(call("AUTOMATIONOBJECT"), msg::New), msg::Create, Value::integer(token));
}

// SetIPicture(oPicture): a copy of what the picture shows (what an icon leaves
// out white). Answers whether the bitmap has the new pixels.
Value m_set_ipicture(Call& c) {
  const Value picture = c.arg(1);
  if (!picture.is_object()) return raise_arg("CVPBITMAP:SETIPICTURE", c.args());
  const Value token = get(picture, msg::Interface);
  const windows::ComPtr object =
      token.is_num() && token.as_num() > 0 ? windows::com_object(static_cast<uint32_t>(token.as_int())) : nullptr;
  auto shown = object ? windows::picture_pixels(*object) : std::nullopt;
  if (!shown) return Value::logical(false);
  // clear runs parallel to the pixels, one entry for each at the same index; an empty one leaves
  // the picture as it is.
  for (size_t i = 0; i < shown->clear.size(); ++i)
    if (shown->clear[i]) shown->pixels.pixels()[i] = 0xFFFFFF;
  take_pixels(c.self(), std::move(shown->pixels), 24);
  return Value::logical(true);
}

Value m_load_file(Call& c) {
  if (!c.arg(1).is_str()) return raise_arg("CVPBITMAP:LOADFILE", c.args());
  std::ifstream in(resolve_path(c.arg(1).as_str()), std::ios::binary);
  if (!in) return Value::logical(false);
  std::vector<uint8_t> bytes;
  char buf[65536];
  // The last read usually comes up short and fails, yet gcount still tells how much arrived. A
  // file of 70000 bytes gives 65536, then a failed read with 4464 bytes that are still kept, then
  // 0, which ends the loop.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buf, buf + in.gcount());
    if (bytes.size() > kMaxFileBytes) return Value::logical(false);
  }
  std::string why;
  auto pixels = decode_picture(bytes, &why);
  if (!pixels) return Value::logical(false);
  // The depth follows the decoded surface, not the file: a palette BMP of 8 bits is recorded as
  // 24.
  const int bits = pixels->alpha() ? 32 : 24;
  take_pixels(c.self(), std::move(*pixels), bits);
  return Value::logical(true);
}

// Takes the first four numbers of an array, or the first two of a shorter one where two_allowed
// says so. No array, too few items or an item that isn't a number gives nothing. {10, 20} becomes
// {10, 20, 10, 20}, whose right and bottom Draw does not use.
std::optional<raster::Rect> rect_of(const Value& v, bool two_allowed) {
  const ArrayData* a = v.deref().as_array();
  if (!a) return std::nullopt;
  const size_t n = a->items.size() >= 4 ? 4 : (two_allowed && a->items.size() >= 2 ? 2 : 0);
  if (n == 0) return std::nullopt;
  int x[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < n; ++i) {
    // The limit keeps the conversion to int in range and leaves room for adding widths and heights
    // to the coordinates later.
    if (!a->items[i].is_num() || std::abs(a->items[i].as_num()) > 1e8) return std::nullopt;
    x[i] = static_cast<int>(a->items[i].as_int());
  }
  if (n == 2) return raster::Rect{x[0], x[1], x[0], x[1]};  // a point: the size comes later
  return raster::Rect{x[0], x[1], x[2], x[3]};
}

// With dst 0xFF0000 and src 0xFFFF00, and_ gives 0xFF0000, paint 0xFFFF00 and invert 0x00FF00. The
// default case serves copy; Draw has refused unknown codes before it gets here.
uint32_t apply_rop(uint32_t rop_code, uint32_t dst, uint32_t src) {
  switch (rop_code) {
    case rop::and_: return dst & src;
    case rop::paint: return dst | src;
    case rop::invert: return (dst ^ src) & 0xFFFFFF;
    default: return src;
  }
}

// Mixes each channel by the source's alpha, which is not premultiplied; adding 127 rounds to the
// nearest value. Alpha 128 with source 255 over 0 gives (32640 + 127) / 255 = 128. Alpha 0 returns
// the old channel and 255 the new one.
uint32_t blend(uint32_t dst, uint32_t src) {
  const uint32_t a = src >> 24;
  auto mix = [&](int shift) {
    const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    return ((s * a + d * (255 - a) + 127) / 255) << shift;
  };
  return mix(16) | mix(8) | mix(0);
}

// Draw(oPS, aRect, aSrcRect, nROP, nMode)
Value m_draw(Call& c) {
  BitmapState& st = state(c.self());
  Value ps = c.arg(1);
  if (ps.is_nil()) {
    const Value window = screen::app_window();
    // If there is no window to ask, ps stays NIL and the argument check below raises the error.
    if (window.is_object() && is_method(window, msg::PresSpace)) ps = send(window, msg::PresSpace);
  }
  const auto target = rect_of(c.arg(2), true);
  const uint32_t rop_code = c.arg(4).is_num() ? static_cast<uint32_t>(c.arg(4).as_int()) : rop::copy;
  const bool known_rop = rop_code == rop::copy || rop_code == rop::and_ || rop_code == rop::paint || rop_code == rop::invert;
  // A source rectangle may be left out, but one that is given and can't be read is an error rather
  // than the whole bitmap.
  if (!is_pres_space(ps) || !target || (!c.arg(3).is_nil() && !rect_of(c.arg(3), false)) || !known_rop) {
    raise_arg("CVPBITMAP:DRAW", c.args());
    return Value::logical(false);
  }
  const auto pixels = windows::bitmap_surface(st.hbm);
  if (!pixels) return Value::logical(false);
  const raster::Surface& src = *pixels;
  // The source in surface rows: the bitmap's own coordinates count y from the bottom.
  raster::Rect from = src.bounds();
  // Flips y and accepts the corners in either order. In a bitmap 100 high, {0, 0, 10, 20} becomes
  // rows 80 to 99, the lowest twenty. Parts outside the bitmap are cut off.
  if (const auto r = rect_of(c.arg(3), false))
    from = raster::intersect({std::min(r->left, r->right), src.height() - std::max(r->top, r->bottom),
                              std::max(r->left, r->right), src.height() - std::min(r->top, r->bottom)},
                             src.bounds());
  if (from.empty()) return Value::logical(false);
  const bool transparent = c.arg(5).is_num() && c.arg(5).as_int() == kTransparentMode;
  const Value key = slot(c.self(), msg::TransparentClr);
  const bool keyed = transparent && key.is_num() && key.as_int() != kNoColor;
  const uint32_t key_pixel = keyed ? pixel_of_color(key) : 0;
  // The same limit as in rect_of: an array of two or three items is a point, one of four or more a
  // rectangle.
  const bool natural = c.arg(2).len() < 4;
  // Runs for a device with that device's own mapping, so the target rectangle is worked out anew
  // inside.
  const int drawn = draw_on_devices(ps, [&](raster::Surface& dst, const PsMapping& m) {
    raster::Rect to;
    if (natural) {
      // {x, y}: the bitmap's bottom-left pixel at the point, at its own size.
      const raster::Point p = m.to_device(target->left, target->top);
      // When y counts upward, the point is the lowest row drawn: a bitmap 20 high at device row 99
      // fills rows 80 to 99, hence the + 1 on an exclusive bottom.
      to = m.y_down ? raster::Rect{p.x, p.y, p.x + from.width(), p.y + from.height()}
                    : raster::Rect{p.x, p.y + 1 - from.height(), p.x + from.width(), p.y + 1};
    } else {
      const raster::Point p = m.to_device(target->left, target->top), q = m.to_device(target->right, target->bottom);
      // For an upward y the second corner maps to the row just above the picture. With p.y 99 and
      // q.y 79 the rows are 80 to 99, twenty of them.
      to = m.y_down ? raster::Rect{p.x, p.y, q.x, q.y} : raster::Rect{p.x, q.y + 1, q.x, p.y + 1};
      // Corners given in reverse are put in order, so they don't mirror the picture.
      to = {std::min(to.left, to.right), std::min(to.top, to.bottom), std::max(to.left, to.right),
            std::max(to.top, to.bottom)};
    }
    // Only pixels on the device are visited. An empty target gives empty loops, so the divisions
    // by its width and height below never meet zero.
    const raster::Rect clip = raster::intersect(to, dst.bounds());
    for (int y = clip.top; y < clip.bottom; ++y) {
      // Offsets count from the unclipped target, so clipping doesn't shift the picture. Scaling 4
      // rows to 8, target row 5 reads source row 5 * 4 / 8 = 2. The product is 64 bits wide
      // because target sides can be very large.
      const int sy = from.top + static_cast<int>(int64_t{y - to.top} * from.height() / to.height());
      for (int x = clip.left; x < clip.right; ++x) {
        const int sx = from.left + static_cast<int>(int64_t{x - to.left} * from.width() / to.width());
        const uint32_t s = src.at(sx, sy);
        // The key is compared without alpha, before any raster operation.
        if (keyed && (s & 0xFFFFFF) == key_pixel) continue;
        uint32_t d = dst.at(x, y);
        // Alpha counts for a plain copy only; the other operations work on the bare colour.
        if (src.alpha() && rop_code == rop::copy)
          d = blend(d, s);
        else
          d = apply_rop(rop_code, d, s & 0xFFFFFF);
        dst.set(x, y, d);
      }
    }
  });
  return Value::logical(drawn > 0);
}

Value m_default_bg_color(Call& c) {
  const auto pixels = windows::bitmap_surface(state(c.self()).hbm);
  if (!pixels) return Value();
  // Surface row 0 is the top one, so the bottom-left pixel is in row height - 1.
  const uint32_t p = pixels->at(0, pixels->height() - 1) & 0xFFFFFF;
  // The mark lies one bit above a 24-bit colour and leaves the colour's own bits unchanged: white
  // gives 16777216 + 16777215 = 33554431.
  return Value::integer(kRgbMark + raster::colorref_of(p));
}

// The measuring function is a template argument, so each instance has the plain signature that
// method() takes. Without pixels the answer is 0 and Of is not called.
template <int (*Of)(const raster::Surface&, const BitmapState&)>
Value measure(Call& c) {
  const BitmapState& st = state(c.self());
  const auto pixels = windows::bitmap_surface(st.hbm);
  return Value::integer(pixels ? Of(*pixels, st) : 0);
}
int width_of(const raster::Surface& s, const BitmapState&) { return s.width(); }
int height_of(const raster::Surface& s, const BitmapState&) { return s.height(); }
int planes_of(const raster::Surface&, const BitmapState&) { return 1; }
// Comes from the state, where take_pixels recorded it, not from the surface.
int bits_of(const raster::Surface&, const BitmapState& st) { return st.bits; }

// The bitmap keeps ownership. The number goes stale at the next take_pixels or Destroy, which
// delete the handle.
Value m_handle(Call& c) { return Value::integer(state(c.self()).hbm); }

// CreateFromHandle(hbm), a class method: a copy of the pixels, never the handle.
Value m_create_from_handle(Call& c) {
  const uint32_t hbm = c.arg(1).is_num() ? static_cast<uint32_t>(c.arg(1).as_int()) : 0;
  const auto pixels = windows::bitmap_surface(hbm);
  if (!pixels) return Value();
  Value bitmap = send(bitmap_class(), msg::New);
  // The surface is passed by copy, so the new bitmap shares nothing with the source handle.
  take_pixels(bitmap, *pixels, windows::bitmap_bits(hbm));
  // Create is not sent to the new object, so the mark is set here for Status to answer 1.
  state(bitmap).created = true;
  return bitmap;
}

Value m_init_class(Call& c) { return c.self(); }

// A bitmap is an image of the runtime: programs test it with
// IsDerivedFrom("CvpBaseImage").
void define_bitmap(ClassBuilder& b) {
  b.inherit(image_class());
  b.var("TransparentClr")
      .method("init", m_init)
      .class_method("initClass", m_init_class)
      .method("Create", m_create)
      .method("Destroy", m_destroy)
      .method("Status", m_status)
      .method("PresSpace", m_pres_space)
      .method("Make", m_make)
      .method("Load", m_load)
      .method("LoadFile", m_load_file)
      .method("Draw", m_draw)
      .method("GetDefaultBGColor", m_default_bg_color)
      .method("XSize", measure<width_of>)
      .method("YSize", measure<height_of>)
      .method("Planes", measure<planes_of>)
      .method("Bits", measure<bits_of>)
      .method("Handle", m_handle)
      .method("GetIPicture", m_get_ipicture)
      .method("SetIPicture", m_set_ipicture)
      .class_method("CreateFromHandle", m_create_from_handle);
}

Value fn_cvpbitmap(Call&) { return bitmap_class(); }

}  // namespace

Value bitmap_class() { return class_function("CvpBitmap", define_bitmap); }

// Takes any value: one without bitmap state answers 0, as does a bitmap without pixels. The caller
// borrows the handle and must not delete it.
uint32_t bitmap_handle(const Value& bitmap) {
  const BitmapState* st = find_state(bitmap);
  return st ? st->hbm : 0;
}

// May answer null, so callers have to test it before use.
std::shared_ptr<raster::Surface> bitmap_pixels(const Value& bitmap) {
  return windows::bitmap_surface(bitmap_handle(bitmap));
}

void register_bitmap_functions() { define_builtin("CVPBITMAP", fn_cvpbitmap, 0); }

}  // namespace cvn::gui
