// The terminal key decoder: byte strings to key codes, sequences split between
// reads, a lone Esc told by the clock, Alt, UTF-8 and mouse reports.
#include "platform/screen/key_decoder.h"

#include <gtest/gtest.h>

#include "platform/screen/keyboard.h"

namespace cvn::screen {
namespace {

using key::Mod;

// Everything the bytes decode to once the Esc timeout has passed.
std::vector<int> keys_of(std::string_view bytes, KeyDecoder& d) {
  d.feed(bytes, 0);
  std::vector<int> out;
  while (auto in = d.next(KeyDecoder::kEscTimeout)) out.push_back(in->is_mouse ? -1000 : in->key.code);
  return out;
}

std::vector<int> keys_of(std::string_view bytes) {
  KeyDecoder d;
  return keys_of(bytes, d);
}

TEST(KeyDecoder, BytesAndSequencesBecomeTheRuntimesKeyCodes) {
  struct Case {
    const char* bytes;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"aZ 9~", {'a', 'Z', ' ', '9', '~'}},
      {"\r", {key::enter}},
      {"\n", {key::ctrl_enter}},
      {"\t", {key::tab}},
      {"\x7f", {key::bs}},
      {"\b", {key::bs}},
      {"\x01\x1a", {1, 26}},  // Ctrl-A, Ctrl-Z
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {key::up, key::down, key::right, key::left}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {key::up, key::down, key::right, key::left}},  // application mode
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {key::home, key::end, key::home, key::end}},
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {key::home, key::end, key::home, key::end}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {key::ins, key::del, key::pg_up, key::pg_dn}},
      {"\x1b[Z", {key::sh_tab}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {28, -1, -2, -3}},
      {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {-4, -5, -6, -7, -8, -9}},
      {"\x1b[23~\x1b[24~", {-40, -41}},
      {"\x1b[[A\x1b[[E", {28, -4}},  // the Linux console's F1, F5
      {"\x1b[1;2P\x1b[1;5P\x1b[1;3P", {-10, -20, -30}},
      {"\x1b[15;2~\x1b[24;5~\x1b[24;3~", {-14, -45, -47}},
      {"\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F", {key::ctrl_left, key::ctrl_right, key::ctrl_home, key::ctrl_end}},
      {"\x1b[5;5~\x1b[6;5~\x1b[1;5A\x1b[1;5B", {key::ctrl_pg_up, key::ctrl_pg_dn, key::ctrl_up, key::ctrl_down}},
      {"\x1b[1;3A\x1b[3;3~", {key::alt_up, key::alt_del}},
      {"\x1b[1;2A", {key::up}},  // Shift with an arrow has no code of its own
      {"\x1b" "a\x1bX\x1b" "5", {286, 301, 380}},  // Alt-a, Alt-X, Alt-5
      {"\x1b[99x\x1b[?1;2cq", {'q'}},  // sequences that are no key are dropped
      {"\x1b\x1b[A", {key::esc, key::up}},
      {"\xc3\xa9\xe2\x94\x80", {0x82, 0xC4}},  // e acute, a box line: their code page 850 bytes
      {"\xe2\x82\xac", {}},                     // the euro sign has no byte in code page 850
  };
  for (const Case& c : cases) EXPECT_EQ(keys_of(c.bytes), c.keys) << testing::PrintToString(std::string(c.bytes));
}

TEST(KeyDecoder, CookedInputTakesLineFeedsForEnter) {
  struct Case {
    std::string bytes;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"ab\n", {'a', 'b', key::enter}},
      {"x\r\ny\r", {'x', key::enter, 'y', key::enter}},  // CR LF is one Enter
      {"\n\n", {key::enter, key::enter}},
      {"\x1b[A\n", {key::up, key::enter}},
  };
  for (const Case& c : cases) {
    KeyDecoder d(true, true);
    EXPECT_EQ(keys_of(c.bytes, d), c.keys) << testing::PrintToString(c.bytes);
  }
  // CR LF split between two reads is still one Enter.
  KeyDecoder d(true, true);
  EXPECT_EQ(keys_of("a\r", d), (std::vector<int>{'a', key::enter}));
  EXPECT_EQ(keys_of("\nb", d), (std::vector<int>{'b'}));
}

TEST(KeyDecoder, CtrlLettersKeepTheirOwnEventForm) {
  KeyDecoder d;
  d.feed("\x17\x1b[1;5F\x01\x1b[H", 0);
  const int64_t want[] = {23, event_key::ctrl_end, 1, event_key::home};
  for (int64_t w : want) {
    auto in = d.next(0);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->key.event, w);
  }
}

TEST(KeyDecoder, EveryRowOfTheTableDecodesInEachForm) {
  for (const KeyRow& r : key_table()) {
    SCOPED_TRACE(r.name);
    const std::string csi = r.csi;
    const bool letter = csi.size() == 1;
    const std::string stem = letter ? "1" : csi.substr(0, csi.size() - 1);
    const char final = csi.back();
    EXPECT_EQ(keys_of("\x1b[" + (letter ? std::string() : stem) + final), std::vector<int>{r.plain});
    EXPECT_EQ(keys_of("\x1b[" + stem + ";2" + final), std::vector<int>{r.shift});
    EXPECT_EQ(keys_of("\x1b[" + stem + ";5" + final), std::vector<int>{r.ctrl});
    EXPECT_EQ(keys_of("\x1b[" + stem + ";3" + final), std::vector<int>{r.alt});
    EXPECT_EQ(keys_of("\x1b[" + stem + ";7" + final), std::vector<int>{r.ctrl});  // Ctrl+Alt: Ctrl wins
  }
  // The codes the table gives are those of the runtime's own table of keys.
  EXPECT_EQ(key::fn(12, Mod::ctrl), -45);
  EXPECT_EQ(key::alt('m'), 306);
}

