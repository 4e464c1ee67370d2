// The simulated rich-text control: properties and the selection, design-time
// properties, Find and Span, the layout behind the line messages, the edit
// messages with clipboard and undo, events, text in and out, keys and clicks.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/controls/richtext/rtf.h"
#include "tests/platform/controls/richtext_fixture.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace cvn::controls {
namespace {

using windows::ComError;

// Equal type and contents, for the plain values a control answers.
bool same(const Value& a, const Value& b) {
  // Types are tested in turn, and if one side has the type the other must have it too, so a nil
  // never equals a zero or an empty text. Integers and fractional numbers both go through the
  // numeric comparison.
  if (a.is_nil() || b.is_nil()) return a.is_nil() && b.is_nil();
  if (a.is_log() || b.is_log()) return a.is_log() && b.is_log() && a.as_log() == b.as_log();
  if (a.is_num() || b.is_num()) return a.is_num() && b.is_num() && a.as_num() == b.as_num();
  return a.is_str() && b.is_str() && a.as_str() == b.as_str();
}

// Gives the code of a ComError, or 0 when f returns normally. An exception of another type passes
// through and fails the test.
int32_t os_code_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const ComError& e) {
    return e.os_code;
  }
  return 0;
}

TEST_F(RichTextTest, SelectionPropertiesRoundTripAndMixedSelectionsAnswerNil) {
  put("Text", Value::str("Hello brave new world"));
  struct Case {
    std::string name;
    Value value;
  };
  // The values have to differ from the control's defaults: otherwise the mixed selection below
  // would be uniform and answer the value instead of nil.
  const std::vector<Case> cases = {
      {"SelBold", Value::logical(true)},          {"SelItalic", Value::logical(true)},
      {"SelUnderline", Value::logical(true)},     {"SelStrikeThru", Value::logical(true)},
      {"SelProtected", Value::logical(true)},     {"SelFontName", Value::str("Courier New")},
      {"SelFontSize", Value::integer(14)},        {"SelColor", Value::integer(0x0000FF)},
      {"SelCharOffset", Value::integer(60)},      {"SelAlignment", Value::integer(2)},
      {"SelIndent", Value::integer(720)},         {"SelHangingIndent", Value::integer(360)},
      {"SelRightIndent", Value::integer(144)},    {"SelBullet", Value::logical(true)},
      {"SelTabCount", Value::integer(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first paragraph is positions 0 to 10, its break 11 and 12, and the second starts at 13.
    // Setting the text anew gives each case a fresh start.
    put("Text", Value::str("Hello brave\r\nnew world"));
    select(0, 5);  // "Hello"
    const Value before = get(c.name);
    put(c.name, c.value);
    EXPECT_TRUE(same(get(c.name), c.value));
    // Across a changed and an unchanged stretch (characters) or paragraph, the value is NIL.
    const bool paragraph = c.name == "SelAlignment" || c.name == "SelIndent" || c.name == "SelHangingIndent" ||
                           c.name == "SelRightIndent" || c.name == "SelBullet" || c.name == "SelTabCount";
    // A paragraph property set on "Hello" holds for the whole first paragraph, so the selection
    // must reach into the second: 0 to 15 does. For characters, 3 to 8 covers the changed "lo" and
    // four unchanged ones.
    select(paragraph ? 0 : 3, paragraph ? 16 : 6);
    EXPECT_TRUE(get(c.name).is_nil());
    // What was not selected keeps its value.
    select(paragraph ? 14 : 7, 2);
    // The two positions read here lie in the second paragraph (14 and 15) or behind "Hello" (7 and
    // 8), outside what the put touched.
    EXPECT_TRUE(same(get(c.name), before));
  }
  // A half point stays a half point.
  select(0, 5);
  put("SelFontSize", Value::number(10.5));
  EXPECT_DOUBLE_EQ(get("SelFontSize").as_num(), 10.5);
}

TEST_F(RichTextTest, SelectionIsClampedAndSelTextReplacesIt) {
  put("Text", Value::str("abc\r\ndef"));
  struct Case {
    int64_t start, length;
    int64_t want_start, want_length;
    std::string text;
  };
  // The text has 8 positions, with CR at 3 and LF at 4. A negative start becomes 0 and keeps its
  // length, a start past the end becomes 8, and a length is cut at the end: 7 with 99 leaves 1. A
  // negative length is 0.
  const std::vector<Case> cases = {
      {0, 3, 0, 3, "abc"},  {2, 4, 2, 4, "c\r\nd"}, {-5, 2, 0, 2, "ab"}, {7, 99, 7, 1, "f"},
      {99, 1, 8, 0, ""},    {3, 1, 3, 2, "\r\n"},   {4, 1, 3, 2, "\r\n"},  // inside CR LF: the start before it, the end after it
      {1, -4, 1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    select(c.start, c.length);
    EXPECT_EQ(get("SelStart").as_int(), c.want_start);
    EXPECT_EQ(get("SelLength").as_int(), c.want_length);
    EXPECT_EQ(get("SelText").as_str(), c.text);
  }
  // Positions 1 to 5 are "bc", the break and "d". The replacement is 4 positions long, so the
  // caret ends at 1 + 4 = 5 with nothing selected.
  select(1, 5);
  put("SelText", Value::str("X\r\nY"));
  EXPECT_EQ(get("Text").as_str(), "aX\r\nYef");
  EXPECT_EQ(get("SelStart").as_int(), 5);
  EXPECT_EQ(get("SelLength").as_int(), 0);
}

TEST_F(RichTextTest, TabStopsAreNumberedFromOne) {
  put("Text", Value::str("a\tb"));
  put("SelTabCount", Value::integer(3));
  // Setting only the count creates stops at even steps of 720: the first is at 720 and the third
  // at 3 * 720 = 2160.
  EXPECT_EQ(call("SelTabs", {Value::integer(1)}).as_int(), 720);
  EXPECT_EQ(call("SelTabs", {Value::integer(3)}).as_int(), 2160);
  // SelTabs takes its number as a property argument, so the put goes through com_put with an index
  // list instead of the fixture's put with a name and a value.
  std::vector<windows::Variant> index{Value::integer(3)};
  windows::com_put(*control, "SelTabs", index, Value::integer(3000), {"Invoke"});
  EXPECT_EQ(call("SelTabs", {Value::integer(3)}).as_int(), 3000);
  // The valid numbers are 1 to SelTabCount, here 3, so both neighbours of that range raise.
  EXPECT_EQ(os_code_of([&] { call("SelTabs", {Value::integer(4)}); }), windows::hresult::kBadIndex);
  EXPECT_EQ(os_code_of([&] { call("SelTabs", {Value::integer(0)}); }), windows::hresult::kBadIndex);
}

TEST_F(RichTextTest, ControlWideSettingsAndWrongTypes) {
  put("MaxLength", Value::integer(5));
  // Typing stops at the limit and keeps what fitted: five of the seven characters are taken.
  type("abcdefg");
  EXPECT_EQ(get("Text").as_str(), "abcde");
  put("MaxLength", Value::integer(-3));
  // A negative limit is stored as 0 and not refused, unlike the bad values for the selection
  // properties below.
  EXPECT_EQ(get("MaxLength").as_int(), 0);
  put("RightMargin", Value::integer(1440));
  put("BulletIndent", Value::integer(200));
  EXPECT_EQ(get("RightMargin").as_int(), 1440);
  EXPECT_EQ(get("BulletIndent").as_int(), 200);
  EXPECT_EQ(os_code_of([&] { put("SelBold", Value::str("yes")); }), windows::hresult::kTypeMismatch);
  EXPECT_EQ(os_code_of([&] { put("SelFontSize", Value::integer(0)); }), windows::hresult::kInvalidArg);
  // 2 is the highest alignment accepted in the round-trip test, so 3 is the first value beyond it.
  EXPECT_EQ(os_code_of([&] { put("SelAlignment", Value::integer(3)); }), windows::hresult::kInvalidArg);
  // Run-time puts of HideSelection and AutoVerbMenu are taken.
  put("HideSelection", Value::logical(false));
  put("AutoVerbMenu", Value::logical(true));
  EXPECT_FALSE(get("HideSelection").as_log());
  EXPECT_TRUE(get("AutoVerbMenu").as_log());
  click(20, 20, windows::PointerKind::RightUp);
  EXPECT_EQ(control->context_menus_shown(), 1);
  put("AutoVerbMenu", Value::logical(false));
  click(20, 20, windows::PointerKind::RightUp);
  // The counter adds up over the control's life, so an unchanged 1 means that the second right
  // click showed no menu.
  EXPECT_EQ(control->context_menus_shown(), 1);
}

TEST_F(RichTextTest, DesignTimePropertiesAreRefusedAtRunTimeAndKeptInRange) {
  struct Case {
    std::string name;
    Value value, stored;
  };
  // `stored` is what the property reads after a put in design mode: values outside the range move
  // to its nearest end, as 7 to 3 and -1 to 0 for Scrollbars, and the number 1 becomes true for
  // Multiline.
  const std::vector<Case> cases = {
      {"Appearance", Value::integer(0), Value::integer(0)},  {"Appearance", Value::integer(5), Value::integer(1)},
      {"Scrollbars", Value::integer(7), Value::integer(3)},  {"Scrollbars", Value::integer(-1), Value::integer(0)},
      {"Scrollbars", Value::integer(2), Value::integer(2)},  {"Multiline", Value::logical(false), Value::logical(false)},
      {"Multiline", Value::integer(1), Value::logical(true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Value before = get(c.name);
    // The constant does not fit a positive int32_t, so it is cast to compare with the signed code.
    // The refusal depends on the mode, not on the value: values that are in range are refused as
    // well.
    EXPECT_EQ(os_code_of([&] { put(c.name, c.value); }), static_cast<int32_t>(0x800A017Fu));
    EXPECT_TRUE(same(get(c.name), before));
    // Design mode is on just for the put and off again before the read, so the stored value is
    // checked in the state a running program sees. The cases share one control, so each starts
    // from what the one before stored.
    control->set_design_mode(true);
    put(c.name, c.value);
    control->set_design_mode(false);
    EXPECT_TRUE(same(get(c.name), c.stored));
  }
  EXPECT_TRUE(get("MultiLine").as_log());  // set as "Multiline", read as "MultiLine"
}

TEST_F(RichTextTest, FindSearchesTheRangeWithItsOptions) {
  put("Text", Value::str("The cat sat. THE CAT\r\ncatalogue cat"));
  struct Case {
    std::string text;
    Value start, end, options;
    int64_t found;
  };
  const Value nil;
  auto n = [](int64_t v) { return Value::integer(v); };
  // The matches for "cat" start at 4, 17 (in capitals), 22 (in "catalogue") and 32. Case is
  // ignored unless option 4 is given. The range's end is exclusive: the first match covers 4 to 6,
  // so it needs an end of at least 7. An end of -1 searches to the end of the text.
  const std::vector<Case> cases = {
      {"cat", nil, nil, nil, 4},
      {"cat", n(5), nil, nil, 17},
      {"cat", n(5), n(-1), n(4), 22},          // match case: past "CAT"
      {"cat", n(18), n(-1), n(2), 32},         // whole word: not "catalogue"
      {"cat", n(0), n(6), nil, -1},            // the match must end inside the range
      {"cat", n(0), n(7), nil, 4},
      {"cat", n(10), n(5), nil, -1},           // end before start
      {"sat. the", nil, nil, nil, 8},
      {"\r\ncat", nil, nil, nil, 20},          // a paragraph end in the text
      {"dog", nil, nil, nil, -1},
      {"", nil, nil, nil, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " from " + std::to_string(c.start.as_int()));
    // Clears the selection left by the previous hit, so that it cannot pass for the result of this
    // search.
    select(0, 0);
    std::vector<Value> args{Value::str(c.text), c.start, c.end, c.options};
    EXPECT_EQ(call("Find", args).as_int(), c.found);
    // A hit selects the match, whose length counts a break as two positions, as in "\r\ncat" with
    // 5. For a miss just the answer -1 is checked.
    if (c.found >= 0) {
      EXPECT_EQ(get("SelStart").as_int(), c.found);
      EXPECT_EQ(get("SelLength").as_int(), static_cast<int64_t>(c.text.size()));
    }
  }
  select(0, 0);
  EXPECT_EQ(call("Find", {Value::str("cat"), nil, nil, n(8)}).as_int(), 4);  // no highlight
  // The search still answers the position, but with this option the selection stays where it was.
  EXPECT_EQ(get("SelStart").as_int(), 0);
  EXPECT_EQ(get("SelLength").as_int(), 0);
}

TEST_F(RichTextTest, SpanMovesTheSelectionOverACharacterSet) {
  put("Text", Value::str("   abc123  xyz"));
  struct Case {
    int64_t start, length;
    std::string chars;
    Value forward, negate;
    int64_t want_start, want_length;
  };
  const Value nil, yes = Value::logical(true), no = Value::logical(false);
  // Blanks are at 0 to 2, letters at 3 to 5, digits at 6 to 8, blanks at 9 and 10, and "xyz" at 11
  // to 13. A forward span extends the selection's end and a backward one its start, until a
  // character outside the set, or inside it when negated. With nil for both options the span runs
  // forward and is not negated.
  const std::vector<Case> cases = {
      {0, 0, " ", nil, nil, 0, 3},           // forward over blanks
      {3, 0, "abc", yes, no, 3, 3},
      {3, 0, "0123456789", yes, yes, 3, 3},  // negated: up to the first digit
      {9, 0, "0123456789", no, no, 6, 3},    // backward over digits
      {9, 2, " ", yes, no, 9, 2},            // from the selection's end: already at x
      {14, 0, "xyz", no, no, 11, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chars);
    select(c.start, c.length);
    // In the row {9, 2} the scan begins at 9 + 2 = 11, which is "x" and no blank, so the selection
    // stays as it was.
    call("Span", {Value::str(c.chars), c.forward, c.negate});
    EXPECT_EQ(get("SelStart").as_int(), c.want_start);
    EXPECT_EQ(get("SelLength").as_int(), c.want_length);
  }
}

TEST_F(RichTextTest, LineQueriesAgreeOnOneLayout) {
  // Three paragraphs, the middle one long enough to wrap.
  put("Text", Value::str("first\r\n" + std::string(60, 'w') + " tail words here\r\nlast"));
  const int32_t lines = [&] {
    int32_t n = 0;
    while (send(em::line_index, static_cast<uint32_t>(n)) >= 0) ++n;
    return n;
  }();
  ASSERT_GE(lines, 4);
  int32_t previous_y = -1;
  for (int32_t line = 0; line < lines; ++line) {
    SCOPED_TRACE(line);
    const int32_t start = send(em::line_index, static_cast<uint32_t>(line));
    EXPECT_EQ(call("GetLineFromChar", {Value::integer(start)}).as_int(), line);
    EXPECT_EQ(send(em::line_from_char, static_cast<uint32_t>(start)), line);
    // The answer packs x into the low and y into the high 16 bits, both signed. Going through
    // uint32_t keeps the shift free of sign bits, and the cast to int16_t then restores a negative
    // coordinate.
    const uint32_t packed = static_cast<uint32_t>(send(em::pos_from_char, static_cast<uint32_t>(start)));
    const int y = static_cast<int16_t>(packed >> 16);
    EXPECT_GT(y, previous_y);  // each line's start lies below the one before
    previous_y = y;
    if (line + 1 < lines) {
      // The position just before the next line's start still belongs to this line, whether the
      // line ends in a break or was wrapped.
      const int32_t next = send(em::line_index, static_cast<uint32_t>(line + 1));
      EXPECT_EQ(call("GetLineFromChar", {Value::integer(next - 1)}).as_int(), line);
    }
  }
  EXPECT_EQ(send(em::line_index, static_cast<uint32_t>(lines)), -1);
  // Of the negative numbers -1 is special and asks for the caret's line, as checked below; -5 is
  // simply no line.
  EXPECT_EQ(send(em::line_index, static_cast<uint32_t>(-5)), -1);
  // One past the line's start, so the answer has to be looked up from the caret and cannot merely
  // be the caret's own position.
  select(send(em::line_index, 2) + 1, 0);
  EXPECT_EQ(send(em::line_index, static_cast<uint32_t>(-1)), send(em::line_index, 2));  // the caret's line
  // x grows along a line by one cell per character.
  const auto x_of = [&](int pos) { return static_cast<int16_t>(send(em::pos_from_char, static_cast<uint32_t>(pos)) & 0xFFFF); };
  EXPECT_EQ(x_of(2) - x_of(1), x_of(1) - x_of(0));
  EXPECT_GT(x_of(1), x_of(0));
  // Scrolled down, the first line lies above the view: a negative y.
  select(0, 0);
  EXPECT_EQ(send(em::line_scroll, 0, 2), 1);
  EXPECT_EQ(send(em::first_visible_line), 2);
  EXPECT_LT(static_cast<int16_t>(static_cast<uint32_t>(send(em::pos_from_char, 0)) >> 16), 0);
}

TEST_F(RichTextTest, ASingleLineControlKeepsEverythingOnOneLine) {
  // MultiLine can be set in design mode only, so the mode is switched around the put.
  control->set_design_mode(true);
  put("MultiLine", Value::logical(false));
  control->set_design_mode(false);
  // The text is both wide enough to wrap and contains a break, so it would have a second line for
  // either reason. Its length is 80 + 2 + 4 = 86, which makes 85 the last character.
  put("Text", Value::str(std::string(80, 'x') + "\r\nnext"));
  EXPECT_EQ(send(em::line_index, 1), -1);
  EXPECT_EQ(call("GetLineFromChar", {Value::integer(85)}).as_int(), 0);
  select(3, 0);
  type("\r");
  EXPECT_EQ(get("Text").as_str().size(), 86u);  // Enter adds no paragraph
}

TEST_F(RichTextTest, EditMessagesShareTheClipboardAndUndoOneStep) {
  put("Text", Value::str("one two three"));
  select(4, 3);
  send(em::copy);
  EXPECT_EQ(rich_text_clipboard().text, "two");
  // A copy fills the clipboard twice, as plain text and as RTF; the RTF is what lets a paste bring
  // back formats.
  EXPECT_TRUE(richtext::looks_like_rtf(rich_text_clipboard().rtf));
  // 13 is the length of the text, so the paste goes in at the end and leaves the original "two"
  // alone.
  select(13, 0);
  send(em::paste);
  EXPECT_EQ(get("Text").as_str(), "one two threetwo");
  send(em::undo);
  EXPECT_EQ(get("Text").as_str(), "one two three");
  send(em::undo);  // undoing the undo redoes
  EXPECT_EQ(get("Text").as_str(), "one two threetwo");
  select(0, 4);
  send(em::cut);
  EXPECT_EQ(get("Text").as_str(), "two threetwo");
  EXPECT_EQ(rich_text_clipboard().text, "one ");
  select(0, 3);
  send(em::clear);
  // Clear removes the selected "two" like a cut, leaving the blank that followed it in front.
  EXPECT_EQ(get("Text").as_str(), " threetwo");
  // The clipboard keeps formats: a bold piece pastes bold.
  put("Text", Value::str("plain bold"));
  select(6, 4);
  put("SelBold", Value::logical(true));
  send(em::copy);
  // The paste goes before "plain", which is not bold, so the bold read at 0 to 3 must have come
  // with the pasted piece.
  select(0, 0);
  send(em::paste);
  select(0, 4);
  EXPECT_TRUE(get("SelBold").as_log());
}

TEST_F(RichTextTest, LockedBlocksUserEditsAndProtectedTextRefusesThem) {
  put("Text", Value::str("free locked free"));
  select(5, 6);
  put("SelProtected", Value::logical(true));
  struct Case {
    std::string name;
    int64_t start, length;
    std::function<void()> act;
    bool changes;
  };
  // The protected word "locked" covers positions 5 to 10. Position 5 is its front edge, where
  // typing is still allowed, and a backspace at 11 would delete position 10. An edit that touches
  // protected text partly, such as 3 to 7, is refused as a whole, and SelText is refused like the
  // user's edits.
  const std::vector<Case> cases = {
      {"type inside protected", 7, 0, [&] { type("x"); }, false},
      {"type at its edge", 5, 0, [&] { type("x"); }, true},
      {"clear across protected", 3, 5, [&] { send(em::clear); }, false},
      {"cut protected", 5, 6, [&] { send(em::cut); }, false},
      {"SelText over protected", 6, 2, [&] { put("SelText", Value::str("z")); }, false},
      {"backspace into protected", 11, 0, [&] { type("\b"); }, false},
      {"delete free text", 0, 2, [&] { key(0x2E); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting Text replaces everything, protected parts included, so each case can start from the
    // same content whatever the one before did. The protection then has to be put back.
    put("Text", Value::str("free locked free"));
    select(5, 6);
    put("SelProtected", Value::logical(true));
    select(c.start, c.length);
    c.act();
    EXPECT_EQ(get("Text").as_str() != "free locked free", c.changes);
  }
  // Locked: the user's edits stop, the program's do not.
  put("Text", Value::str("text"));
  put("Locked", Value::logical(true));
  select(0, 4);
  send(em::cut);
  send(em::clear);
  type("x");
  send(em::paste);
  EXPECT_EQ(get("Text").as_str(), "text");
  put("SelText", Value::str("new"));
  EXPECT_EQ(get("Text").as_str(), "new");
  send(em::undo);
  // Undo counts as an edit by the user, so under Locked it does not bring back "text".
  EXPECT_EQ(get("Text").as_str(), "new");
  send(em::copy);  // copying is no edit
  // Putting SelText left a caret with nothing selected, so there is no text for the copy to take.
  EXPECT_EQ(rich_text_clipboard().text, "");
}

TEST_F(RichTextTest, ChangeAndSelectionEventsFireOnEveryChange) {
  testing::TempDir dir;
  dir.write("a.rtf", "{\\rtf1 loaded}");
  put("Text", Value::str("abc def"));
  // `changes` is the expected count of event 1 and `selections` that of event 2, both counted over
  // `act` alone.
  struct Case {
    std::string name;
    std::function<void()> act;
    int changes, selections;
  };
  // Cases that first select or type something clear the recorded events before the step they test,
  // since that preparation fires events too. Setting Text leaves the caret at 0, so putting
  // SelStart 0 moves nothing and fires nothing. A change of format such as SelBold is not counted
  // as a change.
  const std::vector<Case> cases = {
      {"typing", [&] { type("x"); }, 1, 1},
      {"SelText", [&] { put("SelText", Value::str("y")); }, 1, 1},
      {"TextRTF", [&] { put("TextRTF", Value::str("{\\rtf1 new}")); }, 1, 1},
      {"LoadFile", [&] { call("LoadFile", {Value::str(dir / "a.rtf")}); }, 1, 1},
      {"paste", [&] { send(em::paste); }, 1, 1},
      {"cut", [&] { select(0, 2); site.events.clear(); send(em::cut); }, 1, 1},
      {"clear", [&] { select(0, 2); site.events.clear(); send(em::clear); }, 1, 1},
      {"undo", [&] { type("q"); site.events.clear(); send(em::undo); }, 1, 1},
      {"SelStart", [&] { put("SelStart", Value::integer(3)); }, 0, 1},
      {"same SelStart", [&] { put("SelStart", Value::integer(0)); }, 0, 0},
      {"arrow", [&] { key(0x27); }, 0, 1},
      {"click", [&] { click(40, 10); }, 0, 1},
      {"SelBold", [&] { select(0, 2); site.events.clear(); put("SelBold", Value::logical(true)); }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put("Text", Value::str("abc def"));
    // Puts plain text with no RTF on the clipboard, so the paste case has something to insert and
    // no case depends on what an earlier cut or copy left there.
    rich_text_clipboard() = {"zz", ""};
    // Must come last before the act: setting Text fires events as well, and they would be added to
    // the counts.
    site.events.clear();
    c.act();
    EXPECT_EQ(site.count(1), c.changes);
    EXPECT_EQ(site.count(2), c.selections);
  }
}

TEST_F(RichTextTest, TextRtfAndFilesKeepTextAndFormats) {
  put("Text", Value::str("Plain and bold\r\nsecond"));
  select(10, 4);
  put("SelBold", Value::logical(true));
  put("SelColor", Value::integer(0x00FF00));
  const std::string rtf = get("TextRTF").as_str();
  // Emptied in between, so the text and formats read afterwards can come only from the RTF.
  put("Text", Value::str(""));
  put("TextRTF", Value::str(rtf));
  EXPECT_EQ(get("Text").as_str(), "Plain and bold\r\nsecond");
  select(10, 4);
  EXPECT_TRUE(get("SelBold").as_log());
  EXPECT_EQ(get("SelColor").as_int(), 0x00FF00);
  select(0, 5);
  EXPECT_FALSE(get("SelBold").as_log());
  // A string that is no RTF is plain text; an RTF that cannot be read raises.
  put("TextRTF", Value::str("{not rtf}"));
  EXPECT_EQ(get("Text").as_str(), "{not rtf}");
  // 300 groups are opened and none is closed. The string starts like RTF, so it is not taken as
  // plain text, and when reading fails the text already in the control stays as it was.
  EXPECT_EQ(os_code_of([&] { put("TextRTF", Value::str("{\\rtf1" + std::string(300, '{'))); }),
            windows::hresult::kInvalidArg);
  EXPECT_EQ(get("Text").as_str(), "{not rtf}");

  testing::TempDir dir;
  put("TextRTF", Value::str(rtf));
  call("SaveFile", {Value::str(dir / "saved.rtf")});
  put("Text", Value::str(""));
  call("LoadFile", {Value::str(dir / "saved.rtf")});
  select(10, 4);
  EXPECT_TRUE(get("SelBold").as_log());
  EXPECT_EQ(get("Text").as_str(), "Plain and bold\r\nsecond");
  // The independent reader gives the plain text of the saved file.
  int status = 0;
  // Needs the unrtf program on the machine, or the status check fails. The path is built first,
  // since / binds tighter than +, and the quotes keep it one word for the shell.
  const std::string out = testing::run_shell("unrtf --text '" + dir / "saved.rtf" + "' 2>/dev/null", &status);
  ASSERT_EQ(status, 0);
  const size_t rule = out.find("-----------------\n");
  ASSERT_NE(rule, std::string::npos) << out;
  // unrtf prints a heading and a line of dashes before the text, so the comparison starts after
  // the newline that ends that line. It writes the paragraph break as a single newline.
  EXPECT_EQ(out.substr(out.find('\n', rule) + 1), "Plain and bold\nsecond");
  // Plain text in and out.
  call("SaveFile", {Value::str(dir / "saved.txt"), Value::integer(1)});
  EXPECT_EQ(dir.read("saved.txt"), "Plain and bold\r\nsecond");
  dir.write("plain.txt", "just {text}\nlines");
  call("LoadFile", {Value::str(dir / "plain.txt")});
  // The file is loaded without a format argument: its braces stay as text because it is no RTF,
  // and its lone newline becomes a CR LF break.
  EXPECT_EQ(get("Text").as_str(), "just {text}\r\nlines");
  // Files that cannot be read or written raise with an OS code.
  EXPECT_EQ(os_code_of([&] { call("LoadFile", {Value::str(dir / "missing.rtf")}); }),
            static_cast<int32_t>(0x80070002u));
  EXPECT_EQ(os_code_of([&] { call("SaveFile", {Value::str(dir / "no/such/dir/x.rtf")}); }),
            static_cast<int32_t>(0x80070003u));
  // None of the failed file calls touched the text, so a load must read its file successfully
  // before it replaces anything.
  EXPECT_EQ(get("Text").as_str(), "just {text}\r\nlines");
  EXPECT_EQ(os_code_of([&] { call("LoadFile", {Value::integer(3)}); }), windows::hresult::kTypeMismatch);
}

TEST_F(RichTextTest, ABreakCountsTwoPositionsOrOneBySwitch) {
  put("Text", Value::str("ab\r\ncd"));
  EXPECT_EQ(get("Text").as_str().size(), 6u);
  select(0, 99);
  EXPECT_EQ(get("SelLength").as_int(), 6);
  // With two positions per break the second line starts at 2 + 2 = 4; with one position it starts
  // at 3.
  EXPECT_EQ(send(em::line_index, 1), 4);
  control->set_break_positions(1);
  select(0, 99);
  // From here on positions no longer match offsets into the Text string: 5 positions stand for 6
  // characters, and "cd" is selected from 3 although it is at offset 4 of the string.
  EXPECT_EQ(get("SelLength").as_int(), 5);  // while Text still has CR LF
  EXPECT_EQ(get("Text").as_str().size(), 6u);
  EXPECT_EQ(send(em::line_index, 1), 3);
  select(3, 2);
  EXPECT_EQ(get("SelText").as_str(), "cd");
}

TEST_F(RichTextTest, TypedKeysAndClicksEdit) {
  type("Hello");
  type("\r");
  type("World");
  EXPECT_EQ(get("Text").as_str(), "Hello\r\nWorld");
  type("\b\b");
  EXPECT_EQ(get("Text").as_str(), "Hello\r\nWor");
  key(0x24);  // Home: the line's start
  // The second line starts behind the five letters and the two-position break, at 7. Up then keeps
  // the column, which is 0, and End stops at 5, in front of the break.
  EXPECT_EQ(get("SelStart").as_int(), 7);
  key(0x26);  // Up
  EXPECT_EQ(get("SelStart").as_int(), 0);
  key(0x23);  // End: before the break
  EXPECT_EQ(get("SelStart").as_int(), 5);
  windows::set_key_down(16, true);
  key(0x25);
  key(0x25);
  // The key state is global and not part of a key call, so it must be released here or the keys
  // that follow would extend the selection too.
  windows::set_key_down(16, false);
  EXPECT_EQ(get("SelStart").as_int(), 3);
  EXPECT_EQ(get("SelLength").as_int(), 2);
  // Shift with two steps left selected "lo" from 5 back to 3, and typing replaces it: "Hel"
  // becomes "Help!".
  type("p!");
  EXPECT_EQ(get("Text").as_str(), "Help!\r\nWor");
  type("\x01");  // Ctrl+A
  // 5 letters, 2 for the break and 3 letters make 10.
  EXPECT_EQ(get("SelLength").as_int(), 10);
  type("\x03");  // Ctrl+C
  EXPECT_EQ(rich_text_clipboard().text, "Help!\r\nWor");
  // A click puts the caret at the character under the pointer; Shift extends.
  select(0, 0);
  const uint32_t at3 = static_cast<uint32_t>(send(em::pos_from_char, 3));
  const int x3 = static_cast<int16_t>(at3 & 0xFFFF), y3 = static_cast<int16_t>(at3 >> 16);
  // The small offset puts the pointer inside the character's cell and not on its corner, where
  // rounding could choose a neighbour.
  click(x3 + 1, y3 + 2);
  EXPECT_EQ(get("SelStart").as_int(), 3);
  const uint32_t at8 = static_cast<uint32_t>(send(em::pos_from_char, 8));
  windows::set_key_down(16, true);
  click(static_cast<int16_t>(at8 & 0xFFFF) + 1, static_cast<int16_t>(at8 >> 16) + 2);
  windows::set_key_down(16, false);
  // The caret's old place, 3, stays as the anchor and the click at 8, in the second line, moves
  // the other end. The length 5 includes both positions of the break.
  EXPECT_EQ(get("SelStart").as_int(), 3);
  EXPECT_EQ(get("SelLength").as_int(), 5);
}

TEST_F(RichTextTest, WithoutAWindowTheControlLaysOutAtItsNaturalSize) {
  // Made directly and not through the fixture, so it has neither a window nor a site, and the
  // layout must take its width from the control itself.
  RichTextControl lone;
  windows::com_put(lone, "Text", {}, Value::str(std::string(100, 'x') + " y"));
  std::vector<windows::Variant> args{Value::integer(101)};
  const int64_t line = windows::com_call(lone, "GetLineFromChar", args)->value.as_int();
  // The 100 letters are wider than the control, so "y" at position 101 comes after at least one
  // wrap. The bounds are loose so the test does not depend on an exact width.
  EXPECT_GT(line, 0);
  EXPECT_LT(line, 10);
  args = {Value::str("y")};
  EXPECT_EQ(windows::com_call(lone, "Find", args)->value.as_int(), 101);
}

}  // namespace
}  // namespace cvn::controls
