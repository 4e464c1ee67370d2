// The simulated web-browser control ("Shell.Explorer"): navigation with
// history, home and search pages, the ready state, the events of a load in
// their order with the Cancel answers honoured, three timing modes, the page
// drawn into the control's window with its links clickable, and a record of
// every call, event and load for tests.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/browser/document.h"
#include "platform/controls/browser/page_view.h"
#include "platform/windows/com.h"

namespace cvn::controls::browser {

// The events the control fires, by dispatch identifier. The older interface's
// BeforeNavigate (100), NavigateComplete (101) and Quit (103) are never fired.
namespace dispid {
inline constexpr int kStatusTextChange = 102, kDownloadComplete = 104, kDownloadBegin = 106, kProgressChange = 108,
                     kTitleChange = 113, kFrameBeforeNavigate = 200, kFrameNavigateComplete = 201,
                     kBeforeNavigate2 = 250, kNavigateComplete2 = 252, kDocumentComplete = 259,
                     kNavigateError = 271;
}

// ReadyState values.
inline constexpr int kReadyUninitialized = 0, kReadyLoading = 1, kReadyInteractive = 3, kReadyComplete = 4;

// synchronous: a navigation's events all fire inside the call that started it;
// stepped: BeforeNavigate2 (and DownloadBegin) fire inside the call, every
// later event waits for one step(); stuck: after DownloadBegin nothing more
// comes and ReadyState stays below interactive, Stop included.
enum class Timing { synchronous, stepped, stuck };

// What a navigation was asked with; post data unwrapped to its bytes.
struct NavigateRequest {
  std::string how;  // "Navigate", "GoBack", "GoForward", "GoHome", "GoSearch", "Refresh", "Click"
  std::string url;
  windows::Variant flags, frame;
  bool has_post = false;
  std::string post;
  std::string headers;
};

// A page as it was read when it loaded.
struct Loaded {
  std::string url;
  std::string path;   // the file read, for a FILE: address
  std::string bytes;  // what the control got
  bool ok = false;
  int32_t status = 0;  // of a failure
};

// One entry of the control's log: a call it took or an event it fired (with
// the arguments as the site handed them back, Cancel included; the control
// itself, the first argument of some events, is logged as NIL).
struct LogEntry {
  enum class Kind { call, event } kind = Kind::call;
  std::string name;
  int dispid = 0;
  std::vector<windows::Variant> args;
};

class WebBrowser final : public windows::HostedControl {
 public:
  WebBrowser();
  ~WebBrowser() override;

  std::string_view type_name() const override { return "WebBrowser"; }
  windows::ControlSize natural_size() const override { return {320, 240}; }
  void attach(uint32_t hwnd, windows::ControlSite* site) override;
  // BeforeNavigate2 and NavigateError reach the host's part as method calls.
  std::string_view event_method(int id) const override;
  void detach() override;

  // Settings for tests and programs.
  void set_timing(Timing t);
  Timing timing() const { return timing_; }
  void set_home_url(std::string url) { home_url_ = std::move(url); }
  void set_search_url(std::string url) { search_url_ = std::move(url); }
  const std::string& home_url() const { return home_url_; }
  const std::string& search_url() const { return search_url_; }
  void set_ready_state(int state) { ready_state_ = state; }
  // Whether the frames a page names get their events (on by default).
  void set_frame_events(bool on) { frame_events_ = on; }

  // Stepped mode: fires the next waiting event (false when none waits);
  // pump() fires all of them and answers how many.
  bool step();
  int pump();
  size_t pending() const { return queue_.size(); }

  // What the control shows and did.
  int ready_state() const { return ready_state_; }
  bool busy() const { return busy_; }
  const std::string& location_url() const { return location_url_; }
  const Document& document() const { return document_; }
  std::string title() const;  // the page's title, else its address
  std::string text() const;   // the page's text, one block a line
  const std::vector<std::string>& back_history() const { return back_; }
  const std::vector<std::string>& forward_history() const { return forward_; }
  const std::vector<NavigateRequest>& requests() const { return requests_; }
  const std::vector<Loaded>& loads() const { return loads_; }
  const std::vector<LogEntry>& log() const { return log_; }
  void clear_log() { log_.clear(); }
  const std::vector<LinkBox>& link_boxes() const { return link_boxes_; }

  // A click at a point of the window (client pixels, y from the top): a link
  // there is navigated to. Answers whether there was one.
  bool click(int x, int y);

  // Paints the page into the surface (what WM_PAINT does on the window's).
  void paint(windows::raster::Surface& s);

 private:
  enum class Kind { navigate, back, forward, refresh };
  struct Pending {
    Kind kind = Kind::navigate;
    std::string url;
    Document document;
  };

  void begin(Kind kind, NavigateRequest request);
  void queue_load(uint64_t serial);
  void emit(int dispid, std::string name, std::vector<windows::Variant> args);
  void note_call(std::string name, std::span<const windows::Variant> args);
  void note_event(int dispid, std::string name, std::vector<windows::Variant> args);
  void commit();
  void finish();
  void stop();
  void run_queue();
  windows::Variant self();

  Timing timing_ = Timing::synchronous;
  std::string home_url_ = "about:blank";
  std::string search_url_ = "about:blank";
  int ready_state_ = kReadyUninitialized;
  bool busy_ = false;
  bool frame_events_ = true;
  std::string location_url_;
  Document document_;
  Pending pending_;
  uint64_t serial_ = 0;  // of the navigation the queue belongs to
  std::deque<std::function<void()>> queue_;
  bool running_ = false;
  std::vector<std::string> back_, forward_;
  std::vector<NavigateRequest> requests_;
  std::vector<Loaded> loads_;
  std::vector<LogEntry> log_;
  std::vector<LinkBox> link_boxes_;
  int proc_id_ = 0;
};

}  // namespace cvn::controls::browser

namespace cvn::controls {
// Registers "Shell.Explorer" and "Shell.Explorer.2".
void install_browser();
}  // namespace cvn::controls
