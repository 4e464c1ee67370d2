// FieldBlock, FieldWBlock, MemvarBlock, anchorCB, Scatter and Gather. The get/set
// blocks are compiled from text at run time, so what they address stays late.
#include "library/data/field_blocks.h"

#include <cctype>
#include <string_view>
#include <vector>

#include "library/frame/module_state.h"
#include "library/names.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/macro.h"
#include "platform/runtime/object.h"

namespace cvn::lib {

namespace {

FieldBlocksState g_state;

bool has_arrow(const std::string& text) { return text.find(g_state.arrow) != std::string::npos; }

std::string_view trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool is_identifier(std::string_view s) {
  if (s.empty()) return false;
  const auto first = static_cast<unsigned char>(s[0]);
  if (!std::isalpha(first) && first != '_') return false;
  for (char ch : s.substr(1)) {
    const auto u = static_cast<unsigned char>(ch);
    if (!std::isalnum(u) && u != '_') return false;
  }
  return true;
}

// MemvarBlock evaluates the caller's text, so only a variable reference may pass:
// "name" or "alias->name", blanks around the parts allowed.
bool is_variable_text(std::string_view s) {
  const size_t arrow = s.find("->");
  if (arrow == std::string_view::npos) return is_identifier(trimmed(s));
  return is_identifier(trimmed(s.substr(0, arrow))) && is_identifier(trimmed(s.substr(arrow + 2)));
}

bool positive(const Value& v) { return v.is_num() && v.as_num() > 0; }

// Whether the area `area` asked for is the current one now.
bool selected(const Value& area) {
  const int64_t now = call("SELECT").as_int();
  if (area.is_num()) return now == area.as_int();
  if (area.is_str()) {
    const Value n = call("SELECT", area);
    return positive(n) && n.as_int() == now;
  }
  return false;
}

bool any_non_object(const ArrayData& a) {
  for (const Value& v : a.items)
    if (v.letter() != g_state.kind_object) return true;
  return false;
}

}  // namespace

FieldBlocksState& field_blocks_state() { return g_state; }

int field_blocks_module_init(int) {
  g_state = FieldBlocksState{};
  g_state.arrow = "->";
  g_state.field_prefix = "FIELD->";
  g_state.memvar_prefix = "M->";
  g_state.get_open = "{|x| IIf(x==NIL,";
  g_state.comma = ",";
  g_state.get_close = ":=x) }";
  g_state.area_open = "(";
  g_state.area_close = ")->";
  g_state.aliased_open = "(IIf(x==NIL,FIELD->";
  g_state.aliased_close = ":=x)) }";
  g_state.kind_char = 'C';
  g_state.kind_array = 'A';
  g_state.kind_object = 'O';
  g_state.break_block = make_block([](Call& c) -> Value { brk(c.arg(1)); }, "{|e| Break(e) }");
  return kModuleInitialised;
}

// FieldBlock(cFieldName): a block over the field of that name in whatever area is
// current when the block runs; NIL when the current area has no such field.
Value fn_field_block(Call& c) {
  const Value name = c.arg(1);
  // FieldPos matches a whole field name only, so the text below is a field name.
  if (!positive(call("FIELDPOS", name)) || !name.is_str()) return Value();
  const std::string& s = name.as_str();
  const std::string v = has_arrow(s) ? s : g_state.field_prefix + s;
  return compile_block(g_state.get_open + v + g_state.comma + v + g_state.get_close);
}

// FieldWBlock(cFieldName, xArea): a block over the field of area xArea (a number or
// an alias), evaluated in that area whatever area is current.
Value fn_field_wblock(Call& c) {
  const Value name = c.arg(1);
  const Value area = c.arg(2);
  const Value previous = call("SELECT");
  Value block;
  try {
    call("DBSELECTAREA", area);
    if (selected(area) && positive(call("FIELDPOS", name)) && name.is_str()) {
      std::string text = "{|x| ";
      if (area.letter() == g_state.kind_char) {
        text += area.as_str() + g_state.arrow;
      } else {
        text += g_state.area_open + call("LTRIM", call("STR", area)).as_str() + g_state.area_close;
      }
      text += g_state.aliased_open + name.as_str() + g_state.comma + g_state.field_prefix + name.as_str() +
              g_state.aliased_close;
      block = compile_block(text);
    }
  } catch (...) {
    call("DBSELECTAREA", previous);
    throw;
  }
  call("DBSELECTAREA", previous);
  return block;
}

// MemvarBlock(cName): a block over the memory variable (or alias->name); NIL when
// the text is no variable reference or the variable cannot be read.
Value fn_memvar_block(Call& c) {
  const Value name = c.arg(1);
  if (!name.is_str() || !is_variable_text(name.as_str())) return Value();
  const std::string& s = name.as_str();
  const std::string v = has_arrow(s) ? s : g_state.memvar_prefix + s;
  const Outcome out = guarded(g_state.break_block, [&v] {
    macro_eval(v);  // the probe: fails when no such variable is visible
    return compile_block(g_state.get_open + v + g_state.comma + v + g_state.get_close);
  });
  return out.broke || !out.value.is_block() ? Value() : out.value;
}

// anchorCB(@AnyVar): reads without an argument, assigns any argument (NIL too).
// Passed a value instead of a reference, the block works on its own copy.
Value fn_anchor_cb(Call& c) {
  Rc<RefTarget> target;
  if (c.count() >= 1 && c.is_ref(1)) {
    target = Rc<RefTarget>(c.raw(1).as_ref());
  } else {
    target = make<Cell>(c.arg(1));
  }
  // The variable sits in the block's captures: kept in that variable, the block is a
  // cycle the collector sees.
  return make_block(
      [](Call& b) -> Value {
        RefTarget* var = b.captured()[0].as_ref();
        if (b.count() == 0) return var->get();
        Value x = b.arg(1);
        var->set(x);
        return x;
      },
      "{|x| IIf( PCount()==0 , AnyVar, AnyVar:=x ) }", {Value::ref(std::move(target))});
}

// Scatter([aArray]): element i receives field i of the current record; an array of
// objects only is asked to setData() instead.
Value fn_scatter(Call& c) {
  Value array = c.arg(1);
  if (array.letter() != g_state.kind_array) array = call("ARRAY", call("FCOUNT"));
  ArrayData* a = array.as_array();
  if (!a || a->items.empty()) return array;
  const Rc<ArrayData> keep(a);  // the sends below may drop the caller's last other hold
  if (any_non_object(*a)) {
    for (size_t i = 0; i < a->items.size(); ++i) {
      Value v = call("FIELDGET", static_cast<int64_t>(i + 1));
      if (i < a->items.size()) a->items[i] = std::move(v);
    }
  } else {
    for (size_t i = 0; i < a->items.size(); ++i) {
      const Value element = a->items[i];
      send(element, msg::setData);
    }
  }
  return array;
}

// Gather(aArray): field i receives element i; an array of objects only is asked to
// getData() instead. Anything else comes back as it came and nothing is written.
Value fn_gather(Call& c) {
  const Value array = c.arg(1);
  ArrayData* a = array.letter() == g_state.kind_array ? array.as_array() : nullptr;
  if (!a || a->items.empty()) return array;
  const Rc<ArrayData> keep(a);
  if (any_non_object(*a)) {
    for (size_t i = 0; i < a->items.size(); ++i) {
      const Value element = a->items[i];
      call("FIELDPUT", static_cast<int64_t>(i + 1), element);
    }
  } else {
    for (size_t i = 0; i < a->items.size(); ++i) {
      const Value element = a->items[i];
      send(element, msg::getData);
    }
  }
  return array;
}

}  // namespace cvn::lib
