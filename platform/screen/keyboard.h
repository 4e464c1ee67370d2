// Scripted keyboard input: the key codes the runner's --keys option gives, kept
// here for the keyboard queue to take, and the key-name notation they are written in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace cvn::screen {

// Key codes of the named keys (text-mode codes).
namespace key {
inline constexpr int home = 1;
inline constexpr int pg_dn = 3;
inline constexpr int right = 4;
inline constexpr int up = 5;
inline constexpr int end = 6;
inline constexpr int del = 7;
inline constexpr int bs = 8;
inline constexpr int tab = 9;
inline constexpr int enter = 13;
inline constexpr int pg_up = 18;
inline constexpr int left = 19;
inline constexpr int ins = 22;
inline constexpr int down = 24;
inline constexpr int esc = 27;
inline constexpr int sh_tab = 271;
}  // namespace key

// Parses key notation: plain characters stand for their byte code; braces name a
// key: {Up} {Down} {Left} {Right} {Home} {End} {PgUp} {PgDn} {Enter} {Esc} {Tab}
// {ShTab} {Ins} {Del} {Bs}, {Ctrl-A} .. {Ctrl-Z} (1 .. 26), a code in decimal
// such as {28} or {-1}, and {{} for a brace itself. Names ignore case.
// On bad notation answers nullopt and says why in `error`.
std::optional<std::vector<int>> parse_key_notation(std::string_view text, std::string& error);

// The scripted keys, consumed in order by the keyboard queue.
void set_scripted_keys(std::vector<int> keys);
std::optional<int> next_scripted_key();  // nullopt when none is left
size_t scripted_keys_left();
bool keys_scripted();  // whether --keys (or a test) supplied input at all

// The error a routine raises when it would wait for input that cannot come: no
// scripted key is left and standard input is not a terminal. genCode 110
// (gen::no_input); the runner ends with exit status 3 when it is not handled.
// Answers the error block's result.
Value raise_no_input(std::string_view routine);

}  // namespace cvn::screen
