// The control's rich-text reader and writer: a fixture file read to the runs
// it holds, round trips of text and formats, bad input, and the independent
// reader's view of what we write.
#include "platform/controls/richtext/rtf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace cvn::controls::richtext {
namespace {

// Narrows the UTF-16 text to Windows-1252 bytes, so the expected strings below can spell an e
// acute as \xe9 and the euro sign as \x80.
std::string ansi(const Document& d) { return to_ansi(d.text()); }

// Each doubled backslash is one RTF backslash. The raw \n between the lines is no text in RTF, and
// the expected text holds none. Font 1 is the default through \deff1, and colour 0 is the empty
// entry before the first semicolon, so \cf1 is the red one.
const char* const kFixture =
    "{\\rtf1\\ansi\\ansicpg1252\\deff1\n"
    "{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}{\\f2\\fnil Courier New;}}\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n"
    "{\\*\\generator some writer;}{\\info{\\title A title}}\n"
    "\\pard\\qc\\fs28 Caf\\'e9 {\\b bold} {\\i\\cf1 red italic}\\par\n"
    "\\pard\\li720\\fi-360\\ri360\\tx1440\\tx2880 {\\f2 mono}\\tab\\u8364?\\ul under\\ulnone\\line next\\par\n"
    "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'b7}}\\pard{\\*\\pn\\pnlvlblt}"
    "\\fs20{\\strike gone}{\\up6 up}{\\dn4 dn}{\\protect locked}\\{x\\}\\\\\\par\n"
    "}";

TEST(RichTextRtf, FixtureLoadsToTheExpectedRunsAndParagraphs) {
  const RtfRead r = read_rtf(kFixture);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_FALSE(r.truncated);
  const Document& d = r.document;
  EXPECT_EQ(ansi(d), "Caf\xe9 bold red italic\rmono\t\x80under\vnext\rgoneupdnlocked{x}\\\r");
  // Three \par make four paragraphs, since the text after the last \r counts as one even when it
  // is empty.
  ASSERT_EQ(d.paragraph_count(), 4u);
  EXPECT_EQ(d.paragraph(0).alignment, 2);
  EXPECT_EQ(d.paragraph(1).indent, 360);   // \li720 \fi-360: the first line at 360
  EXPECT_EQ(d.paragraph(1).hanging, 360);  // the rest at 720
  EXPECT_EQ(d.paragraph(1).right_indent, 360);
  EXPECT_EQ(d.paragraph(1).tabs, (std::vector<int>{1440, 2880}));
  // The \pard between the two \pn groups resets the paragraph, and the \pn group after it applies
  // to the paragraph then open. Paragraph 1 was closed by its \par before either group.
  EXPECT_TRUE(d.paragraph(2).bullet);
  EXPECT_FALSE(d.paragraph(1).bullet);

  struct Expect {
    std::string text;
    std::string font;
    int half_points;
    bool bold, italic, underline, strike, protect;
    uint32_t color;
    int offset;
  };
  // Closing a group restores the format from before it, which is why the single space after "bold"
  // is a run again. \pard leaves character formats alone, so size 28 lasts into the second
  // paragraph until \fs20. A paragraph end is a run of its own even when its format equals that of
  // the text before it, as after "\vnext".
  const std::vector<Expect> runs = {
      {"Caf\xe9 ", "Arial", 28, false, false, false, false, false, 0, 0},
      {"bold", "Arial", 28, true, false, false, false, false, 0, 0},
      {" ", "Arial", 28, false, false, false, false, false, 0, 0},
      {"red italic", "Arial", 28, false, true, false, false, false, 0x0000FF, 0},
      {"\r", "Arial", 28, false, false, false, false, false, 0, 0},
      {"mono", "Courier New", 28, false, false, false, false, false, 0, 0},
      {"\t\x80", "Arial", 28, false, false, false, false, false, 0, 0},
      {"under", "Arial", 28, false, false, true, false, false, 0, 0},
      {"\vnext", "Arial", 28, false, false, false, false, false, 0, 0},
      {"\r", "Arial", 28, false, false, false, false, false, 0, 0},
      {"gone", "Arial", 20, false, false, false, true, false, 0, 0},
      {"up", "Arial", 20, false, false, false, false, false, 0, 60},
      {"dn", "Arial", 20, false, false, false, false, false, 0, -40},
      {"locked", "Arial", 20, false, false, false, false, true, 0, 0},
      {"{x}\\", "Arial", 20, false, false, false, false, false, 0, 0},
      {"\r", "Arial", 20, false, false, false, false, false, 0, 0},
  };
  const std::vector<richtext::Run> got = d.runs(0, d.size());
  // Has to be fatal, because the loop indexes both lists by the same i.
  ASSERT_EQ(got.size(), runs.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(runs[i].text);
    const CharFormat& f = *got[i].format;
    EXPECT_EQ(to_ansi(d.text(got[i].from, got[i].to)), runs[i].text);
    EXPECT_EQ(f.font, runs[i].font);
    EXPECT_EQ(f.half_points, runs[i].half_points);
    EXPECT_EQ(f.bold, runs[i].bold);
    EXPECT_EQ(f.italic, runs[i].italic);
    EXPECT_EQ(f.underline, runs[i].underline);
    EXPECT_EQ(f.strike, runs[i].strike);
    EXPECT_EQ(f.protect, runs[i].protect);
    EXPECT_EQ(f.color, runs[i].color);
    EXPECT_EQ(f.offset, runs[i].offset);
  }
}

// The ASSERTs leave only this helper, not the calling test, but they do keep the loops from
// indexing past the end of b.
void expect_same(const Document& a, const Document& b) {
  ASSERT_EQ(a.text(), b.text());
  for (size_t i = 0; i < a.size(); ++i) {
    // The format of a paragraph mark itself may differ after a round trip; only the formats of the
    // other characters are compared.
    if (a.text()[i] != kParagraphEnd) {
      EXPECT_EQ(a.format_at(i), b.format_at(i)) << "at " << i;
    }
  }
  ASSERT_EQ(a.paragraph_count(), b.paragraph_count());
  for (size_t p = 0; p < a.paragraph_count(); ++p) EXPECT_EQ(a.paragraph(p), b.paragraph(p)) << "paragraph " << p;
}

TEST(RichTextRtf, WritingAndReadingBackKeepsTextAndFormats) {
  // The fourth document is never filled, so the loop below also takes an empty one through the
  // round trip.
  std::vector<Document> docs(4);
  // Formats of every kind, and characters that need escaping.
  CharFormat f;
  docs[0].insert(0, u"plain {braces} back\\slash \u00e9t\u00e9 \u20ac \u4e2d", f);
  f.bold = f.italic = f.underline = f.strike = f.protect = true;
  f.font = "Courier New";
  // An odd count of half points, 15.5 points, which would be lost if sizes were rounded to whole
  // points.
  f.half_points = 31;
  f.color = 0x00336699;
  // Seven half points down, so \dn can express it exactly.
  f.offset = -70;
  docs[0].insert(docs[0].size(), u" all on\ttab\vbreak", f);
  // Paragraph formats, empty paragraphs, a trailing empty one.
  docs[1].insert(0, u"one\rtwo\r\rfour\r", CharFormat{});
  // The text makes five paragraphs: "one", "two", an empty one, "four" and the empty one after the
  // last \r.
  docs[1].paragraph(0).alignment = 1;
  // The three distances differ from each other, so a mix-up between them would show.
  docs[1].paragraph(1) = ParaFormat{2, 200, 300, 400, true, {720, 1440}};
  docs[1].paragraph(2).indent = 100;
  // This paragraph has neither text nor an end mark, so its format must survive with no character
  // to carry it.
  docs[1].paragraph(4).alignment = 2;
  // A font name that needs escaping; up offsets.
  f = CharFormat{};
  // A semicolon ends a font table entry and braces delimit groups, so written raw this name would
  // break the table.
  f.font = "Odd;Name{x}";
  f.offset = 120;
  docs[2].insert(0, u"x", f);
  // Empty.
  for (const Document& d : docs) {
    const std::string rtf = write_rtf(d);
    SCOPED_TRACE(rtf);
    const RtfRead back = read_rtf(rtf);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_FALSE(back.truncated);
    expect_same(d, back.document);
    // Writing what was read gives the same bytes, so repeated saving does not make the file drift.
    EXPECT_EQ(write_rtf(back.document), rtf);
  }
}

TEST(RichTextRtf, APieceIsWrittenWithTheFormatsOfItsParagraphs) {
  Document d;
  d.insert(0, u"first\rsecond", CharFormat{});
  d.paragraph(1).alignment = 2;
  // The end is exclusive: 3 to 9 of "first\rsecond" takes "st", the \r and "sec". The second
  // paragraph is cut before its end and still has to bring its alignment along.
  const RtfRead piece = read_rtf(write_rtf(d, 3, 9));
  ASSERT_TRUE(piece.ok());
  EXPECT_EQ(ansi(piece.document), "st\rsec");
  ASSERT_EQ(piece.document.paragraph_count(), 2u);
  EXPECT_EQ(piece.document.paragraph(0).alignment, 0);
  EXPECT_EQ(piece.document.paragraph(1).alignment, 2);
}

TEST(RichTextRtf, BadInputEndsInAFailureOrTheDocumentReadSoFar) {
  struct Case {
    std::string name, bytes;
    bool ok, truncated;
    std::string text;  // when ok
  };
  // The groups are never closed either, yet passing the depth bound must be a failure and not a
  // truncated success.
  const std::string deep = "{\\rtf1 " + std::string(kMaxRtfDepth + 5, '{') + "x";
  const std::string nested_ok = "{\\rtf1 " + std::string(50, '{') + "x" + std::string(50, '}') + "}";
  const std::vector<Case> cases = {
      {"not rtf", "plain words", false, false, ""},
      {"empty", "", false, false, ""},
      {"deep nesting", deep, false, false, ""},
      {"nesting within the bound", nested_ok, true, false, "x"},
      {"huge numbers", "{\\rtf1\\fs99999999999999999999 a\\li-99999999999999 b\\cf4294967297 c\\u99999999999?d}", true,
       false, "abc?d"},
      {"unknown destinations", "{\\rtf1{\\*\\unknown {nested} text}{\\info{\\author me}}kept}", true, false, "kept"},
      {"unknown words", "{\\rtf1\\zzz\\yyy12 a\\xx-3 b}", true, false, "ab"},
      {"truncated in text", "{\\rtf1{\\b bold", true, true, "bold"},
      {"truncated after backslash", "{\\rtf1 ab\\", true, true, "ab"},
      {"truncated in hex", "{\\rtf1 ab\\'4", true, true, "ab"},
      {"bin past the end", "{\\rtf1 ab\\bin999999 xy}", true, true, "ab"},
      {"bin within", "{\\rtf1 a{\\*\\blob\\bin3 }}}}b}", true, false, "ab"},
      {"negative bin", "{\\rtf1 a\\bin-5 b}", true, false, "ab"},
      {"invalid hex", "{\\rtf1 a\\'zzb\\'4gc}", true, false, "azzb4gc"},
      {"text after the end", "{\\rtf1 a}trailing{\\b junk}", true, false, "a"},
      {"unicode skip counts", "{\\rtf1\\uc2 \\u233\\'3f\\'3fa\\uc0\\u233 b}", true, false, "\xe9""a\xe9""b"},
      {"control characters", "{\\rtf1\\uc0 a\\u0 \\u10 \\u13 b}", true, false, "a\rb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RtfRead r = read_rtf(c.bytes);
    EXPECT_EQ(r.ok(), c.ok) << r.error;
    // A failed read is judged by its error alone; the truncated flag and the text count only for a
    // read that succeeded.
    if (!c.ok) {
      EXPECT_FALSE(r.error.empty());
      continue;
    }
    EXPECT_EQ(r.truncated, c.truncated);
    EXPECT_EQ(ansi(r.document), c.text);
  }
  // The numbers saturate instead of wrapping.
  const RtfRead huge = read_rtf("{\\rtf1\\fs99999999999999999999 a\\li-99999999999999 b\\par}");
  // 3276 half points are 1638 points, and the indent below stops at 22 inches of 1440 twips.
  EXPECT_EQ(huge.document.format_at(0).half_points, 3276);
  EXPECT_EQ(huge.document.paragraph(0).indent, -31680);
}

TEST(RichTextRtf, InputLargerThanTheBoundIsRefusedUnread) {
  std::string big = "{\\rtf1 ";
  // One byte over the bound. The missing closing brace would only mark the read as truncated, so
  // the failure has to come from the size.
  big.resize(kMaxRtfBytes + 1, 'a');
  const RtfRead r = read_rtf(big);
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.error.find("MB"), std::string::npos);
}

// The independent reader, run as a program: its text is ours.
std::string unrtf(const std::string& path, const std::string& mode) {
  int status = 0;
  // Messages on stderr are dropped and the exit status decides. Where the program is not installed
  // the shell reports a failure too, and the marker text returned then makes the comparisons fail
  // readably.
  std::string out = testing::run_shell("unrtf --nopict " + mode + " '" + path + "' 2>/dev/null", &status);
  if (status != 0) return "(unrtf failed)";
  return out;
}

// unrtf --text writes a banner of "###" lines and a rule of dashes before the text.
std::string without_banner(const std::string& out) {
  // The match may start inside a longer rule of dashes; the text begins after the newline that
  // ends it. Output without a rule is returned whole, so the failure marker stays visible.
  const size_t rule = out.find("-----------------\n");
  return rule == std::string::npos ? out : out.substr(out.find('\n', rule) + 1);
}

TEST(RichTextRtf, TheIndependentReaderReadsOurTextAndEmphasis) {
  Document d;
  CharFormat plain, bold;
  bold.bold = true;
  CharFormat italic;
  italic.italic = true;
  // Red in 0x00BBGGRR order, which must come out as #ff0000 in the HTML.
  italic.color = 0x0000FF;
  d.insert(0, u"Hello ", plain);
  d.insert(d.size(), u"bold", bold);
  d.insert(d.size(), u" and ", plain);
  d.insert(d.size(), u"italic", italic);
  d.insert(d.size(), u" {braces} \\ done\rSecond line", plain);
  // Only the second paragraph is centred, and it is what the <center> tag checked at the end
  // stands for.
  d.paragraph(1).alignment = 2;
  testing::TempDir dir;
  const std::string path = dir / "saved.rtf";
  dir.write("saved.rtf", write_rtf(d));
  EXPECT_EQ(without_banner(unrtf(path, "--text")), "Hello bold and italic {braces} \\ done\nSecond line");
  const std::string html = unrtf(path, "--html");
  EXPECT_NE(html.find("<b>bold</b>"), std::string::npos) << html;
  EXPECT_NE(html.find("<i><font color=\"#ff0000\">italic</font></i>"), std::string::npos) << html;
  EXPECT_NE(html.find("<center>"), std::string::npos) << html;
}

}  // namespace
}  // namespace cvn::controls::richtext
