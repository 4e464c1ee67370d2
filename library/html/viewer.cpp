// CvpHTMLViewer. Control events become application events: eight are posted
// to the viewer, three (may the control navigate, may a frame navigate, is a
// failed navigation given up) go through HandleEvent at once. HTML text is
// shown from a page file written next to a unique temporary file.
#include "library/html/viewer.h"

#include <algorithm>
#include <cmath>

#include "library/frame/exception.h"
#include "library/frame/module_state.h"
#include "library/html/file_write.h"
#include "library/names.h"
#include "library/parts/part_args.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/object.h"

namespace cvn::lib::html {

namespace {

using parts::declared_params;
using parts::is_true;

ViewerState g_state;

constexpr std::string_view kBase = "CvpActiveXControl";
constexpr int64_t kBusyCode = -2147024726;       // 0x800700AA, ERROR_BUSY as an HRESULT
constexpr int64_t kCancelledCode = -2147023673;  // 0x800704C7, ERROR_CANCELLED as an HRESULT
constexpr int kReadyInteractive = 3;
constexpr int kPollFirst = 10, kPollAfterFailure = 20;

// The events of the viewer: number, the method and callback member of that
// name, and whether HandleEvent answers the event's decision.
struct EventEntry {
  int64_t number;
  const Name* name;
  bool decides;
};
constexpr EventEntry kEvents[] = {
    {viewer_event::kBeforeNavigate, &msg::BeforeNavigate, true},
    {viewer_event::kNavigateComplete, &msg::NavigateComplete, false},
    {viewer_event::kDocumentComplete, &msg::DocumentComplete, false},
    {viewer_event::kLoadError, &msg::LoadError, true},
    {viewer_event::kStatusTextChange, &msg::StatustextChange, false},
    {viewer_event::kProgressChange, &msg::ProgressChange, false},
    {viewer_event::kDownloadBegin, &msg::DownloadBegin, false},
    {viewer_event::kDownloadComplete, &msg::DownloadComplete, false},
    {viewer_event::kTitleChange, &msg::TitleChange, false},
    {viewer_event::kFrameBeforeNavigate, &msg::FrameBeforeNavigate, true},
    {viewer_event::kFrameNavigateComplete, &msg::FrameNavigateComplete, false},
};

Value yes() { return Value::logical(true); }
Value no() { return Value::logical(false); }
Value num(int64_t n) { return Value::integer(n); }
bool empty(const Value& v) { return call("EMPTY", v).as_log(); }

void post(const Value& self, int64_t event, const Value& mp1, const Value& mp2) {
  call("POSTAPPEVENT", num(event), mp1, mp2, self);
}

// The ready-state waits: Sleep(n) while the control's ReadyState is below
// interactive, ending after kMaxWaitHundredths asked of Sleep. A ReadyState
// that is no number (its read failed) ends the wait.
void wait_ready(const Value& self, int sleep) {
  for (int slept = 0; slept < kMaxWaitHundredths; slept += sleep) {
    const Value state = send(self, msg::ReadyState);
    if (!state.is_num() || state.as_num() >= kReadyInteractive) return;
    call("SLEEP", num(sleep));
  }
}

// Navigation permission: saved, then granted, before the viewer navigates.
void grant_navigation(const Value& self) {
  slot(self, msg::CanNavigateOld) = slot(self, msg::CanNavigate);
  slot(self, msg::CanNavigate) = yes();
}

// --- creation ---

Value m_init(Call& c) {
  const Value self = c.self();
  send_as(self, kBase, msg::init, declared_params(c, 6));
  slot(self, msg::TmpFiles) = Value::array();
  slot(self, msg::CanNavigate) = yes();
  slot(self, msg::CanNavigateOld) = slot(self, msg::CanNavigate);
  slot(self, msg::HTML) = Value::str("");
  slot(self, msg::HTMLOld) = Value::str("");
  slot(self, msg::URL) = Value();
  slot(self, msg::DocumentTitle) = Value::str("");
  slot(self, msg::StatusText) = Value::str("");
  slot(self, msg::Loading) = no();
  slot(self, msg::PercentLoaded) = num(100);
  slot(self, msg::newest_pages) = num(0);
  put(self, msg::ReCreateHandle, yes());
  return self;
}

// The block of control events 252 and 259: Loading ends, the event is posted.
Value loaded_block(const Value& self, int64_t event) {
  return make_block(
      [](Call& c) {
        const Value viewer = c.captured()[0];
        slot(viewer, msg::Loading) = no();
        post(viewer, c.captured()[1].as_int(), c.arg(2), Value());
        return Value();
      },
      "{|oDisp, cURL| ::Loading := .F., PostAppEvent(nEvent, cURL, NIL, self)}", {self, num(event)});
}

Value m_create(Call& c) {
  const Value self = c.self();
  put(self, msg::CLSID, Value::str("Shell.Explorer"));
  send_as(self, kBase, msg::Create, declared_params(c, 6));
  send(self, msg::SetPos, get(self, msg::Pos));
  send(self, msg::SubscribeEvent, num(252), loaded_block(self, viewer_event::kNavigateComplete));
  send(self, msg::SubscribeEvent, num(259), loaded_block(self, viewer_event::kDocumentComplete));
  send(self, msg::SetPos, get(self, msg::Pos));
  return self;
}

// The pages go with the viewer.
Value m_destroy(Call& c) {
  const Value self = c.self();
  send(self, msg::EraseAllTmpFiles, yes());
  return send_as(self, kBase, msg::Destroy, c.args());
}

Value m_init_class(Call& c) {
  send_as(c.self(), kBase, msg::initClass, c.args());
  ++g_state.init_class_runs;
  return c.self();
}

// --- events ---

// COMDefaultHandler(nDispId, @p1 ... @p10).
Value m_com_default_handler(Call& c) {
  const Value self = c.self();
  const Value id = c.arg(1);
  const int64_t dispid = id.is_num() ? id.as_int() : -1;
  switch (dispid) {
    case 102: post(self, viewer_event::kStatusTextChange, c.arg(2), Value()); return Value();
    case 104: post(self, viewer_event::kDownloadComplete, Value(), Value()); return Value();
    case 106: post(self, viewer_event::kDownloadBegin, Value(), Value()); return Value();
    case 108: post(self, viewer_event::kProgressChange, c.arg(2), c.arg(3)); return Value();
    case 113: post(self, viewer_event::kTitleChange, c.arg(2), Value()); return Value();
    case 200: {
      // Only a logical true cancels the frame's navigation.
      const Value answer = send(self, msg::handleEvent, num(viewer_event::kFrameBeforeNavigate), c.arg(2), c.arg(3));
      c.set(7, Value::logical(is_true(answer)));
      return Value();
    }
    case 201: post(self, viewer_event::kFrameNavigateComplete, c.arg(2), Value()); return Value();
    default: return send_as(self, kBase, msg::COMDefaultHandler, c.args());
  }
}

// HandleEvent(nEvent, mp1, mp2): the event's method, then its block.
Value m_handle_event(Call& c) {
  const Value self = c.self();
  const Value n = c.arg(1);
  for (const EventEntry& e : kEvents) {
    if (!n.is_num() || n.as_num() != static_cast<double>(e.number)) continue;
    const Value mp1 = c.arg(2), mp2 = c.arg(3);
    Value answer = send(self, *e.name, mp1, mp2);
    const Value block = slot(self, *e.name);
    if (block.is_block()) answer = eval_with(block, mp1, mp2, self);
    return e.decides ? answer : self;
  }
  return send_as(self, kBase, msg::handleEvent, c.args());
}

Value m_before_navigate(Call&) { return no(); }

// BeforeNavigate2(oDisp, cURL, nFlags, cFrame, xPost, cHeaders, @lCancel).
Value m_before_navigate2(Call& c) {
  const Value self = c.self();
  const Value answer = send(self, msg::handleEvent, num(viewer_event::kBeforeNavigate), c.arg(2), c.arg(5));
  if (is_true(answer)) {
    c.set(7, yes());
  } else {
    slot(self, msg::PercentLoaded) = num(0);
    c.set(7, no());
  }
  slot(self, msg::CanNavigate) = slot(self, msg::CanNavigateOld);
  return self;
}

Value m_self(Call& c) { return c.self(); }

Value m_status_text_change(Call& c) {
  const Value self = c.self();
  const Value text = c.arg(1);
  const bool is_empty = empty(text);
  if (!is_empty && !text.is_str()) raise_cvp(msg::raiseParameterType, Value::array({text}));
  slot(self, msg::StatusText) = is_empty ? Value::str("") : text;
  return self;
}

// ProgressChange(nProgress, nMax): the percentage, 0 to 100 (a negative
// progress, as the control reports at the end, is 0).
Value m_progress_change(Call& c) {
  const Value self = c.self();
  const Value progress = c.arg(1), max = c.arg(2);
  const Value both = Value::array({progress, max});
  if (c.count() < 2) raise_cvp(msg::raiseParameterCount, both);
  if (!progress.is_num()) raise_cvp(msg::raiseParameterType, both);
  if (!max.is_num()) raise_cvp(msg::raiseParameterType, both);
  if (!progress.is_num() || !max.is_num()) return self;
  int64_t percent = 0;
  if (max.as_num() != 0) {
    const double p = std::trunc(progress.as_num() * 100 / max.as_num());
    percent = std::isfinite(p) ? static_cast<int64_t>(std::clamp(p, 0.0, 100.0)) : 0;
  }
  slot(self, msg::PercentLoaded) = num(percent);
  return self;
}

Value m_document_complete(Call& c) {
  const Value self = c.self();
  slot(self, msg::Loading) = no();
  slot(self, msg::PercentLoaded) = num(100);
  send(self, msg::EraseAllTmpFiles);
  return self;
}

Value m_title_change(Call& c) {
  const Value self = c.self();
  const Value title = c.arg(1);
  if (c.count() < 1) raise_cvp(msg::raiseParameterCount, Value::array({title}));
  if (!title.is_str()) raise_cvp(msg::raiseParameterType, Value::array({title}));
  slot(self, msg::DocumentTitle) = title;
  return self;
}

Value m_frame_before_navigate(Call& c) {
  const Value self = c.self();
  const Value can = slot(self, msg::CanNavigate);
  const Value answer = Value::logical(can.is_log() && !can.as_log());
  slot(self, msg::CanNavigate) = slot(self, msg::CanNavigateOld);
  return answer;
}

// LoadError(cURL, nCode): busy stops the control and tries again, cancelled
// gives up; the codes are compared as signed numbers.
Value m_load_error(Call& c) {
  const Value self = c.self();
  const Value code = c.arg(2);
  if (code.is_num() && code.as_num() == static_cast<double>(kBusyCode)) {
    send(self, msg::Stop);
    return no();
  }
  if (code.is_num() && code.as_num() == static_cast<double>(kCancelledCode)) {
    slot(self, msg::Loading) = no();
    return yes();
  }
  return no();
}

// NavigateError(oDisp, cURL, cFrame, nStatus, @lCancel).
Value m_navigate_error(Call& c) {
  const Value self = c.self();
  const Value answer = send(self, msg::handleEvent, num(viewer_event::kLoadError), c.arg(2), c.arg(4));
  if (is_true(answer)) {
    c.set(5, yes());
    slot(self, msg::Loading) = no();
  } else {
    c.set(5, no());
  }
  send(self, msg::EraseAllTmpFiles);
  return self;
}

// --- showing and navigating ---

// The page's name: the unique name with its extension ".tmp" (in any case)
// made ".htm"; a name without it is used as it is.
std::string page_name(const std::string& unique) {
  constexpr std::string_view kTmp = ".tmp";
  if (unique.size() < kTmp.size()) return unique;
  const std::string_view tail = std::string_view(unique).substr(unique.size() - kTmp.size());
  for (size_t i = 0; i < kTmp.size(); ++i)
    if ((tail[i] | 0x20) != kTmp[i]) return unique;
  return unique.substr(0, unique.size() - kTmp.size()) + ".htm";
}

void record(const Value& self, const std::string& name) {
  call("AADD", slot(self, msg::TmpFiles), Value::str(name));
  Value& newest = slot(self, msg::newest_pages);
  newest = num(newest.as_int() + 1);
}

// SetHTML(xHTML, lNoWait): answers the previous HTML, or the viewer when the
// new one is empty.
Value m_set_html(Call& c) {
  const Value self = c.self();
  const Value previous = slot(self, msg::HTML);
  const Value text = c.arg(1);
  const Value no_wait = c.arg(2).is_nil() ? no() : c.arg(2);
  if (empty(text)) return previous;
  Value html = text;
  if (text.is_object() && is_true(send(text, msg::IsDerivedFrom, Value::str("PlxTag")))) html = send(text, msg::ToHTML);
  slot(self, msg::HTML) = html;
  if (empty(html)) return self;
  // Each SetHTML's names are the newest; the older pages may go.
  slot(self, msg::newest_pages) = num(0);
  std::string page;
  for (int tries = 0; tries < kMaxPageNameTries; ++tries) {
    const Value unique = call("GETUNIQUEFILENAME");
    const std::string name = unique.as_str();
    record(self, name);
    page = page_name(name);
    // The page file is made new, never over a file another viewer still shows.
    if (page == name || name.empty() || create_new_file(page) == 0) break;
  }
  call("FILEWRITE", Value::str(page), html);
  record(self, page);
  send(self, msg::Navigate, Value::str("FILE:" + page), Value(), Value(), no_wait);
  slot(self, msg::Loading) = no();
  return previous;
}

// Navigate(cURL, cPostData, x, lNoWait).
Value m_navigate(Call& c) {
  const Value self = c.self();
  const Value url = c.arg(1), post_data = c.arg(2);
  const bool no_wait = c.arg(4).is_nil() ? true : is_true(c.arg(4));
  const Value both = Value::array({url, post_data});
  if (c.count() < 1) raise_cvp(msg::raiseParameterCount, both);
  if (!url.is_str()) raise_cvp(msg::raiseParameterType, both);
  const bool no_post = empty(post_data);
  if (!no_post && !post_data.is_str()) raise_cvp(msg::raiseParameterType, both);
  if (!no_wait && is_true(send(self, msg::Busy))) wait_ready(self, kPollFirst);
  grant_navigation(self);
  slot(self, msg::Loading) = yes();
  for (int attempt = 1; attempt <= kMaxNavigateAttempts; ++attempt) {
    const Outcome outcome = guarded(break_block(), [&] {
      if (no_post) {
        send(self, msg::CallMethod, Value::str("Navigate"), url);
      } else {
        send(self, msg::CallMethod, Value::str("Navigate"), url, num(0), num(0),
             call("AUTOMATIONBINARYSTRING", post_data),
             Value::str("Content-Type: application/x-www-form-urlencoded\r\n"));
      }
      return Value();
    });
    if (!outcome.broke) break;
    const Value code = outcome.value.is_object() ? get(outcome.value, msg::osCode) : Value();
    if (is_true(send(self, msg::handleEvent, num(viewer_event::kLoadError), url, code))) break;
    if (!no_wait) wait_ready(self, kPollAfterFailure);
  }
  if (!no_wait) wait_ready(self, kPollFirst);
  return self;
}

Value m_is_busy(Call& c) { return send(c.self(), msg::Busy); }

// Back and Forward drop an error of the control's call.
template <bool kBack>
Value m_history(Call& c) {
  const Value self = c.self();
  grant_navigation(self);
  const Value block = kBack ? break_block() : make_block([](Call&) -> Value { brk(Value()); }, "{|| Break()}");
  guarded(block, [&] { return send(self, kBack ? msg::GoBack : msg::GoForward); });
  return self;
}

Value m_home(Call& c) {
  const Value self = c.self();
  grant_navigation(self);
  send(self, msg::GoHome);
  return self;
}

template <const Name* kMethod>
Value m_control_call(Call& c) {
  send(c.self(), msg::CallMethod, Value::str(std::string(kMethod->text())));
  return c.self();
}

// SetURL(cURL) (protected): NIL leaves URL; anything else is stored, a
// non-string after its type error.
Value m_set_url(Call& c) {
  const Value self = c.self();
  const Value url = c.arg(1);
  if (url.is_nil()) return slot(self, msg::URL);
  if (!url.is_str()) raise_cvp(msg::raiseParameterType, Value::array({url}));
  slot(self, msg::URL) = url;
  return url;
}

// EraseAllTmpFiles([lAll]) (protected): erases the recorded files, newest
// last, and forgets each one erased or gone; a file that cannot be erased
// stays recorded for a later call. Without lAll the newest SetHTML's files
// stay: the control may still be loading that page.
Value m_erase_all_tmp_files(Call& c) {
  const Value self = c.self();
  const bool all = is_true(c.arg(1));
  const Value files = slot(self, msg::TmpFiles);
  ArrayData* list = files.as_array();
  if (!list) return self;
  const auto keep = all ? 0 : static_cast<size_t>(std::max<int64_t>(0, slot(self, msg::newest_pages).as_int()));
  for (size_t i = list->items.size() > keep ? list->items.size() - keep : 0; i >= 1; --i) {
    const Value name = list->items[i - 1];
    bool drop = true;
    if (call("FILE", name).as_log()) drop = call("FERASE", name).as_int() != -1;
    if (drop) call("AREMOVE", files, num(static_cast<int64_t>(i)), num(1));
  }
  if (all) slot(self, msg::newest_pages) = num(static_cast<int64_t>(0));
  return self;
}

void define_viewer(ClassBuilder& b) {
  b.inherit(kBase);
  b.var("TmpFiles", attr::protected_var)
      .var("CanNavigate", attr::protected_var)
      .var("CanNavigateOld", attr::protected_var)
      .var("HTML", attr::protected_var)
      .var("HTMLOld", attr::protected_var)
      .var("URL", attr::protected_var)
      .var("DocumentTitle")
      .var("StatusText")
      .var("Loading")
      .var("PercentLoaded");
  for (const EventEntry& e : kEvents) b.var(std::string(e.name->text()));
  b.var("__newest_pages", attr::hidden_var);
  b.method("SetURL", m_set_url, attr::protected_method)
      .method("EraseAllTmpFiles", m_erase_all_tmp_files, attr::protected_method)
      .method("Init", m_init)
      .method("Create", m_create)
      .method("COMDefaultHandler", m_com_default_handler)
      .method("HandleEvent", m_handle_event)
      .method("SetHTML", m_set_html)
      .method("Navigate", m_navigate)
      .method("IsBusy", m_is_busy)
      .method("Back", m_history<true>)
      .method("Forward", m_history<false>)
      .method("Home", m_home)
      .method("Stop", m_control_call<&msg::Stop>)
      .method("Search", m_control_call<&msg::GoSearch>)
      .method("Refresh", m_control_call<&msg::Refresh>)
      .method("Quit", m_self)
      .method("BeforeNavigate", m_before_navigate)
      .method("BeforeNavigate2", m_before_navigate2)
      .method("NavigateComplete", m_self)
      .method("StatustextChange", m_status_text_change)
      .method("ProgressChange", m_progress_change)
      .method("DownloadBegin", m_self)
      .method("DownloadComplete", m_self)
      .method("DocumentComplete", m_document_complete)
      .method("TitleChange", m_title_change)
      .method("FrameBeforeNavigate", m_frame_before_navigate)
      .method("FrameNavigateComplete", m_self)
      .method("LoadError", m_load_error)
      .method("NavigateError", m_navigate_error)
      .method("Destroy", m_destroy)
      .class_method("INITCLASS", m_init_class);
}

}  // namespace

ViewerState& viewer_state() { return g_state; }

int viewer_module_init(int) {
  g_state = ViewerState{};
  return kModuleInitialised;
}

Value fn_cvp_html_viewer(Call&) { return class_function("CvpHTMLViewer", define_viewer); }

}  // namespace cvn::lib::html
