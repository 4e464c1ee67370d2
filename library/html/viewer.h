// CvpHTMLViewer: a part hosting the web-browser control that shows HTML text
// (through temporary page files) or any address, navigates back, forward and
// home, and turns the control's events into the application events
// 1049326-1049336, three of them answered at once.
#pragma once

#include "platform/runtime/call.h"
#include "platform/runtime/value.h"

namespace cvn::lib::html {

// The application events of the viewer.
namespace viewer_event {
inline constexpr int64_t kBeforeNavigate = 1049326, kNavigateComplete = 1049327, kDocumentComplete = 1049328,
                         kLoadError = 1049329, kStatusTextChange = 1049330, kProgressChange = 1049331,
                         kDownloadBegin = 1049332, kDownloadComplete = 1049333, kTitleChange = 1049334,
                         kFrameBeforeNavigate = 1049335, kFrameNavigateComplete = 1049336;
}

// Navigate's attempts after failures, and each ready-state wait's limit in the
// runtime's sleep units (hundredths of a second) asked of Sleep.
inline constexpr int kMaxNavigateAttempts = 3;
inline constexpr int kMaxWaitHundredths = 500;
// SetHTML's tries for a page name no file has yet.
inline constexpr int kMaxPageNameTries = 10;

struct ViewerState {
  int init_class_runs = 0;
};

ViewerState& viewer_state();
int viewer_module_init(int ignored);

Value fn_cvp_html_viewer(Call& c);  // CvpHTMLViewer()

}  // namespace cvn::lib::html
