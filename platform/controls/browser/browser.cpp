// The simulated web-browser control. A navigation is a queue of steps, each
// firing one event: run to the end inside the call (synchronous), one per
// step() (stepped), or left after its first event (stuck). A navigation that
// starts while another runs, inside an event handler included, replaces it.
#include "platform/controls/browser/browser.h"

#include <algorithm>

#include "platform/controls/browser/resources.h"
#include "platform/windows/window_system.h"

namespace cvn::controls::browser {

using windows::ComError;
using windows::Variant;
namespace hresult = windows::hresult;

namespace {

// A handler that navigates again from every event cannot keep a pump going for ever.
constexpr int kMaxStepsPerRun = 10000;

// Reads an optional string argument; one that is left out or is not a string counts as empty and
// raises nothing.
std::string text_arg(std::span<Variant> args, size_t i) {
  return i < args.size() && args[i].value.is_str() ? args[i].value.as_str() : std::string();
}

// A NIL argument takes the fallback just as a missing one does, so a caller can skip one in the
// middle of the list.
Variant arg_or(std::span<Variant> args, size_t i, Variant fallback) {
  return i < args.size() && !args[i].is_nil() ? args[i] : fallback;
}

// Post data as bytes: a byte array (its Bytes), a string, or an array of byte values.
std::optional<std::string> post_bytes(const Variant& v) {
  // An object is judged by its Bytes alone: without a non-empty string there, the navigation
  // carries no post data.
  if (v.object) {
    std::optional<Variant> bytes = v.object->get("Bytes", {});
    if (!bytes || !bytes->value.is_str() || bytes->value.as_str().empty()) return std::nullopt;
    return bytes->value.as_str();
  }
  if (v.value.is_str()) {
    if (v.value.as_str().empty()) return std::nullopt;
    return v.value.as_str();
  }
  if (const ArrayData* a = v.value.as_array()) {
    if (a->items.empty()) return std::nullopt;
    std::string out;
    // Only the low eight bits of each item are kept, so 321 (0x141) goes out as byte 65.
    for (const Value& item : a->items) out.push_back(static_cast<char>(item.as_int() & 0xFF));
    return out;
  }
  return std::nullopt;
}

// A request with only its origin and address set; begin() puts in the defaults for flags and
// target frame when it builds the event's arguments.
NavigateRequest plain(std::string how, std::string url) {
  NavigateRequest r;
  r.how = std::move(how);
  r.url = std::move(url);
  return r;
}

// Read after fire(), so that what a handler left in the cancel slot counts. A list too short to
// hold the slot means not cancelled.
bool cancelled(const std::vector<Variant>& args, size_t i) { return i < args.size() && args[i].value.as_log(); }

Document error_page(const std::string& url, int32_t status) {
  Document d;
  d.title = U"The page cannot be displayed";
  d.has_title = true;
  d.blocks.push_back({BlockKind::heading, 1, {{d.title, -1}}});
  d.blocks.push_back({BlockKind::paragraph, 0, {{U"Address: " + from_ansi(url), -1}}});
  d.blocks.push_back({BlockKind::paragraph, 0, {{U"Status: " + from_ansi(std::to_string(status)), -1}}});
  return d;
}

// Runs on a stepping flag and resets it however the step ends.
struct Running {
  // Holds a reference, not a copy, so the flag must outlive the guard. The destructor resets it
  // also when a step throws.
  explicit Running(bool& flag) : flag_(flag) { flag_ = true; }
  ~Running() { flag_ = false; }
  bool& flag_;
};

}  // namespace

WebBrowser::WebBrowser() {
  computed("LocationURL", [this](auto) { return Variant(Value::str(location_url_)); });
  computed("LocationName", [this](auto) { return Variant(Value::str(title())); });
  computed("ReadyState", [this](auto) { return Variant(Value::integer(ready_state_)); });
  computed("Busy", [this](auto) { return Variant(Value::logical(busy_)); });
  // Builds the body shared by both navigate methods. The inner lambda copies the name, because it
  // lives on in the method table after the constructor returns.
  auto navigate = [this](std::string name) {
    return [this, name](std::span<Variant> args) {
      note_call(name, args);
      // The call is logged before this check, so a refused one still shows in the log.
      if (args.empty() || !args[0].value.is_str()) throw ComError{hresult::kInvalidArg, "Navigate needs an address"};
      NavigateRequest r{name, args[0].value.as_str(), arg_or(args, 1, Value::integer(0)), arg_or(args, 2, Value::str("")),
                        false, {}, text_arg(args, 4)};
      if (args.size() > 3) {
        if (auto bytes = post_bytes(args[3])) {
          r.has_post = true;
          r.post = std::move(*bytes);
        }
      }
      begin(Kind::navigate, std::move(r));
      return Variant();
    };
  };
  method("Navigate", navigate("Navigate"));
  method("Navigate2", navigate("Navigate2"));
  method("GoBack", [this](std::span<Variant> args) {
    note_call("GoBack", args);
    if (back_.empty()) throw ComError{hresult::kFail, "no page to go back to"};
    // The address is only read here. commit() pops it once the page has loaded, so a cancelled or
    // replaced GoBack leaves the history as it was.
    begin(Kind::back, plain("GoBack", back_.back()));
    return Variant();
  });
  method("GoForward", [this](std::span<Variant> args) {
    note_call("GoForward", args);
    if (forward_.empty()) throw ComError{hresult::kFail, "no page to go forward to"};
    begin(Kind::forward, plain("GoForward", forward_.back()));
    return Variant();
  });
  method("GoHome", [this](std::span<Variant> args) {
    note_call("GoHome", args);
    begin(Kind::navigate, plain("GoHome", home_url_));
    return Variant();
  });
  method("GoSearch", [this](std::span<Variant> args) {
    note_call("GoSearch", args);
    begin(Kind::navigate, plain("GoSearch", search_url_));
    return Variant();
  });
  method("Refresh", [this](std::span<Variant> args) {
    note_call("Refresh", args);
    // Before the first page there is no address to load again, and the call is only logged.
    if (!location_url_.empty()) begin(Kind::refresh, plain("Refresh", location_url_));
    return Variant();
  });
  method("Stop", [this](std::span<Variant> args) {
    note_call("Stop", args);
    stop();
    return Variant();
  });
  // The hosted control has no application to end.
  method("Quit", [this](std::span<Variant> args) {
    note_call("Quit", args);
    return Variant();
  });
}

WebBrowser::~WebBrowser() {
  // Covers a control destroyed while still attached; after detach() the id is 0 and nothing is
  // removed a second time.
  if (hwnd() && proc_id_) windows::remove_message_proc(hwnd(), proc_id_);
}

void WebBrowser::attach(uint32_t hwnd, windows::ControlSite* site) {
  HostedControl::attach(hwnd, site);
  // The window's procedure holds the control weakly, so it does not keep it alive; messages that
  // come after its end pass on to the next procedure.
  std::weak_ptr<ComObject> weak = weak_from_this();
  proc_id_ = windows::push_message_proc(hwnd, [weak](const windows::Message& m, const windows::NextProc& next) {
    auto self = std::static_pointer_cast<WebBrowser>(weak.lock());
    if (!self) return next(m);
    switch (m.msg) {
      case windows::wm::paint:
        if (auto surface = windows::window_surface(m.hwnd)) self->paint(*surface);
        return 0;
      case windows::wm::lbuttondown:
        return 0;
      case windows::wm::lbuttonup:
        // The low word is x and the high word y, each signed: 0x0014000A is the point (10, 20),
        // and a low word of 0xFFFF is x = -1.
        self->click(static_cast<int16_t>(m.lparam & 0xFFFF), static_cast<int16_t>(m.lparam >> 16));
        return 0;
      default:
        return next(m);
    }
  });
  repaint();
}

std::string_view WebBrowser::event_method(int id) const {
  if (id == dispid::kBeforeNavigate2) return "BeforeNavigate2";
  if (id == dispid::kNavigateError) return "NavigateError";
  return {};
}

void WebBrowser::detach() {
  // Removal needs hwnd(), so it comes before the base class detaches.
  if (hwnd() && proc_id_) windows::remove_message_proc(hwnd(), proc_id_);
  proc_id_ = 0;
  HostedControl::detach();
}

void WebBrowser::set_timing(Timing t) { timing_ = t; }

std::string WebBrowser::title() const {
  if (document_.has_title && !document_.title.empty()) return to_ansi(document_.title);
  return location_url_;
}

std::string WebBrowser::text() const { return to_ansi(document_.text()); }

Variant WebBrowser::self() {
  if (auto me = weak_from_this().lock()) return Variant(me);
  return Variant();
}

void WebBrowser::note_call(std::string name, std::span<const Variant> args) {
  log_.push_back({LogEntry::Kind::call, std::move(name), 0, {args.begin(), args.end()}});
}

// Fires first and logs afterwards, so the entry shows the arguments as the handlers left them.
// Whatever a handler calls or sets off is therefore logged ahead of the event it was handling.
void WebBrowser::emit(int id, std::string name, std::vector<Variant> args) {
  fire(id, args);
  note_event(id, std::move(name), std::move(args));
}

void WebBrowser::note_event(int id, std::string name, std::vector<Variant> args) {
  // The control itself is logged as NIL: the log must not keep it alive.
  for (Variant& v : args)
    if (v.object.get() == this) v = Variant();
  log_.push_back({LogEntry::Kind::event, std::move(name), id, std::move(args)});
}

// Starts a navigation and makes it the current one: the new serial and the emptied queue retire
// the previous one before any event fires, so this holds even if a handler then refuses the new
// one. The request is recorded in either case.
void WebBrowser::begin(Kind kind, NavigateRequest request) {
  requests_.push_back(request);
  const uint64_t serial = ++serial_;
  queue_.clear();
  if (kind != Kind::refresh) {
    std::vector<Variant> args{self(),
                              Value::str(request.url),
                              request.flags.is_nil() ? Variant(Value::integer(0)) : request.flags,
                              request.frame.is_nil() ? Variant(Value::str("")) : request.frame,
                              request.has_post ? Value::str(request.post) : Value(),
                              Value::str(request.headers),
                              Value::logical(false)};
    fire(dispid::kBeforeNavigate2, args);
    // Only the cancel slot is read back. A handler that rewrites the address in the arguments does
    // not change where the navigation goes.
    const bool cancel = cancelled(args, 6);
    note_event(dispid::kBeforeNavigate2, "BeforeNavigate2", std::move(args));
    if (cancel || serial != serial_) return;  // refused, or a handler started another navigation
  }
  // Set only after the refusal check, so a refused request leaves the pending page, the busy flag
  // and the ready state alone.
  pending_ = {kind, request.url, {}};
  busy_ = true;
  ready_state_ = kReadyLoading;
  emit(dispid::kDownloadBegin, "DownloadBegin", {});
  // The DownloadBegin handler may have started another navigation, whose state must not be
  // touched. A stuck one ends here, still busy and loading.
  if (serial != serial_ || timing_ == Timing::stuck) return;
  queue_load(serial);
  if (timing_ == Timing::synchronous) run_queue();
}

// Queues just the fetch; the remaining steps are added once its result is known. Undisturbed, a
// page without frames takes nine steps: the fetch and eight that follow. With frame events on,
// each frame adds one.
void WebBrowser::queue_load(uint64_t serial) {
  queue_.push_back([this, serial] {
    if (serial != serial_) return;
    const std::string url = pending_.url;
    Fetched f = fetch(url);
    loads_.push_back({url, f.path, f.bytes, f.ok, f.ok ? 0 : f.status});
    if (f.ok) {
      pending_.document = parse_document(f.bytes);
    } else {
      std::vector<Variant> args{self(), Value::str(url), Value::str(""), Value::integer(f.status),
                                Value::logical(false)};
      fire(dispid::kNavigateError, args);
      const bool cancel = cancelled(args, 4);
      note_event(dispid::kNavigateError, "NavigateError", std::move(args));
      // Checked before the cancel flag: if the handler navigated elsewhere, stop() would end that
      // new navigation instead of this one.
      if (serial != serial_) return;
      if (cancel) {
        stop();
        return;
      }
      // A failed fetch that still brought a body shows that body; the built-in page stands in only
      // when there is none.
      pending_.document = f.bytes.empty() ? error_page(url, f.status) : parse_document(f.bytes);
    }
    const auto size = static_cast<int64_t>(f.bytes.size());
    // Wraps a follow-up step so that it does nothing once its navigation has been replaced or
    // stopped.
    auto later = [this, serial](std::function<void()> fn) {
      queue_.push_back([this, serial, fn = std::move(fn)] {
        if (serial == serial_) fn();
      });
    };
    later([this, size] { emit(dispid::kProgressChange, "ProgressChange", {Value::integer(0), Value::integer(size)}); });
    later([this, url] { emit(dispid::kStatusTextChange, "StatusTextChange", {Value::str("Opening page " + url + "...")}); });
    later([this, size] { emit(dispid::kProgressChange, "ProgressChange", {Value::integer(size), Value::integer(size)}); });
    later([this] { emit(dispid::kStatusTextChange, "StatusTextChange", {Value::str("")}); });
    later([this, url] {
      const Kind kind = pending_.kind;
      // Committed before the event, so a handler that reads LocationURL already gets the new
      // address. A refresh commits too, but fires no NavigateComplete2, just as it fired no
      // BeforeNavigate2.
      commit();
      if (kind != Kind::refresh) emit(dispid::kNavigateComplete2, "NavigateComplete2", {self(), Value::str(url)});
    });
    // title() is evaluated when the step runs, after the commit, and so gives the new page's title
    // or, lacking one, its address.
    later([this] { emit(dispid::kTitleChange, "TitleChange", {Value::str(title())}); });
    if (frame_events_) {
      // The frames are read now, while the document is still pending; commit() moves it away
      // later. Each step keeps its own copy of address and name.
      for (const Frame& frame : pending_.document.frames) {
        const std::string src = resolve_url(url, frame.src);
        later([this, serial, src, name = frame.name] {
          std::vector<Variant> args{Value::str(src), Value::integer(0), Value::str(name), Value(), Value::str(""),
                                    Value::logical(false)};
          fire(dispid::kFrameBeforeNavigate, args);
          const bool cancel = cancelled(args, 5);
          note_event(dispid::kFrameBeforeNavigate, "FrameBeforeNavigate", std::move(args));
          // The serial is checked again because the handler just fired may have navigated or
          // stopped.
          if (!cancel && serial == serial_)
            emit(dispid::kFrameNavigateComplete, "FrameNavigateComplete", {Value::str(src)});
        });
      }
    }
    later([this] { emit(dispid::kDownloadComplete, "DownloadComplete", {}); });
    later([this, url] {
      // The state changes first, so a DocumentComplete handler finds Busy false and ReadyState
      // complete.
      finish();
      emit(dispid::kDocumentComplete, "DocumentComplete", {self(), Value::str(url)});
    });
  });
}

// Makes the pending page the current one and moves the history with it. On page B with A behind
// it, GoBack pops A from the back list, puts B on the forward list and makes A current; a fresh
// navigation from there empties the forward list and puts A on the back list.
void WebBrowser::commit() {
  switch (pending_.kind) {
    case Kind::navigate:
      // The first navigation has no earlier page, so no empty address enters the history.
      if (!location_url_.empty()) back_.push_back(location_url_);
      forward_.clear();
      break;
    case Kind::back:
      if (!back_.empty()) back_.pop_back();
      forward_.push_back(location_url_);
      break;
    case Kind::forward:
      if (!forward_.empty()) forward_.pop_back();
      back_.push_back(location_url_);
      break;
    case Kind::refresh:
      break;
  }
  location_url_ = pending_.url;
  document_ = std::move(pending_.document);
  pending_.document = {};
  ready_state_ = kReadyInteractive;
  repaint();
}

void WebBrowser::finish() {
  ready_state_ = kReadyComplete;
  busy_ = false;
}

void WebBrowser::stop() {
  queue_.clear();
  // Clearing the queue does not reach the step that is running now; the new serial tells it, after
  // its handler returns, that its navigation is over.
  ++serial_;
  busy_ = false;
  // A stuck control keeps its ready state even when stopped, and one that never navigated stays
  // uninitialized.
  if (timing_ != Timing::stuck && ready_state_ != kReadyUninitialized) ready_state_ = kReadyComplete;
}

bool WebBrowser::step() {
  if (queue_.empty()) return false;
  auto keep = weak_from_this().lock();  // a handler may let the last reference go
  // Taken off the queue before it runs, because the step may itself clear the queue or add to it.
  auto fn = std::move(queue_.front());
  queue_.pop_front();
  fn();
  return true;
}

// Runs steps until the queue is empty or the limit is reached, and answers how many ran; steps
// beyond the limit stay queued.
int WebBrowser::pump() {
  int n = 0;
  while (n < kMaxStepsPerRun && step()) ++n;
  return n;
}

void WebBrowser::run_queue() {
  // Reached when a handler navigates during a synchronous run. The call returns before the new
  // page has loaded, and the outer loop then works through its steps.
  if (running_) return;  // the outer run goes on with the new queue
  Running guard(running_);
  pump();
}

bool WebBrowser::click(int x, int y) {
  for (const LinkBox& box : link_boxes_) {
    // The right and bottom edges lie outside: a box from 10 to 50 takes x from 10 to 49. Where
    // boxes overlap, the first one wins.
    if (x < box.rect.left || x >= box.rect.right || y < box.rect.top || y >= box.rect.bottom) continue;
    // The boxes date from the last paint, while the document may have been replaced since, so the
    // index is checked against the current links.
    if (box.link < 0 || static_cast<size_t>(box.link) >= document_.links.size()) return false;
    const std::string url = resolve_url(location_url_, document_.links[static_cast<size_t>(box.link)].href);
    note_call("Click", {});
    begin(Kind::navigate, plain("Click", url));
    return true;
  }
  return false;
}

void WebBrowser::paint(windows::raster::Surface& s) {
  const std::u32string band =
      document_.has_title && !document_.title.empty() ? document_.title : from_ansi(location_url_);
  // Painting also renews the link boxes that click() tests, so links answer where they were last
  // drawn.
  link_boxes_ = paint_page(s, document_, band);
}

}  // namespace cvn::controls::browser

namespace cvn::controls {

void install_browser() {
  // Both names create the same class, with a new control for each creation.
  for (const char* progid : {"Shell.Explorer", "Shell.Explorer.2"})
    windows::register_progid(progid, [] { return std::make_shared<browser::WebBrowser>(); });
}

}  // namespace cvn::controls
