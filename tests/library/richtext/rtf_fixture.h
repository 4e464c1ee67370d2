// The fixture of the rich-text editor's tests: the library attached in a GUI
// program over the automation fixture, editors made on the desktop (created or
// not), their control, the window messages sent to it and the errors raised.
#pragma once

#include <string>
#include <vector>

#include "library/library.h"
#include "platform/controls/richtext/rich_text_control.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/lifetime.h"
#include "platform/screen/events.h"
#include "platform/windows/dll.h"
#include "tests/platform/automation/automation_fixture.h"
#include "tests/support/values.h"

namespace cvn::lib::richtext::testing {

using namespace cvn::testing;
using cvn::controls::RichTextControl;

// The numbers of an array, truncated.
inline std::vector<int64_t> ints(const Value& a) {
  std::vector<int64_t> out;
  if (const ArrayData* d = a.as_array())
    for (const Value& v : d->items) out.push_back(v.as_int());
  return out;
}

class RtfTest : public automation::testing::AutomationTest {
 protected:
  void SetUp() override {
    AutomationTest::SetUp();
    environment().app_type = 3;
    ASSERT_EQ(library_entry(kProcessAttach), 1);
    windows::clear_dll_log();
    record_live_counts();
  }
  void TearDown() override {
    for (Value& p : parts_)
      if (p.is_object() && send(p, "Status").as_int() == 1) send(p, "Destroy");
    parts_.clear();
    screen::reset_app_events();
    library_entry(kProcessDetach);
    collect_cycles();
    AutomationTest::TearDown();
  }

  // An editor of `cls` (CvpRtf when NIL) at {10, 10} of the desktop, 300 x 200,
  // created unless `create` is false.
  Value editor(bool create = true, Value cls = {}) {
    const Value c = cls.is_object() ? cls : call("CVPRTF");
    const Value p = send(c, "New", NIL(), NIL(), A({N(10), N(10)}), A({N(300), N(200)}));
    if (create) send(p, "Create");
    parts_.push_back(p);
    return p;
  }
  static RichTextControl* control(const Value& part) {
    return dynamic_cast<RichTextControl*>(automation::hosted_control(part));
  }
  // The messages sent through SendMessageA since the log was cleared: {msg, wParam, lParam} as passed.
  static std::vector<std::vector<Value>> messages(int64_t only = -1) {
    std::vector<std::vector<Value>> out;
    for (const windows::DllLogEntry& e : windows::dll_calls("SendMessageA")) {
      if (e.in.size() < 4) continue;
      if (only >= 0 && e.in[1].as_int() != only) continue;
      out.push_back({e.in[1], e.in[2], e.in[3]});
    }
    return out;
  }
  // The control's calls of `name`, oldest first.
  static std::vector<windows::ComCall> calls_of(const Value& part, std::string_view name) {
    std::vector<windows::ComCall> out;
    if (RichTextControl* c = control(part))
      for (const windows::ComCall& k : c->calls())
        if (upper(k.name) == upper(name)) out.push_back(k);
    return out;
  }
  // "subsystem genCode" of each error raised so far.
  std::vector<std::string> raised() {
    std::vector<std::string> out;
    for (const Value& e : errors().errors())
      out.push_back(get(e, "subSystem").as_str() + " " + std::to_string(get(e, "genCode").as_int()));
    return out;
  }

  std::vector<Value> parts_;
};

}  // namespace cvn::lib::richtext::testing
