// Get/set blocks over fields and memory variables, the anchor block over any
// variable passed by reference, and Scatter/Gather between a record and an array.
#pragma once

#include <string>

#include "platform/runtime/call.h"
#include "platform/runtime/symbols.h"
#include "platform/runtime/value.h"

namespace cvn::lib {

// The module's constants, reset by field_blocks_module_init.
struct FieldBlocksState {
  // Texts the blocks are built from.
  std::string arrow;          // "->"
  std::string field_prefix;   // "FIELD->"
  std::string memvar_prefix;  // "M->"
  std::string get_open;       // "{|x| IIf(x==NIL,"
  std::string comma;          // ","
  std::string get_close;      // ":=x) }"
  std::string area_open;      // "("
  std::string area_close;     // ")->"
  std::string aliased_open;   // "(IIf(x==NIL,FIELD->"
  std::string aliased_close;  // ":=x)) }"
  // Kind letters compared with Valtype().
  char kind_char = 0, kind_array = 0, kind_object = 0;
  Value break_block;  // MemvarBlock's error block {|e| Break(e) }
};

FieldBlocksState& field_blocks_state();
int field_blocks_module_init(int ignored);

Value fn_field_block(Call& c);   // FieldBlock(cFieldName)
Value fn_field_wblock(Call& c);  // FieldWBlock(cFieldName, xArea)
Value fn_memvar_block(Call& c);  // MemvarBlock(cName)
Value fn_anchor_cb(Call& c);     // anchorCB(@AnyVar)
Value fn_scatter(Call& c);       // Scatter([aArray])
Value fn_gather(Call& c);        // Gather(aArray)

}  // namespace cvn::lib
