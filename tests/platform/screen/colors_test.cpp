// Colour strings: pairs, the five parts, attribute letters, and setting 15.
#include "platform/screen/colors.h"

#include "platform/runtime/format.h"
#include "platform/runtime/settings.h"
#include "platform/screen/text_screen.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::screen {
namespace {

// Checks colour strings at three levels: one pair turned into an attribute byte and back, a
// partial string merged over a base set, and the stored setting with its cached attributes. The
// fixture installs the colour setting after the base set-up, so set_colors and set_setting act on
// the same value. Expected attributes are written as background times 16 plus foreground.
class ColorsTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    install_color_setting();
  }
};

TEST_F(ColorsTest, Pairs) {
  struct Case {
    const char* text;
    int attr;
  };
  const Case cases[] = {
      {"W/N", 0x07},   {"N/W", 0x70},    {"GR+/B", 0x1E}, {"W+*/R", 0xCF}, {"w/n", 0x07},
      {"BG/RB", 0x53}, {"GB/BR", 0x53},  {"B/G", 0x21},   {"R/GR", 0x64},  {"W+/BG", 0x3F},
      {"N+/N", 0x08},  {"W/B*", 0x97},   {"W*/B", 0x97},  {"N/W+", 0xF0},  {"15/1", 0x1F},
      {"0/7", 0x70},   {"W", 0x07},      {"GR+", 0x0E},   {"/W", 0x70},    {"W/", 0x07},
      {" W+ / B ", 0x1F}, {"+W/B", 0x1F}, {"I", 0x70},    {"U", 0x01},     {"X/B", 0x11},
      {"RGB/N", 0x07}, {"N", 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto a = parse_color_pair(c.text);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(*a, c.attr);
  }
  // A string that is not a pair gives no value instead of a default. Numbers stop at 15 and cannot
  // be mixed with letters, so both 16/0 and 1W are refused.
  for (const char* bad : {"", "  ", "Q/N", "W/N/B", "16/0", "1W", "W,N", "W-/N", "W/N.", "7/99"})
    EXPECT_FALSE(parse_color_pair(bad).has_value()) << bad;
}

TEST_F(ColorsTest, AttributeLettersRoundTrip) {
  EXPECT_EQ(attr_text(0x07), "W/N");
  EXPECT_EQ(attr_text(0x1E), "GR+/B");
  EXPECT_EQ(attr_text(0xCF), "W+*/R");
  EXPECT_EQ(attr_text(0x53), "BG/RB");
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int a = 0; a < 256; ++a) {
    auto back = parse_color_pair(attr_text(static_cast<uint8_t>(a)));
    ASSERT_TRUE(back.has_value()) << a;
    EXPECT_EQ(*back, a) << attr_text(static_cast<uint8_t>(a));
  }
}

TEST_F(ColorsTest, StringsOverABase) {
  const ColorSet def = default_colors();
  EXPECT_EQ(def.text(), kDefaultColors);
  struct Case {
    const char* text;
    const char* want;  // nullptr: not a colour string
    int standard, enhanced, unselected;
  };
  // An empty or absent part keeps the base's part, so ",,W/B" changes just the third. Parts after
  // the fifth are dropped, while one bad part among the five rejects the whole string.
  const Case cases[] = {
      {"GR+/B", "GR+/B,N/W,N,N,N/W", 0x1E, 0x70, 0x70},
      {"W+/B, GR+/R", "W+/B,GR+/R,N,N,N/W", 0x1F, 0x4E, 0x70},
      {",,W/B", "W/N,N/W,W/B,N,N/W", 0x07, 0x70, 0x70},
      {"N/W,W/N,B,B,W+/R,extra,parts", "N/W,W/N,B,B,W+/R", 0x70, 0x07, 0x4F},
      {"", "W/N,N/W,N,N,N/W", 0x07, 0x70, 0x70},
      {"W/N,Q", nullptr, 0, 0, 0},
      {"nonsense", nullptr, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto s = parse_colors(c.text, def);
    if (!c.want) {
      EXPECT_FALSE(s.has_value());
      continue;
    }
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->text(), c.want);
    EXPECT_EQ(s->attr(ColorPart::standard), c.standard);
    EXPECT_EQ(s->attr(ColorPart::enhanced), c.enhanced);
    EXPECT_EQ(s->attr(ColorPart::unselected), c.unselected);
  }
}

TEST_F(ColorsTest, SetColorsKeepsSetting15CompleteAndValid) {
  EXPECT_EQ(color_attr(), 0x07);
  EXPECT_TRUE(set_colors("GR+/B"));
  EXPECT_EQ(setting_str(set_id::color), "GR+/B,N/W,N,N,N/W");
  EXPECT_EQ(color_attr(ColorPart::standard), 0x1E);
  // The merge is over the current colours, not the defaults: GR+/B from the call before stays as
  // the standard pair.
  EXPECT_TRUE(set_colors(",W+/R"));
  EXPECT_EQ(current_colors().text(), "GR+/B,W+/R,N,N,N/W");
  EXPECT_EQ(color_attr(ColorPart::enhanced), 0x4F);

  // The first part is valid here, yet it must not be applied, since the string is taken as a whole
  // or not at all.
  EXPECT_FALSE(set_colors("W/N,bad"));  // nothing changes
  EXPECT_EQ(current_colors().text(), "GR+/B,W+/R,N,N,N/W");

  // Set(15, x) behaves like SetColor(x): merged, and a bad string puts the old one back.
  Value old = set_setting(set_id::color, Value::str("B/W"));
  EXPECT_EQ(old.as_str(), "GR+/B,W+/R,N,N,N/W");
  EXPECT_EQ(setting_str(set_id::color), "B/W,W+/R,N,N,N/W");
  EXPECT_EQ(color_attr(), 0x71);
  set_setting(set_id::color, Value::str("junk/"));
  EXPECT_EQ(setting_str(set_id::color), "B/W,W+/R,N,N,N/W");
  EXPECT_EQ(color_attr(), 0x71);
  // An empty string means the defaults, not a merge that changes nothing; otherwise B/W and W+/R
  // would still be there.
  set_setting(set_id::color, Value::str(""));
  EXPECT_EQ(setting_str(set_id::color), kDefaultColors);

  EXPECT_TRUE(set_colors("W+/G"));
  EXPECT_TRUE(set_colors(""));  // the default again
  EXPECT_EQ(current_colors().text(), kDefaultColors);

  EXPECT_TRUE(set_colors("R/B"));
  reset_settings();  // the cache follows the setting, whoever changed it
  EXPECT_EQ(color_attr(), 0x07);
}

TEST_F(ColorsTest, ColourArguments) {
  struct Case {
    Value v;
    int want;
  };
  // A string counts by its standard pair, so one with an empty first part yields the fallback.
  // Integers pass unchanged from 0 to 255, and 256, -1 and other types yield the fallback. 0x55 is
  // no other case's result, so a fallback cannot be mistaken for a parsed colour.
  const Case cases[] = {
      {Value::str("GR+/B"), 0x1E},   {Value::str("W+/R,N/W"), 0x4F}, {Value::str(",N/W"), 0x55},
      {Value::str(""), 0x55},        {Value::str("nope"), 0x55},     {Value::integer(0x2F), 0x2F},
      {Value::integer(256), 0x55},   {Value::integer(-1), 0x55},     {Value(), 0x55},
      {Value::logical(true), 0x55},
  };
  for (const Case& c : cases) EXPECT_EQ(color_argument(c.v, 0x55), c.want) << display_text(c.v);
}

}  // namespace
}  // namespace cvn::screen
