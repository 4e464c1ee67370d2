// The runtime's one table of texts: every error identity (general code,
// subsystem, description with placeholders) and the numbered messages.
// How to add a text: docs/conventions.md.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace cvn {

// The general error codes (Error:genCode) and the text each says by default.
// X(name, code, text). The names are also error identities (err::name).
#define CVN_GENERAL_ERRORS(X)                                                                                       \
  X(arg_value, 1, "Parameter has an invalid value")                                                                 \
  X(arg_type, 2, "Parameter has a wrong data type")                                                                 \
  X(arg_count, 3, "Incorrect number of parameters")                                                                 \
  X(bound, 4, "Array index out of bounds")                                                                          \
  X(str_overflow, 5, "String too long")                                                                             \
  X(num_overflow, 6, "Numeric overflow")                                                                            \
  X(zero_div, 11, "Division by zero")                                                                               \
  X(num_error, 12, "Numeric error")                                                                                 \
  X(syntax, 13, "Syntax error in macro expression")                                                                 \
  X(complexity, 14, "Expression too complex")                                                                       \
  X(memory, 15, "Not enough memory")                                                                                \
  X(no_function, 16, "Undefined function")                                                                          \
  X(no_method, 17, "Message not understood")                                                                        \
  X(no_var, 18, "Undefined variable")                                                                               \
  X(no_alias, 19, "Alias does not exist")                                                                           \
  X(no_member, 20, "Object has no such member")                                                                     \
  X(member_access, 28, "Member variable cannot be accessed")                                                        \
  X(not_exported, 29, "Scope violation: not exported")                                                              \
  X(idsc, 41, "Invalid data structure component")                                                                   \
  X(create, 70, "File cannot be created")                                                                           \
  X(open, 71, "File cannot be opened")                                                                              \
  X(close, 72, "File cannot be closed")                                                                             \
  X(read, 73, "Read error")                                                                                         \
  X(write, 74, "Write error")                                                                                       \
  X(print, 75, "Print error")                                                                                       \
  X(corruption, 76, "File is corrupt")                                                                              \
  X(unsupported, 77, "Operation not supported")                                                                     \
  X(lock, 78, "Lock failed")                                                                                        \
  X(data_type, 79, "Data type of field does not match")                                                             \
  X(data_width, 80, "Data width of field too small")                                                                \
  X(no_table, 81, "No table in use")                                                                                \
  X(no_order, 82, "No controlling order")                                                                           \
  X(readonly, 83, "Table is read-only")                                                                             \
  X(limit, 84, "Limit exceeded")                                                                                    \
  X(duplicate_key, 96, "Duplicate key")                                                                             \
  X(object_state, 104, "Object is in a wrong state")                                                                \
  X(no_input, 110, "No input can come")