TEST(KeyDecoder, SequencesSplitBetweenReadsStayOneKey) {
  KeyDecoder d;
  d.feed("x\x1b[", 0);
  ASSERT_EQ(d.next(10)->key.code, 'x');
  EXPECT_FALSE(d.next(20));  // the rest may still come
  ASSERT_TRUE(d.deadline());
  EXPECT_EQ(*d.deadline(), KeyDecoder::kEscTimeout);
  d.feed("1;5", 30);
  EXPECT_FALSE(d.next(120));  // the time counts from the last byte
  d.feed("D", 140);
  ASSERT_EQ(d.next(140)->key.code, key::ctrl_left);
  EXPECT_FALSE(d.pending());
  EXPECT_FALSE(d.deadline());
  // A UTF-8 character cut between reads.
  d.feed("\xc3", 200);
  EXPECT_FALSE(d.next(210));
  d.feed("\xbc", 220);
  EXPECT_EQ(d.next(220)->key.code, 0x81);  // u umlaut
}

TEST(KeyDecoder, ALoneEscIsToldByTheClock) {
  KeyDecoder d;
  d.feed("\x1b", 1000);
  EXPECT_FALSE(d.next(1000 + KeyDecoder::kEscTimeout - 1));
  ASSERT_EQ(d.next(1000 + KeyDecoder::kEscTimeout)->key.code, key::esc);
  // A sequence started and abandoned: Esc, then the bytes as they are.
  d.feed("\x1b[", 2000);
  EXPECT_FALSE(d.next(2050));
  EXPECT_EQ(d.next(2100)->key.code, key::esc);
  EXPECT_EQ(d.next(2100)->key.code, '[');
  // Esc then O after a pause is Alt-O, not the start of a function key.
  d.feed("\x1bO", 3000);
  EXPECT_FALSE(d.next(3001));
  EXPECT_EQ(d.next(3100)->key.code, key::alt('O'));
  // Keys typed ahead come out in order.
  d.feed("\x1b[Ba\x1b", 4000);
  EXPECT_EQ(d.next(4000)->key.code, key::down);
  EXPECT_EQ(d.next(4000)->key.code, 'a');
  EXPECT_FALSE(d.next(4000));
  d.feed("[A", 4010);
  EXPECT_EQ(d.next(4010)->key.code, key::up);
}

TEST(KeyDecoder, TerminfoSequencesOverrideAndExtendTheTable) {
  KeyDecoder d;
  d.add_sequence("\x1b[11~", key::fn(1));
  d.add_sequence("\x1b[A", key::ctrl_up);
  d.add_sequence("\x7f", key::del);  // single bytes decode by themselves
  d.add_sequence("\x1b\x1b[A", key::alt_up);  // no control sequence, but a key of this terminal
  EXPECT_EQ(keys_of("\x1b[11~\x1b[A\x7f\x1b\x1b[A", d), (std::vector<int>{28, key::ctrl_up, key::bs, key::alt_up}));
  d.feed("\x1b\x1b", 0);
  EXPECT_FALSE(d.next(10));  // it may still come
  d.feed("[A", 20);
  EXPECT_EQ(d.next(20)->key.code, key::alt_up);
}

TEST(KeyDecoder, MouseReportsAndDoubleClicks) {
  using A = MouseReport::Action;
  struct Case {
    const char* bytes;
    A action;
    int button, row, col;
  };
  const Case cases[] = {
      {"\x1b[<0;5;3M", A::press, 1, 2, 4},
      {"\x1b[<0;5;3m", A::release, 1, 2, 4},
      {"\x1b[<2;80;25M", A::press, 3, 24, 79},
      {"\x1b[<1;1;1M", A::press, 2, 0, 0},
      {"\x1b[<64;10;10M", A::wheel_up, 0, 9, 9},
      {"\x1b[<65;10;10M", A::wheel_down, 0, 9, 9},
      {"\x1b[M !!", A::press, 1, 0, 0},  // the older form: each byte 32 more
      {"\x1b[M#%'", A::release, 0, 6, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    KeyDecoder d;
    d.feed(c.bytes, 0);
    auto in = d.next(0);
    ASSERT_TRUE(in);
    ASSERT_TRUE(in->is_mouse);
    EXPECT_EQ(in->mouse.action, c.action);
    EXPECT_EQ(in->mouse.button, c.button);
    EXPECT_EQ(in->mouse.row, c.row);
    EXPECT_EQ(in->mouse.col, c.col);
    EXPECT_FALSE(d.next(1000));
  }
  // Motion reports are dropped.
  EXPECT_EQ(keys_of("\x1b[<32;5;5Mz"), std::vector<int>{'z'});

  KeyDecoder d;
  auto press = [&](const char* bytes, int64_t at) {
    d.feed(bytes, at);
    auto in = d.next(at);
    return in && in->is_mouse && in->mouse.double_click;
  };
  EXPECT_FALSE(press("\x1b[<0;5;5M", 0));
  EXPECT_TRUE(press("\x1b[<0;5;5M", 300));   // soon, same cell: a double click
  EXPECT_FALSE(press("\x1b[<0;5;5M", 400));  // a third press starts again
  EXPECT_FALSE(press("\x1b[<0;6;5M", 500));  // another cell
  EXPECT_FALSE(press("\x1b[<0;6;5M", 1000)); // too late
  EXPECT_FALSE(press("\x1b[<2;6;5M", 1100)); // another button
}

}  // namespace
}  // namespace cvn::screen
