// The device-context lock of a presentation space, as the drawing methods use
// it: LockHDC(nMode, @hDC) answers a token (0: no DC to hand out) and the DC,
// UnlockHDC(token, hDC) gives it back.
#pragma once

#include "library/names.h"
#include "platform/runtime/object.h"
#include "platform/runtime/value.h"

namespace cvn::lib::parts {

// A space hands out one DC per device; a loop that never ends is a broken space.
inline constexpr int kMaxDevices = 256;

struct DcLock {
  Value token;
  Value hdc;
  bool held() const { return token.is_num() && token.as_num() != 0; }
};

inline DcLock lock_hdc(const Value& ps, int mode) {
  const Value cell = ref_to(make<Cell>(Value::integer(0)));
  DcLock l;
  l.token = send(ps, msg::LockHDC, Value::integer(mode), cell);
  l.hdc = cell.deref();
  return l;
}

inline void unlock_hdc(const Value& ps, const DcLock& l) { send(ps, msg::UnlockHDC, l.token, l.hdc); }

}  // namespace cvn::lib::parts