// Every other error text. X(name, general code, subsystem, text); a text may
// hold the placeholders {1}..{n}, filled at the raise in that order of number.
// Grouped by the layer that raises them.
#define CVN_ERRORS(X)                                                                                               \
  /* runtime: calls, macros, threads */                                                                             \
  X(recursion_too_deep, complexity, "BASE", "recursion too deep")                                                   \
  X(not_exported_member, not_exported, "BASE", "Scope violation: not exported: {1}:{2}")                            \
  X(macro_recursion_too_deep, complexity, "BASE", "macro recursion too deep")                                       \
  X(macro_nested_too_deeply, complexity, "BASE", "Expression too complex: evaluation nested too deeply")            \
  X(macro_bad_syntax, syntax, "BASE", "Syntax error in macro expression: {1} in '{2}'")                             \
  X(macro_too_complex, complexity, "BASE", "Expression too complex: {1} in '{2}'")                                  \
  X(macro_no_memory, memory, "BASE", "Not enough memory: {1} in '{2}'")                                             \
  X(macro_not_a_variable, syntax, "BASE", "Syntax error in macro expression: '{1}' is not a variable")              \
  X(thread_internal_failure, unsupported, "BASE", "Internal failure in a thread")                                   \
  X(thread_program_ending, unsupported, "BASE", "The program is ending")                                            \
  X(thread_cannot_start, unsupported, "BASE", "A thread cannot be created")                                         \
  /* runtime: files */                                                                                              \
  X(file_name_zero_byte, arg_value, "BASE", "invalid file name: it holds a zero byte")                              \
  /* runtime: waits for input */                                                                                    \
  X(no_input_waits, no_input, "BASE",                                                                               \
    "No input can come: {1} waits, but nothing scripted is left and no terminal or display can answer")             \
  /* gui */                                                                                                         \
  X(box_answer_no_button, arg_value, "BASE", "the scripted answer {1} is no button of the box ({2})")               \
  X(part_not_initialised, object_state, "BASE", "the part has not been initialised")                                \
  X(part_not_created, object_state, "BASE", "the part has no window: it is not created")                            \
  X(part_created, object_state, "BASE", "the part is created already")                                              \
  X(part_window_failed, memory, "BASE", "the window of the part cannot be created (error {1})")                      \
  /* automation */                                                                                                  \
  X(com_call_failed, unsupported, "MVCOM", "automation call failed: {1}")                                           \
  X(com_not_a_control, arg_value, "MVCOM", "{1} is no control that a part can host")                                \
  /* library: data commands */                                                                                      \
  X(engine_pair_expected, arg_value, "BASE", "an engine information pair {nInfo, xValue} is expected")              \
  X(not_a_field, arg_value, "BASE", "not a field of the current work area")                                         \
  X(not_a_field_named, arg_value, "BASE", "not a field of the current work area: {1}")                              \
  X(append_from_own_file, open, "BASE", "a table cannot be appended from its own file")                             \
  X(join_name_not_character, arg_type, "BASE", "a field name must be a character value")                            \
  X(join_no_field, arg_value, "BASE", "the join takes no field")                                                    \
  X(not_structure_table, arg_value, "BASE", "not a structure-extended table: no field {1}")                         \
  X(structure_table_empty, arg_value, "BASE", "the structure-extended table holds no live record")                  \
  X(field_not_summable, data_type, "BASE", "field {1} is not numeric and cannot be summed")                         \
  /* tables: engines */                                                                                             \
  X(engine_not_loaded, unsupported, "DBE", "database engine not loaded: {1}")                                       \
  X(no_engine_loaded, unsupported, "DBE", "no database engine is loaded")                                           \
  /* tables: functions and work areas */                                                                            \
  X(file_not_found, open, "BASE", "file not found")                                                                 \
  X(no_free_area, limit, "BASE", "no free work area")                                                               \
  X(invalid_alias, arg_value, "BASE", "invalid alias: {1}")                                                         \
  X(alias_in_use, arg_value, "BASE", "alias already in use: {1}")                                                   \
  X(alias_not_in_use, no_alias, "BASE", "alias not in use: {1}")                                                    \
  X(no_such_area, arg_value, "BASE", "no such work area")                                                           \
  X(no_such_order, no_order, "BASE", "no such order")                                                               \
  X(structure_empty, arg_value, "BASE", "the structure is empty")                                                   \
  X(too_many_fields, limit, "BASE", "too many fields")                                                              \
  X(structure_row_short, arg_value, "BASE", "{1}: a row needs name, type, length and decimals")                     \
  X(structure_row_types, arg_type, "BASE", "{1}: name and type must be character values")                           \
  X(structure_bad_name, arg_value, "BASE", "{1}: invalid field name \"{2}\"")                                       \
  X(structure_duplicate_name, arg_value, "BASE", "duplicate field name {1}")                                        \
  X(structure_unknown_type, data_type, "BASE", "field {1}: unknown type \"{2}\"")                                   \
  X(structure_size_types, arg_type, "BASE", "field {1}: length and decimals must be numbers")                       \
  X(structure_character_length, data_width, "BASE", "field {1}: character length must be 1 to 254")                 \
  X(structure_numeric_size, data_width, "BASE",                                                                     \
    "field {1}: numeric length must be 1 to 19 with 0 or up to length-2 decimals")                                  \
  X(record_too_long, limit, "BASE", "the record is longer than 65535 bytes")                                        \
  X(create_file_open, create, "BASE", "the file is open in a work area")                                            \
  X(create_injected, create, "BASE", "cannot create file (injected fault)")                                         \
  X(open_injected, open, "BASE", "cannot open file (injected fault)")                                               \
  X(write_injected, write, "BASE", "cannot write record (injected fault)")                                          \
  X(commit_injected, write, "BASE", "cannot commit (injected fault)")                                               \
  X(count_injected, write, "BASE", "cannot write table header (injected fault)")                                   \
  X(text_fields_unknown, open, "BASE",                                                                              \
    "the fields of this text file are not known: create it or open it with the target area current")                \
  X(memo_takes_character, data_type, "BASE", "memo field {1} takes character values")                               \
  X(field_wrong_type, data_type, "BASE", "field {1} of type {2} cannot take a value of type {3}")                   \
  X(value_too_wide, data_width, "BASE", "value does not fit field {1}")                                             \
  X(order_key_wrong_type, data_type, "BASE", "key of order {1} has the wrong type")                                 \
  X(order_key_not_block, arg_type, "BASE", "the key must be a code block")                                          \
  X(order_key_no_type, data_type, "BASE", "the key expression has no valid key type")                               \
  X(order_key_mixed, data_type, "BASE", "the key of record {1} has another type")                                   \
  X(seek_key_wrong_type, data_type, "BASE", "the key has the wrong type")                                           \
  /* tables: files */                                                                                               \
  X(table_cannot_create, create, "BASE", "cannot create table")                                                     \
  X(table_cannot_open, open, "BASE", "cannot open table")                                                           \
  X(table_cannot_read, read, "BASE", "cannot read table")                                                           \
  X(table_cannot_write, write, "BASE", "cannot write table")                                                        \
  X(table_cannot_append, write, "BASE", "cannot append to table")                                                   \
  X(table_header_cannot_write, write, "BASE", "cannot write table header")                                          \
  X(table_cannot_commit, write, "BASE", "cannot commit table")                                                      \
  X(table_open_read_only, readonly, "BASE", "table is open read-only")                                              \
  X(table_in_use, open, "BASE", "table is in use and cannot be opened exclusively")                                 \
  X(table_exclusive_elsewhere, open, "BASE", "table is open exclusively elsewhere")                                 \
  X(table_no_memo_file, write, "BASE", "table has no memo file")                                                    \
  X(memo_cannot_create, create, "BASE", "cannot create memo file")                                                  \
  X(memo_cannot_open, open, "BASE", "cannot open memo file")                                                        \
  X(memo_cannot_read, read, "BASE", "cannot read memo file")                                                        \
  X(memo_cannot_write, write, "BASE", "cannot write memo file")                                                     \
  X(memo_cannot_commit, write, "BASE", "cannot commit memo file")                                                   \
  X(memo_read_only, readonly, "BASE", "memo file is read-only")                                                     \
  X(memo_text_too_long, data_width, "BASE", "memo text too long")                                                   \
  X(memo_file_full, limit, "BASE", "memo file is full")                                                             \
  X(file_cannot_create, create, "BASE", "cannot create file")                                                       \
  X(file_cannot_open, open, "BASE", "cannot open file")                                                             \
  X(file_cannot_read, read, "BASE", "cannot read file")                                                             \
  X(file_cannot_write, write, "BASE", "cannot write file")                                                          \
  X(file_cannot_commit, write, "BASE", "cannot commit file")                                                        \
  X(file_open_read_only, readonly, "BASE", "file is open read-only")                                                \
  X(file_in_use, open, "BASE", "file is in use")                                                                    \
  X(text_too_many_records, limit, "BASE", "the file holds more records than fit in memory")                         \
  X(text_cannot_read_back, read, "BASE", "the records already written cannot be read back: a value holds a line end") \
  X(dbf_field_type_unsupported, unsupported, "BASE", "field type '{1}' of {2} is not supported")                    \
  /* tables: corrupt files */                                                                                       \
  X(not_a_regular_file, corruption, "BASE", "corrupt file: not a regular file")                                     \
  X(no_such_record, corruption, "BASE", "corrupt file: record {1} does not exist")                                  \
  X(dbf_header_truncated, corruption, "BASE", "corrupt file: the table header is truncated")                        \
  X(dbf_not_a_table, corruption, "BASE", "corrupt file: not a DBF table (version byte {1})")                        \
  X(dbf_header_length_impossible, corruption, "BASE", "corrupt file: the header length {1} is impossible")          \
  X(dbf_header_beyond_end, corruption, "BASE", "corrupt file: the header length runs beyond the end of the file")   \
  X(dbf_record_length_impossible, corruption, "BASE", "corrupt file: the record length {1} is impossible")          \
  X(dbf_descriptors_truncated, corruption, "BASE", "corrupt file: the field descriptors are truncated")             \
  X(dbf_descriptor_truncated, corruption, "BASE", "corrupt file: a field descriptor is truncated")                  \
  X(dbf_field_no_name, corruption, "BASE", "corrupt file: field {1} has no valid name")                             \
  X(dbf_field_bad_name, corruption, "BASE", "corrupt file: field {1} has an impossible name")                       \
  X(dbf_field_length_zero, corruption, "BASE", "corrupt file: {1} has length 0")                                    \
  X(dbf_numeric_size, corruption, "BASE", "corrupt file: {1} has an impossible numeric size")                       \
  X(dbf_date_length, corruption, "BASE", "corrupt file: {1} is a date of length {2}")                               \
  X(dbf_logical_length, corruption, "BASE", "corrupt file: {1} is a logical of length {2}")                         \
  X(dbf_memo_length, corruption, "BASE", "corrupt file: {1} is a memo of length {2}")                               \
  X(dbf_no_end_mark, corruption, "BASE", "corrupt file: the field descriptors have no end mark")                    \
  X(dbf_no_fields, corruption, "BASE", "corrupt file: the table has no fields")                                     \
  X(dbf_fields_exceed_record, corruption, "BASE", "corrupt file: the fields do not fit the record length")          \
  X(dbf_count_beyond_end, corruption, "BASE", "corrupt file: the record count {1} runs beyond the end of the file") \
  X(dbf_appended_beyond_end, corruption, "BASE", "corrupt file: the record count runs beyond the end of the file")  \
  X(dbf_table_full, corruption, "BASE", "corrupt file: the table is full")                                          \
  X(text_file_full, corruption, "BASE", "corrupt file: the file is full")                                           \
  X(memo_header_truncated, corruption, "BASE", "corrupt file: memo file header is truncated")                       \
  X(memo_block_size_impossible, corruption, "BASE", "corrupt file: memo block size is impossible")                  \
  X(memo_block_beyond_file, corruption, "BASE", "corrupt file: memo block {1} lies beyond the memo file")           \
  X(memo_block_truncated, corruption, "BASE", "corrupt file: memo block {1} is truncated")                          \
  X(memo_block_length_impossible, corruption, "BASE", "corrupt file: memo block {1} has an impossible length")      \
  X(memo_block_past_end, corruption, "BASE", "corrupt file: memo block {1} runs past the end of the memo file")

