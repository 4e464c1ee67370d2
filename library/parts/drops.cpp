// Drops of text and text files onto the entry fields.
#include "library/parts/drops.h"

#include <algorithm>
#include <optional>
#include <string>

#include "library/names.h"

namespace cvn::lib::parts {

namespace {

constexpr int64_t kText = 1;   // CF_TEXT
constexpr int64_t kFiles = 15; // CF_HDROP

bool offers(const Value& data, int64_t format) {
  if (!data.is_object()) return false;
  const Value formats = send(data, msg::GetFormats);
  if (const ArrayData* list = formats.as_array())
    for (const Value& entry : list->items)
      if (const ArrayData* e = entry.as_array(); e && !e->items.empty() && e->items[0].is_num() &&
                                                 e->items[0].as_num() == static_cast<double>(format))
        return true;
  return false;
}

bool ends_with(const std::string& name, const char* ext) {
  if (name.size() < 4) return false;
  return call("UPPER", Value::str(name.substr(name.size() - 4))).as_str() == ext;
}

// The first ".TXT" name of an offered file list, shortcuts resolved to their
// targets; nothing when the list is not offered or holds none.
std::optional<std::string> text_file(const Value& data) {
  if (!offers(data, kFiles)) return std::nullopt;
  const Value names = send(data, msg::getData, kFiles);
  const ArrayData* list = names.as_array();
  if (!list) return std::nullopt;
  for (const Value& item : list->items) {
    if (!item.is_str()) continue;
    Value name = item;
    if (ends_with(name.as_str(), ".LNK")) name = call("SHELLLINKRESOLVE", name);
    if (name.is_str() && ends_with(name.as_str(), ".TXT")) return name.as_str();
  }
  return std::nullopt;
}

// A field's BufferLength when it has a positive one.
std::optional<int64_t> buffer_length(const Value& field) {
  const ObjectData* o = field.as_object();
  if (!o || !o->cls->find_member(msg::BufferLength, false)) return std::nullopt;
  const Value n = get(field, msg::BufferLength);
  if (!n.is_num() || n.as_num() <= 0) return std::nullopt;
  return static_cast<int64_t>(n.as_num());
}

// The whole file, at most `cap` bytes of it; nothing when it cannot be opened.
std::optional<std::string> read_file(const std::string& name, std::optional<int64_t> cap) {
  const Value handle = call("FOPEN", Value::str(name), 0);
  if (!handle.is_num() || handle.as_num() == -1) return std::nullopt;
  int64_t size = call("FSIZE", handle).as_int();
  if (cap) size = std::min(size, *cap);
  const Value bytes = size > 0 ? call("FREADSTR", handle, size) : Value::str("");
  call("FCLOSE", handle);
  return bytes.is_str() ? bytes.as_str() : std::string();
}

// The text a drop brings: format 1, else the first text file of format 15.
std::optional<std::string> dropped_text(const Value& field, const Value& data) {
  if (offers(data, kText)) {
    const Value text = send(data, msg::getData, kText);
    return text.is_str() ? std::optional(text.as_str()) : std::nullopt;
  }
  const auto name = text_file(data);
  if (!name) return std::nullopt;
  return read_file(*name, buffer_length(field));
}

Value drag_enter(Call& c) {
  const Value data = c.arg(2);
  return Value::integer(offers(data, kText) || text_file(data) ? 1 : 0);
}

size_t caret(const Value& v, size_t limit) {
  if (!v.is_num() || v.as_num() <= 0) return 0;
  return std::min(static_cast<size_t>(v.as_num()), limit);
}

Value sle_drag_drop(Call& c) {
  const Value self = c.self();
  auto text = dropped_text(self, c.arg(2));
  if (!text) return Value::integer(0);
  // One line: line breaks and NUL bytes do not belong in it.
  std::erase_if(*text, [](char ch) { return ch == '\r' || ch == '\n' || ch == '\0'; });
  if (text->empty()) return Value::integer(0);
  const Value buffer_value = send(self, msg::EditBuffer);
  const std::string buffer = buffer_value.is_str() ? buffer_value.as_str() : std::string();
  const Value marked = send(self, msg::QueryMarked);
  const ArrayData* m = marked.as_array();
  const size_t c1 = m && !m->items.empty() ? caret(m->items[0], buffer.size()) : buffer.size();
  const size_t c2 = m && m->items.size() >= 2 ? std::max(c1, caret(m->items[1], buffer.size())) : c1;
  std::string spliced = buffer.substr(0, c1) + *text + buffer.substr(c2);
  if (const auto cap = buffer_length(self); cap && spliced.size() > static_cast<size_t>(*cap))
    spliced.resize(static_cast<size_t>(*cap));
  send(self, msg::setData, Value::str(std::move(spliced)));
  return Value::integer(1);
}

Value mle_drag_drop(Call& c) {
  const Value self = c.self();
  const auto text = dropped_text(self, c.arg(2));
  if (!text || text->empty()) return Value::integer(0);
  send(self, msg::insert, Value(), Value::str(*text));
  return Value::integer(1);
}

}  // namespace

void add_drop_methods_sle(ClassBuilder& b) {
  b.method("DragEnter", drag_enter);
  b.method("DragDrop", sle_drag_drop);
}

void add_drop_methods_mle(ClassBuilder& b) {
  b.method("DragEnter", drag_enter);
  b.method("DragDrop", mle_drag_drop);
}

}  // namespace cvn::lib::parts
