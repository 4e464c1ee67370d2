// Cue banners of CvpSLE and CvpCombobox (message 5377 to the edit field on
// Windows 5.01 or later) and the spin button's zero padding on focus loss.
#include <string>
#include <vector>

#include "platform/runtime/environment.h"
#include "tests/library/parts/parts_fixture.h"

namespace cvn::lib::testing {
namespace {

// Message 5377 to the edit child (the part's handle 10 + 1), wParam 0.
std::string banner(const char* part, const std::string& lparam) { return std::string("SendOSMsg ") + part + " 11 5377 0 " + lparam; }

// Builds the bytes of a UTF-16 little-endian text with its two-byte terminator. "Name" becomes 8
// bytes plus 2, so 10. This holds for ASCII only, since every character simply gets a zero high
// byte.
std::string wide(const std::string& text) {
  std::string w;
  for (char ch : text) w += std::string{ch, '\0'};
  return w + std::string(2, '\0');
}

class CueBannerTest : public PartsTest {
 protected:
  // A part of the class not yet created, with the handle 10.
  Value fresh(const char* class_fn, const char* name) {
    // The part is made with New alone, so that each test sends Create itself and sees the banner
    // message that comes with it.
    const Value p = send(call(class_fn), "New");
    slot(p, "label") = S(name);
    slot(p, "parent") = desktop();
    slot(p, "hwnd") = N(10);
    return p;
  }
  // Both members get the same text, so the tests do not depend on which of them the version check
  // reads.
  static void windows_version(const std::string& v) {
    environment().os = v;
    environment().os_version = v;
  }
};

// The banner goes out after the base's Create, which gets all six parameters unchanged. An empty
// banner is sent as lParam 0, not as a pointer to an empty wide text.
TEST_F(CueBannerTest, ANewFieldHasAnEmptyBannerThatCreateSends) {
  for (const char* fn : {"CVPSLE", "CVPCOMBOBOX"}) {
    SCOPED_TRACE(fn);
    part_log().clear();
    const Value p = fresh(fn, "f");
    EXPECT_EQ(get(p, "CueBanner").as_str(), "");
    EXPECT_TRUE(part_log().empty());
    EXPECT_TRUE(send(p, "Create", N(1), N(2), N(3), N(4), N(5), N(6)).identical(p));
    EXPECT_EQ(text_of(slot(p, "create_args")), "{1,2,3,4,5,6}");
    EXPECT_EQ(part_log(), (std::vector<std::string>{"Create f 1 2 3 4 5 6", banner("f", "0")}));
  }
}

// Before Create the text is only stored. The part already has the handle 10 at that point and
// still sends nothing, so having a handle does not count as being created.
TEST_F(CueBannerTest, ATextSetBeforeCreateIsSentByCreateAndConfigureAndAfterAtOnce) {
  const Value sle = fresh("CVPSLE", "sle");
  put(sle, "CueBanner", S("Name"));
  EXPECT_TRUE(part_log().empty());
  send(sle, "Create");
  EXPECT_EQ(part_log().back(), banner("sle", wide("Name")));
  part_log().clear();
  // Without arguments the base gets six NILs, and the stored banner is sent again after it.
  send(sle, "Configure");
  EXPECT_EQ(part_log(), (std::vector<std::string>{"Configure sle NIL NIL NIL NIL NIL NIL", banner("sle", wide("Name"))}));
  part_log().clear();
  put(sle, "CueBanner", S("Town"));  // the ASSIGN runs
  EXPECT_EQ(part_log(), (std::vector<std::string>{banner("sle", wide("Town"))}));
  EXPECT_EQ(get(sle, "CueBanner").as_str(), "Town");
  part_log().clear();
  // SetCueBanner answers NIL, and an empty text takes the place of "Town" as lParam 0.
  EXPECT_TRUE(send(sle, "SetCueBanner", S("")).is_nil());
  EXPECT_EQ(part_log(), (std::vector<std::string>{banner("sle", "0")}));
}

// Assigning the member of the combo box stores the text without a message, even after Create. The
// edit field learns of it at the next Configure, or at once when SetCueBanner is used instead.
TEST_F(CueBannerTest, TheComboBoxSendsOnlyThroughSetCueBannerCreateAndConfigure) {
  const Value box = fresh("CVPCOMBOBOX", "box");
  send(box, "Create");
  part_log().clear();
  put(box, "CueBanner", S("Pick"));  // the base's plain member
  EXPECT_TRUE(part_log().empty());
  send(box, "Configure");
  EXPECT_EQ(part_log(), (std::vector<std::string>{"Configure box NIL NIL NIL NIL NIL NIL", banner("box", wide("Pick"))}));
  part_log().clear();
  send(box, "SetCueBanner", S("One"));
  EXPECT_EQ(part_log(), (std::vector<std::string>{banner("box", wide("One"))}));
  EXPECT_EQ(get(box, "CueBanner").as_str(), "One");
}

// The parts of the version are compared as numbers. "5.1" counts as 5.01, and "10.0.19045" is
// later than 5.01 although it would sort before it as text.
TEST_F(CueBannerTest, OnlyWindows501OrLaterGetsTheMessage) {
  struct Case {
    const char* version;
    bool sent;
  };
  for (const Case& k : {Case{"4.10", false}, Case{"5.00", false}, Case{"5.01", true}, Case{"5.1", true},
                        Case{"6.1.7600", true}, Case{"10.0.19045", true}}) {
    SCOPED_TRACE(k.version);
    windows_version(k.version);
    for (const char* fn : {"CVPSLE", "CVPCOMBOBOX"}) {
      part_log().clear();
      const Value p = fresh(fn, "p");
      send(p, "Create");
      send(p, "Configure");
      send(p, "SetCueBanner", S("x"));
      // On an older version the two calls to the base still happen; only the banners are left out.
      EXPECT_EQ(part_log().size(), k.sent ? 5u : 2u) << fn;  // Create and Configure of the base, and three banners
    }
  }
}

// A number raises one error with code 2 and the value in its args, but the method carries on: 5 is
// stored in CueBanner and lParam 0 is sent, so the field shows no banner.
TEST_F(CueBannerTest, ANonTextRaisesAndIsStoredAllTheSame) {
  const Value sle = fresh("CVPSLE", "sle");
  send(sle, "Create");
  part_log().clear();
  EXPECT_TRUE(send(sle, "SetCueBanner", N(5)).is_nil());
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(get(errors().last(), "genCode").as_int(), 2);
  EXPECT_EQ(get(errors().last(), "subSystem").as_str(), "CVP");
  EXPECT_EQ(text_of(get(errors().last(), "args")), "{5}");
  EXPECT_EQ(get(sle, "CueBanner").as_int(), 5);
  EXPECT_EQ(part_log(), (std::vector<std::string>{banner("sle", "0")}));
}

// On focus loss the raw text is compared with the formatted one, and SetData is sent only when
// they differ, before the base's KillInputFocus. Raw "7" against "007" is written back, while raw
// "007" is left alone.
TEST_F(CueBannerTest, TheSpinButtonGivesItsPaddedValueBackOnFocusLoss) {
  struct Case {
    Value pad;
    const char* raw;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {L(true), "7", {"SetData spin 007", "KillInputFocus spin"}},
      {L(true), "", {"SetData spin 007", "KillInputFocus spin"}},
      {L(true), "007", {"KillInputFocus spin"}},
      {L(false), "7", {"KillInputFocus spin"}},
      {NIL(), "7", {"SetData spin 007", "KillInputFocus spin"}},  // only exactly .F. skips the padding
  };
  const Value spin = part("CVPSPINBUTTON", "spin");
  // The formatted text is planted here, so the cases vary only the raw text and the PadWithZeros
  // switch.
  slot(spin, "formatted") = S("007");
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.raw) + " " + text_of(k.pad));
    part_log().clear();
    slot(spin, "PadWithZeros") = k.pad;
    slot(spin, "raw") = S(k.raw);
    slot(spin, "Changed") = L(false);
    // The caller gets the base's answer, whether or not the value was written back.
    EXPECT_EQ(send(spin, "KillInputFocus").as_str(), "base kill");
    EXPECT_EQ(part_log(), k.log);
    EXPECT_FALSE(slot(spin, "Changed").as_log()) << "Changed stays as it was";
  }
}

}  // namespace
}  // namespace cvn::lib::testing