// The runtime's numbered messages (national texts by number, NationMsg(n)).
// X(number, text). Texts are bytes of code page 850.
#define CVN_MESSAGES(X)                                                                                             \
  /* the read's scoreboard */                                                                                       \
  X(7, "Ins")                                                                                                       \
  X(8, "   ")                                                                                                       \
  X(9, "Invalid date")                                                                                              \
  X(10, "Range: ")                                                                                                  \
  X(11, " - ")                                                                                                      \
  /* the browse's status line */                                                                                    \
  X(15, "Record ")                                                                                                  \
  X(16, "<none>")                                                                                                   \
  X(17, "<new>")                                                                                                    \
  X(18, "<Deleted>")                                                                                                \
  X(19, "<bof>")                                                                                                    \
  /* the browse's frame: the box, the junctions of the heading line, the heading line */                           \
  X(203, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3")                                                                        \
  X(206, "\xC3")                                                                                                    \
  X(207, "\xB4")                                                                                                    \
  X(209, "\xC4")

// ---- identities ---------------------------------------------------------------------------------------------

namespace gen {
// Turns the lists above into compile-time identities and declares the lookups that lead from them
// to texts. Each expansion defines CVN_X for the columns it needs, invokes a list and undefines it
// again. A general row yields a code in gen, a position in ErrorIndex and a typed constant in err;
// a row of the second list yields the last two and borrows its code by name. A layer reporting a
// failure builds an ErrorText from an err constant and its fills; entry() then finds the table
// row, and text() assembles the sentence.
#define CVN_X(name, code, text) inline constexpr int name = code;
// These constants let the second list name its general code by word: file_not_found is listed with
// open, which becomes gen::open, 71. A misspelt code word therefore fails to compile where the
// table is built. The namespace also keeps words such as open, read and close apart from system
// functions of the same name.
CVN_GENERAL_ERRORS(CVN_X)
#undef CVN_X
}  // namespace gen

// The value is a position in the error table, not an error code: zero_div is the seventh row, so
// its value is 6 while its general code is 11. Inserting a row shifts the values of the rows after
// it, so they have meaning within one build only and are not numbers to store in a file or show to
// a user.
enum class ErrorIndex : uint16_t {
// Rows of the general list have three columns and rows of the second list four. The ellipsis takes
// whatever follows the name, so one macro serves both.
#define CVN_X(name, ...) name,
  // The general rows come first, so recursion_too_deep directly follows no_input. kErrors has to
  // expand the lists in this same order, which in_identity_order() checks. A name used twice,
  // within a list or across both, is a duplicate enumerator and stops the build.
  CVN_GENERAL_ERRORS(CVN_X) CVN_ERRORS(CVN_X)
#undef CVN_X
};

// The number of placeholders of a text: the highest {n} in it.
constexpr int placeholder_count(std::string_view text) {
  // The highest number is kept, not a count of braces, because {n} picks fills[n - 1]: a text that
  // uses {1} twice needs one fill, while a text with {2} alone would need two. The function has to
  // be defined ahead of namespace err, where its result is a template argument and must be known
  // at compile time.
  int most = 0;
  // The index is not moved past a placeholder once found. Its digits and closing brace cannot
  // start another one, so stepping through them changes nothing.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') continue;
    // j starts behind the brace and stops at the first character that is not a digit. It still
    // equals i + 1 when no digit follows, which is how the test below tells "{1}" from a plain
    // brace.
    size_t j = i + 1;
    // Starts over for each brace, so the digits of one placeholder do not run into the next.
    // Digits are read as decimal: {12} gives 1, then 12.
    int n = 0;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') n = n * 10 + (text[j++] - '0');
    // In "{1}: invalid field name \"{2}\"" the first brace sets most to 1 and the second to 2. The
    // text of engine_pair_expected holds "{nInfo, xValue}", where no digit follows the brace, so
    // it counts as plain text and the result stays 0. fill_placeholders() recognises the same
    // shape; if the two differed, a fill could be demanded that is not inserted, or a placeholder
    // could be left showing in the message.
    if (j > i + 1 && j < text.size() && text[j] == '}' && n > most) most = n;
  }
  // The result ends up in two places: as the template argument of the err constant, where it
  // governs the raise, and in ErrorEntry::fills, where it can be read at run time.
  return most;
}

