// CvpRtf's printing: binding a printer, the control's own printing of the
// selection, pages as laid out within the print margins, a rectangle of a
// printer space, and the page loop over the control's format-range message.
#include <cmath>
#include <string>

#include "library/frame/exception.h"
#include "library/richtext/rtf_methods.h"
#include "platform/runtime/lifetime.h"

namespace cvn::lib::richtext {

namespace {

// 1/10 mm to twips, divided first; every field rounds half away from zero.
int64_t twips(double tenths_mm) { return static_cast<int64_t>(std::llround(tenths_mm / 254 * 1440)); }

bool numbers(const Value& a, size_t n) {
  if (!a.is_array() || a.len() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!a.as_array()->items[i].is_num()) return false;
  return true;
}
double at(const Value& a, size_t i) { return a.as_array()->items[i - 1].as_num(); }

bool is_empty(const Value& v) {
  switch (v.letter()) {
    case 'U': return true;
    case 'C': return v.as_str().empty();
    case 'N': return v.as_num() == 0;
    case 'L': return !v.as_log();
    case 'A': return v.len() == 0;
    case 'D': return v.as_date().empty();
    default: return false;
  }
}

bool derived(const Value& o, const Value& class_or_name) {
  return o.is_object() && send(o, msg::IsDerivedFrom, class_or_name).as_log();
}

Value printer_class() { return call("CVPPRINTER"); }

// The answer of a window message as the signed 32-bit number it is.
int64_t signed_answer(const Value& v) { return static_cast<int32_t>(static_cast<uint32_t>(v.as_int())); }

void put_int32(std::string& record, size_t offset, int64_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

// Runs `body`; `after` runs whether it returns or unwinds (a Break or Quit
// passes on).
template <class Body, class After>
auto finally(Body body, After after) {
  try {
    auto result = body();
    after();
    return result;
  } catch (...) {
    after();
    throw;
  }
}

}  // namespace

Value rtf_set_printer(Call& c) {
  const Value& self = c.self();
  const Value printer = c.arg(1);
  if (!derived(printer, printer_class())) {
    raise_base(msg::raiseParameterType, declared_args(c, 1));
    if (!printer.is_object()) return Value();
  }
  if (!is_created(self)) raise_cvp(msg::raiseObjectState, declared_args(c, 1));
  const Value paper = send(printer, msg::PaperSize);
  if (!numbers(paper, 6)) {
    raise_cvp(msg::raiseParameterValue, declared_args(c, 1));
    return Value();
  }
  slot(self, msg::LeftPrintMargin) = paper.as_array()->items[2];
  slot(self, msg::BottomPrintMargin) = paper.as_array()->items[3];
  slot(self, msg::RightPrintMargin) = Value::number(at(paper, 1) - at(paper, 5));
  slot(self, msg::TopPrintMargin) = Value::number(at(paper, 2) - at(paper, 6));
  const double left = slot(self, msg::LeftPrintMargin).as_num() - at(paper, 3);
  const double right = at(paper, 1) - slot(self, msg::RightPrintMargin).as_num() - at(paper, 3);
  send_to_control(self, kEmSetTargetDevice, send(printer, msg::GetHDC), twips(right - left));
  slot(self, msg::Printer) = printer;
  return Value();
}

// Without an assigned printer the control prints on a printer's DC itself; for
// the whole text the part selects all of it (its length, not MaxLength) and
// gives the user's selection back afterwards.
Value rtf_print(Call& c) {
  const Value& self = c.self();
  const Value given = c.arg(1);
  Value selection = c.arg(2);
  if (selection.is_nil()) selection = Value::logical(false);
  const Value args = Value::array({given, selection});
  if (!is_empty(given) && !derived(given, Value::str("CvpPrinter"))) raise_cvp(msg::raiseParameterType, args);
  if (!is_empty(selection) && !selection.is_log()) raise_cvp(msg::raiseParameterType, args);
  if (!slot(self, msg::Printer).is_nil()) return send(self, msg::PrintWYSIWYG, selection);
  const bool whole = exactly(selection, false);
  const Value start = whole ? get(self, msg::SelStart) : Value(), length = whole ? get(self, msg::SelLength) : Value();
  const bool own = !given.is_object();
  const Value printer = own ? send(send(printer_class(), msg::New), msg::Create) : given;
  return finally(
      [&] {
        if (whole) {
          put(self, msg::SelStart, Value::integer(0));
          put(self, msg::SelLength, Value::integer(text_length(self)));
        }
        send(self, msg::SelPrint, send(printer, msg::GetHDC));
        return self;
      },
      [&] {
        if (own) send(printer, msg::Destroy);
        if (whole) {
          put(self, msg::SelStart, start);
          put(self, msg::SelLength, length);
        }
      });
}

Value rtf_print_wysiwyg(Call& c) {
  const Value& self = c.self();
  const Value printer = slot(self, msg::Printer);
  if (!printer.is_object()) {
    raise_cvp(msg::raiseObjectState, Value::array());
    return self;
  }
  const Value paper = send(printer, msg::PaperSize);
  if (!numbers(paper, 6)) {
    raise_cvp(msg::raiseObjectState, Value::array());
    return self;
  }
  auto margin = [&self](Symbol m) { return slot(self, m).as_num(); };
  const double left = margin(msg::LeftPrintMargin) - at(paper, 3);
  const double right = at(paper, 1) - margin(msg::RightPrintMargin) - at(paper, 3);
  const double top = margin(msg::TopPrintMargin) - (at(paper, 2) - at(paper, 6));
  const double bottom = at(paper, 6) - margin(msg::BottomPrintMargin);
  const Value rect = Value::array({Value::number(left), Value::number(top), Value::number(right), Value::number(bottom)});
  // Without an argument the whole text prints, as for Print.
  const Value selection = c.arg(1).is_nil() ? Value::logical(false) : c.arg(1);
  send(printer, msg::StartDoc, c.arg(2));
  finally([&] { return send(self, msg::PrintRange, send(printer, msg::GetHDC), paper, rect, selection); },
          [&] { send(printer, msg::EndDoc); });
  send_to_control(self, kEmFormatRange, false, 0);
  return self;
}

Value rtf_print_rect(Call& c) {
  const Value& self = c.self();
  const Value ps = c.arg(1), rect = c.arg(2);
  const Value args = declared_args(c, 2);
  if (!derived(ps, call("CVPPRESSPACE"))) {
    raise_base(msg::raiseParameterType, args);
    if (!ps.is_object()) return Value::logical(false);
  }
  const Value device = send(ps, msg::Device);
  if (!derived(device, printer_class())) {
    raise_base(msg::raiseParameterType, args);
    if (!device.is_object()) return Value::logical(false);
  }
  if (!numbers(rect, 4)) {
    raise_base(msg::raiseParameterType, args);
    return Value::logical(false);
  }
  const Value paper = send(device, msg::PaperSize);
  const Value size = send(ps, msg::SetPageSize);
  const Value page = size.is_array() && size.len() >= 1 ? size.as_array()->items[0] : Value();
  if (!numbers(page, 2)) return Value::logical(false);
  const Value old_viewport =
      send(ps, msg::SetViewport, Value::array({Value::integer(0), Value::integer(0), page.as_array()->items[0],
                                               page.as_array()->items[1]}));
  auto cell = make<Cell>(Value::integer(0));
  const Value token = send(ps, msg::LockHDC, 1, ref_to(cell));
  if (!token.is_num() || token.as_num() == 0) {
    send(ps, msg::SetViewport, old_viewport);
    return Value::logical(false);
  }
  const Value hdc = cell->value;
  finally([&] { return send(self, msg::PrintRange, hdc, paper, rect, false); },
          [&] {
            send(ps, msg::SetViewport, old_viewport);
            send(ps, msg::UnlockHDC, token, hdc);
          });
  return Value::logical(true);
}

// The page loop. The caller's rectangle stays in 1/10 mm (a copy is
// converted). The loop ends at the range's end, and also when the control
// answers a position that does not advance or is negative; for the whole
// text it measures what is left before it starts a page, so positions that
// never reach Len(Text) end the loop instead of spooling blank pages.
Value rtf_print_range(Call& c) {
  const Value& self = c.self();
  const Value hdc = c.arg(1), paper = c.arg(2), rect = c.arg(3), selection = c.arg(4);
  if (!numbers(paper, 6) || !numbers(rect, 4)) {
    raise_cvp(msg::raiseParameterType, declared_args(c, 4));
    return self;
  }
  std::string record(48, '\0');
  const int64_t fields[10] = {hdc.as_int(),
                              hdc.as_int(),
                              twips(at(rect, 1)),
                              twips(at(rect, 2)),
                              twips(at(rect, 3)),
                              twips(at(rect, 4)),
                              0,
                              0,
                              twips(at(paper, 5) - at(paper, 3)),
                              twips(at(paper, 6) - at(paper, 4))};
  for (size_t i = 0; i < 10; ++i) put_int32(record, 4 * i, fields[i]);
  const bool whole = exactly(selection, false);
  int64_t from = 0, end = 0;
  if (whole) {
    put_int32(record, 44, -1);
    end = text_length(self);
  } else {
    from = get(self, msg::SelStart).as_int();
    end = from + get(self, msg::SelLength).as_int();
    put_int32(record, 44, end);
  }
  put_int32(record, 40, from);
  for (;;) {
    const int64_t pos = signed_answer(send_to_control(self, kEmFormatRange, 1, Value::str(record)));
    if (pos >= end || pos <= from) break;
    from = pos;
    put_int32(record, 40, from);
    if (whole && signed_answer(send_to_control(self, kEmFormatRange, 0, Value::str(record))) <= from) break;
    activex::win(activex::Win::EndPage, hdc);
    activex::win(activex::Win::StartPage, hdc);
  }
  send_to_control(self, kEmFormatRange, 0, 0);
  return self;
}

}  // namespace cvn::lib::richtext
