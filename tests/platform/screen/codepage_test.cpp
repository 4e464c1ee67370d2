// Code pages 437 and 850: box-drawing bytes, the control-byte pictures, and the
// way back from Unicode.
#include "platform/screen/codepage.h"

#include <gtest/gtest.h>

#include "platform/screen/text_screen.h"

namespace cvn::screen {
namespace {

// Checks the byte tables for code pages 437 and 850 in both directions, byte to Unicode and back,
// along with the conversion of whole strings to UTF-8. The page is an argument of each call, so
// these are plain tests without the runtime fixture. A character that the page lacks comes back as
// an empty optional, not as a substitute byte.
TEST(CodePageTest, BoxDrawingBytesAreTheSameInBothPages) {
  struct Case {
    uint8_t byte;
    char32_t u;
  };
  const Case cases[] = {
      {0xB3, U'│'}, {0xC4, U'─'}, {0xDA, U'┌'}, {0xBF, U'┐'}, {0xC0, U'└'}, {0xD9, U'┘'},
      {0xC3, U'├'}, {0xB4, U'┤'}, {0xC2, U'┬'}, {0xC1, U'┴'}, {0xC5, U'┼'},
      {0xBA, U'║'}, {0xCD, U'═'}, {0xC9, U'╔'}, {0xBB, U'╗'}, {0xC8, U'╚'}, {0xBC, U'╝'},
      {0xCC, U'╠'}, {0xB9, U'╣'}, {0xCB, U'╦'}, {0xCA, U'╩'}, {0xCE, U'╬'},
      {0xB0, U'░'}, {0xB1, U'▒'}, {0xB2, U'▓'}, {0xDB, U'█'}, {0xDC, U'▄'}, {0xDF, U'▀'},
  };
  for (CodePage cp : {CodePage::cp437, CodePage::cp850})
    for (const Case& c : cases) {
      EXPECT_EQ(to_unicode(c.byte, cp), c.u) << std::hex << int(c.byte);
      EXPECT_EQ(from_unicode(c.u, cp), c.byte);
    }
  // The frame strings run clockwise from the top left corner, with the edge between two corners.
  EXPECT_EQ(to_utf8(kFrameSingle, CodePage::cp850), "┌─┐│┘─└│");
  EXPECT_EQ(to_utf8(kFrameDouble, CodePage::cp437), "╔═╗║╝═╚║");
}

TEST(CodePageTest, PagesDifferWhere850HasLetters) {
  struct Case {
    uint8_t byte;
    char32_t in437, in850;
  };
  const Case cases[] = {
      {0x9B, U'¢', U'ø'}, {0x9D, U'¥', U'Ø'}, {0xD5, U'╒', U'ı'}, {0xE1, U'ß', U'ß'},
      {0x84, U'ä', U'ä'}, {0x94, U'ö', U'ö'}, {0x81, U'ü', U'ü'}, {0xE0, U'α', U'Ó'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_unicode(c.byte, CodePage::cp437), c.in437) << std::hex << int(c.byte);
    EXPECT_EQ(to_unicode(c.byte, CodePage::cp850), c.in850) << std::hex << int(c.byte);
  }
  // ø is 0x9B in page 850, but page 437 has ¢ there and no ø at all.
  EXPECT_EQ(from_unicode(U'ø', CodePage::cp437), std::nullopt);
  EXPECT_EQ(from_unicode(U'€', CodePage::cp850), std::nullopt);
}

TEST(CodePageTest, ControlBytesShowPicturesAndEveryByteComesBack) {
  EXPECT_EQ(to_unicode(0x00, CodePage::cp437), U' ');
  EXPECT_EQ(to_unicode(0x01, CodePage::cp437), U'☺');
  EXPECT_EQ(to_unicode(0x10, CodePage::cp850), U'►');
  EXPECT_EQ(to_unicode(0x1B, CodePage::cp850), U'←');
  EXPECT_EQ(to_unicode(0x7F, CodePage::cp437), U'⌂');
  // 0x0A is drawn as its picture, so a line end does not survive to_utf8().
  EXPECT_EQ(to_utf8("a\nb", CodePage::cp437), "a◙b");
  // Every byte comes back, except where 850 has ¶ and § as letters of its own.
  for (CodePage cp : {CodePage::cp437, CodePage::cp850})
    for (int b = 1; b < 256; ++b) {
      if (cp == CodePage::cp850 && (b == 0x14 || b == 0x15)) continue;
      char32_t u = to_unicode(static_cast<uint8_t>(b), cp);
      EXPECT_EQ(from_unicode(u, cp), b) << b;
    }
  EXPECT_EQ(from_unicode(U'¶', CodePage::cp437), 0x14);
  // Page 850 shows ¶ for two bytes, and the way back picks the letter at 0xF4, not the control
  // byte 0x14.
  EXPECT_EQ(from_unicode(U'¶', CodePage::cp850), 0xF4);
  // Byte 0x0A stands for ◙ here, so the Unicode line feed itself has no byte.
  EXPECT_EQ(from_unicode(U'\n', CodePage::cp437), std::nullopt);
}

}  // namespace
}  // namespace cvn::screen