// An error identity. Its type carries the number of placeholders of its text,
// so a raise with too few or too many fills does not compile.
template <int Fills>
struct ErrorId {
  // The only data at run time, since Fills lives in the type alone. Identities with equally many
  // placeholders share a type and differ only by this value. An ErrorKind is therefore not
  // necessarily a general error: err::recursion_too_deep has no placeholder and is an ErrorKind
  // too.
  ErrorIndex index;
};
using ErrorKind = ErrorId<0>;  // an identity whose text needs no fill

namespace err {
// General identities are typed as ErrorKind outright, without counting, so the texts of the first
// list must stay free of placeholders: a {1} there would compile, but no fill could be passed for
// it. The array kGeneral depends on the common type as well, because its elements must all have
// one type.
#define CVN_X(name, code, text) inline constexpr ErrorKind name{ErrorIndex::name};
// Being inline, each constant is one object for the whole program, however many sources include
// this header. general_error() returns pointers into its own array and not to these constants, so
// identities are to be compared by index, not by address.
CVN_GENERAL_ERRORS(CVN_X)
#undef CVN_X
#define CVN_X(name, code, subsystem, text) \
  inline constexpr ErrorId<placeholder_count(text)> name{ErrorIndex::name};
CVN_ERRORS(CVN_X)
#undef CVN_X
}  // namespace err

