// The handle table: one range per kind, wrong-kind, stale and invented handles
// failing with the last error set, serials never reused, and live counts for
// leak checks.
#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows/dll.h"
#include "platform/windows/handles.h"

namespace cvn::windows {
namespace {

// Converting to shared_ptr<void> keeps the int's own deleter, so the value is still destroyed as
// an int. The stored number lets a test tell which object a lookup returned.
std::shared_ptr<void> object(int v) { return std::make_shared<int>(v); }

TEST(HandleTable, EachKindHasItsOwnRangeAndFindsItsObject) {
  const struct {
    HandleKind kind;
    uint32_t range;
  } cases[] = {{HandleKind::Window, 0x00010000}, {HandleKind::DC, 0x00020000},   {HandleKind::Icon, 0x00030000},
               {HandleKind::Bitmap, 0x00040000}, {HandleKind::Module, 0x00050000}, {HandleKind::Interface, 0x00060000},
               {HandleKind::Brush, 0x00070000},  {HandleKind::Font, 0x00080000},   {HandleKind::Pen, 0x00090000}};
  for (const auto& c : cases) {
    // The object holds its range's upper half: 0x00030000 >> 16 is 3 for an icon, so finding
    // another kind's object shows up as a wrong number.
    const uint32_t h = new_handle(c.kind, object(static_cast<int>(c.range >> 16)));
    ASSERT_NE(h, 0u);
    // This exact match holds only for the first 65535 handles made of a kind, because later
    // serials also set bits from 20 up.
    EXPECT_EQ(h & 0xFFFF0000u, c.range) << std::hex << h;
    EXPECT_EQ(handle_kind_of(h), c.kind);
    auto found = find_as<int>(h, c.kind);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, static_cast<int>(c.range >> 16));
    EXPECT_TRUE(close_handle(h, c.kind));
  }
}

TEST(HandleTable, WrongKindStaleAndInventedHandlesFailInOnePlace) {
  const uint32_t bitmap = new_handle(HandleKind::Bitmap, object(1));
  const uint32_t window = new_handle(HandleKind::Window, object(2));
  // Closed before the table below is built, so this token was once valid and tests staleness
  // rather than a made-up number.
  const uint32_t stale = new_handle(HandleKind::Bitmap, object(3));
  ASSERT_TRUE(close_handle(stale, HandleKind::Bitmap));
  const struct {
    const char* what;
    uint32_t handle;
    HandleKind asked;
    // The expected code follows the kind asked for, not the kind the handle has: a bitmap asked as
    // a window gives the window error, a window asked as a DC the general one.
    uint32_t error;
  } cases[] = {
      {"a bitmap asked as a brush", bitmap, HandleKind::Brush, win_error::invalid_handle},
      {"a bitmap asked as a window", bitmap, HandleKind::Window, win_error::invalid_window_handle},
      {"a window asked as a DC", window, HandleKind::DC, win_error::invalid_handle},
      {"a deleted bitmap", stale, HandleKind::Bitmap, win_error::invalid_handle},
      {"zero", 0, HandleKind::Window, win_error::invalid_window_handle},
      {"a number never given", 0x0004FFFE, HandleKind::Bitmap, win_error::invalid_handle},
      {"above 2^31", 0x80040001, HandleKind::Bitmap, win_error::invalid_handle},
  };
  for (const auto& c : cases) {
    // Cleared before each call; otherwise the close check could pass on the code left by the find.
    set_last_error(0);
    EXPECT_FALSE(find_handle(c.handle, c.asked)) << c.what;
    EXPECT_EQ(last_error(), c.error) << c.what;
    set_last_error(0);
    EXPECT_FALSE(close_handle(c.handle, c.asked)) << c.what;
    EXPECT_EQ(last_error(), c.error) << c.what;
  }
  // The failed closes left the live ones alone.
  EXPECT_TRUE(close_handle(bitmap, HandleKind::Bitmap));
  EXPECT_TRUE(close_handle(window, HandleKind::Window));
  EXPECT_FALSE(close_handle(bitmap, HandleKind::Bitmap));  // a second delete fails
}

TEST(HandleTable, HandlesAreNeverReusedAndStayBelowTwoToThe31) {
  // Past the first 65535 of a kind the serial goes on in the high bits: the
  // kind still reads from bits 16-19, and no token comes back.
  std::set<uint32_t> seen;
  for (int i = 0; i < 70000; ++i) {
    // A null object still gets a nonzero handle that closes normally.
    const uint32_t h = new_handle(HandleKind::Pen, nullptr);
    ASSERT_NE(h, 0u);
    ASSERT_LT(h, 0x80000000u);
    ASSERT_NE(h & 0xFFFFu, 0u);
    ASSERT_EQ(handle_kind_of(h), HandleKind::Pen);
    // Closing each handle at once gives the table every chance to recycle it. With the kind bits
    // fixed and the low half nonzero, only 65535 tokens fit below bit 20, so 70000 distinct ones
    // must go higher.
    ASSERT_TRUE(seen.insert(h).second) << std::hex << h;
    ASSERT_TRUE(close_handle(h, HandleKind::Pen));
  }
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](uint32_t h) { return h >= 0x00100000u; }));
}

TEST(HandleTable, LiveCountsReturnToTheBaseline) {
  // Counts are compared with this snapshot rather than zero, so handles already live don't matter.
  const HandleCounts before = live_handles();
  std::vector<uint32_t> made;
  for (int i = 0; i < 3; ++i) made.push_back(new_handle(HandleKind::Icon, object(i)));
  made.push_back(new_handle(HandleKind::DC, object(9)));
  EXPECT_EQ(live_handles(HandleKind::Icon), before[static_cast<size_t>(HandleKind::Icon)] + 3);
  EXPECT_EQ(live_handles(HandleKind::DC), before[static_cast<size_t>(HandleKind::DC)] + 1);
  EXPECT_NE(live_handles(), before);
  // Closing needs the matching kind: entries 0 to 2 are icons, entry 3 is the DC.
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(close_handle(made[i], HandleKind::Icon));
  EXPECT_TRUE(close_handle(made[3], HandleKind::DC));
  // Comparing all counts also catches a change in a kind this test never made.
  EXPECT_EQ(live_handles(), before);
}

}  // namespace
}  // namespace cvn::windows