// ---- the table ------------------------------------------------------------------------------------------------

struct ErrorEntry {
  // Equals the position of the row in the table. error_entry() goes by position and does not read
  // this field; it serves the compile-time order check, and it lets code that walks error_table()
  // get back from a row to its identity.
  ErrorIndex index;
  // The identifier of the list row as text, made by the # operator, such as "zero_div". Renaming a
  // row changes this string along with the constant, so code that compares or prints it is
  // affected too.
  std::string_view name;
  // Not unique across the table: complexity and recursion_too_deep both hold 14. A search by code
  // over all rows can meet several, which is why general_error() looks through the general
  // identities alone.
  int gen_code;
  // General rows have no such column in their list and get "BASE" from the macro that builds the
  // table. Rows of the second list name their own, for example "DBE" for engine_not_loaded.
  std::string_view subsystem;
  // The raw text with its placeholders still in it; ErrorText::text() makes the finished one. Like
  // the other views of this struct it refers to a string literal, so it stays valid for the whole
  // run and an entry can be copied freely.
  std::string_view text;
  // Worked out from the same text as the type of the err constant, so it is the number of fills
  // the ErrorText constructor demands. It is 2 for macro_bad_syntax, whose text ends in "{1} in
  // '{2}'".
  int fills;  // placeholders in text
};

// The rows in the order of ErrorIndex, general ones first. The span refers to constant static
// data, so it can be kept, and its size is the number of identities.
std::span<const ErrorEntry> error_table();
// A plain array access, so the argument has to be one of the enumerators. A number cast to
// ErrorIndex must be known to lie below error_table().size() before it is passed. The reference is
// to the table's own row and does not expire.
const ErrorEntry& error_entry(ErrorIndex index);
// The general identity of a code, or nullptr when the table has no such code.
const ErrorKind* general_error(int gen_code);
// The text of a general code ("" for an unknown code).
std::string_view gen_text(int gen_code);

// `text` with {n} replaced by fills[n - 1].
std::string fill_placeholders(std::string_view text, std::span<const std::string> fills);

// An identity with its fills: what a layer that reports a failure hands to the
// one that raises.
class ErrorText {
 public:
  // There is no empty state: a default object reads as a real error, code 2 with "Parameter has a
  // wrong data type". Whoever holds one and has to tell failure from success needs a separate sign
  // for that.
  ErrorText() : index_(ErrorIndex::arg_type) {}
  // N is deduced from the identity and the requires clause admits exactly that many arguments:
  // err::invalid_alias alone is rejected by the compiler, err::invalid_alias with one name is
  // accepted. The constructor is not explicit, so a function returning ErrorText can simply return
  // err::file_not_found, whose text needs no fill.
  template <int N, class... A>
    requires(sizeof...(A) == N)
  ErrorText(ErrorId<N> id, const A&... fills) : index_(id.index) {  // NOLINT: an identity reads as its text
    // The final size is known, so the vector allocates at most once. The fold below runs from left
    // to right, as the comma operator guarantees, so the first argument lands in fills_[0] and
    // replaces {1}, wherever {1} stands in the text. With N = 0 the fold is empty and the vector
    // stays so.
    fills_.reserve(N);
    (fills_.push_back(fill_of(fills)), ...);
  }
  // Tells failures apart more finely than the general code: file_not_found and table_cannot_open
  // share code 71 but differ here.
  ErrorIndex index() const { return index_; }
  // Looked up at each call, since the object stores just the identity. The row belongs to the
  // static table, so the reference remains good after this object is gone.
  const ErrorEntry& entry() const { return error_entry(index_); }
  // Taken from the table and not stored, so it cannot disagree with the identity: memo_cannot_read
  // is listed with read and gives 73.
  int gen_code() const { return entry().gen_code; }
  std::string text() const;
  // An operating-system reason, shown after the text and ": ".
  ErrorText& because(std::string reason) {
    // A second call replaces the first reason and does not add to it. text() appends the reason
    // after the placeholders are filled, so braces in it are left alone, and an empty reason adds
    // neither the colon nor anything else. For example, err::table_cannot_open with the reason
    // dos_error_text(2) reads "cannot open table: File not found".
    reason_ = std::move(reason);
    // Returning the object lets the call be chained onto a construction. When that object is a
    // temporary, the reference ends with the full expression, so the result has to be copied into
    // an ErrorText and not bound to a reference.
    return *this;
  }

 private:
  // Fills become text at construction and are stored as strings of their own. An ErrorText can
  // therefore be handed on after the arguments it was built from have gone out of scope.
  template <class T>
  static std::string fill_of(const T& v) {
    // Integral types include bool and char: true becomes "1" and the character 'A' becomes "65",
    // so a character meant as a letter has to be passed as a string. Other types must convert to
    // string_view, so a double does not compile, and a C string must not be null. The test has to
    // be if constexpr, because the string_view branch would not compile for a number even if it
    // were not reached.
    if constexpr (std::is_integral_v<T>) return std::to_string(v);
    else return std::string(std::string_view(v));
  }
  // The number of placeholders is checked in the constructor and then dropped from the type. That
  // way failures with different numbers of fills are all plain ErrorText objects and can pass
  // through the same functions and variables.
  ErrorIndex index_;
  // Entry n - 1 belongs to {n}. The constructor leaves as many entries here as the text has
  // placeholders and no method adds one later, which is what lets text() replace each of them.
  std::vector<std::string> fills_;
  // Kept apart from the fills, so that the number of arguments an identity demands does not depend
  // on whether the system gave a reason. Empty means there is none.
  std::string reason_;

};

// ---- numbered messages ----------------------------------------------------------------------------------------

struct NumberedText {
  // A key to search for, not a position: the numbers have gaps, 11 being followed by 15, so the
  // lookup compares this field. If two rows had the same number, runtime_message() would return
  // the first.
  int number;
  // The frame texts hold bytes above 0x7F in the code page named above, not UTF-8, so they need
  // converting before they join UTF-8 text. Blanks count as well: message 8 is three blanks,
  // exactly as wide as the "Ins" of message 7.
  std::string_view text;
};

// The rows in the order of the list, over constant static data. Walking them is the way to tell a
// number that has no row from a text that is empty, since runtime_message() gives an empty view
// for both.
std::span<const NumberedText> runtime_messages();
// Message number n ("" when there is none).
std::string_view runtime_message(int number);

// The text of an operating-system error code (Error:osCode, DosError()).
std::string dos_error_text(int os_code);

}  // namespace cvn
