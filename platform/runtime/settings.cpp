// The numbered settings, process-wide, with observers for the ones that open files.
#include "platform/runtime/settings.h"

#include <array>
#include <mutex>
#include <vector>

#include "platform/runtime/symbols.h"

namespace cvn {

namespace {

// The kind decides what set_setting accepts. A number that reset() gives no start value, such as
// 38, stays Any and takes whatever is not NIL.
enum class Kind : uint8_t { Any, Logical, Number, Text };

struct Settings {
  std::recursive_mutex mutex;
  std::array<Value, set_id::count> values;
  std::array<Kind, set_id::count> kinds{};
  std::array<std::vector<SettingObserver>, set_id::count> observers;
  Settings() { reset(); }
  void reset();
};

// Takes no lock itself: the constructor runs it before the object is shared, and reset_settings()
// locks around it. Observers stay registered and are not called.
void Settings::reset() {
  using namespace set_id;
  values.fill(Value());
  kinds.fill(Kind::Any);
  auto L = [&](int n, bool b) { values[n] = Value::logical(b); kinds[n] = Kind::Logical; };
  auto N = [&](int n, int v) { values[n] = Value::integer(v); kinds[n] = Kind::Number; };
  auto C = [&](int n, const char* s) { values[n] = Value::str(s); kinds[n] = Kind::Text; };
  L(exact, false); L(fixed, false); N(decimals, 2); C(date_format, "mm/dd/yy"); N(epoch, 1900);
  C(path, ""); C(default_dir, ""); L(exclusive, true); L(softseek, false); L(unique, false);
  L(deleted, false); L(cancel, true); N(debug, 0); N(typeahead, 50); C(color, "W/N,N/W,N,N,N/W");
  N(cursor, 1); L(console, true); L(alternate, false); C(alt_file, ""); C(device, "SCREEN");
  L(extra, false); C(extra_file, ""); L(printer, false); C(printer_file, ""); N(margin, 0);
  L(bell, false); L(confirm, false); L(escape, true); L(insert, false); L(exit, false);
  L(intensity, true); L(scoreboard, true); L(delimiters, false); C(delim_chars, "::"); L(wrap, false);
  N(message, 0); L(mcenter, false); L(century, false); N(ansi_mode, 0); N(oem_codepage, 0);
  L(events_to_source, false); L(tilde_mnemonic, true);
}

Settings& settings() {
  static auto* s = new Settings;  // never destroyed
  return *s;
}

// Slot 0 of the arrays exists but is refused, so 1 to 63 are usable.
bool valid(int n) { return n >= 1 && n < set_id::count; }

}  // namespace

Value get_setting(int n) {
  if (!valid(n)) return Value();
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  return s.values[n];
}

Value set_setting(int n, const Value& x_in, bool additive) {
  if (!valid(n)) return Value();
  Settings& s = settings();
  Value x = x_in.deref();
  Value old;
  std::vector<SettingObserver> obs;
  {
    std::lock_guard lock(s.mutex);
    old = s.values[n];
    // A NIL makes the call a plain query, so it ends before any observer is told.
    if (x.is_nil()) return old;
    Kind k = s.kinds[n];
    // Case does not matter: "on" is stored as a true logical, while "yes" changes nothing and
    // reaches no observer.
    if (k == Kind::Logical && x.is_str()) {
      std::string u = upper(x.as_str());
      if (u == "ON") x = Value::logical(true);
      else if (u == "OFF") x = Value::logical(false);
      else return old;
    }
    // A value of the wrong kind for a typed setting leaves it unchanged.
    if ((k == Kind::Logical && !x.is_log()) || (k == Kind::Number && !x.is_num()) ||
        (k == Kind::Text && !x.is_str()))
      return old;
    s.values[n] = x;
    // The list is copied so that observers run with the mutex released, and one that registers
    // another cannot disturb the loop. The value is already stored by then: an observer that
    // raises leaves it in place and keeps later observers from running. They are also called when
    // the new value equals the old.
    obs = s.observers[n];
  }
  for (auto& fn : obs) fn(n, old, additive);
  return old;
}

// These three convert without a check and rely on the kind test in set_setting, so each suits only
// numbers of its own kind.
bool setting_on(int n) { return get_setting(n).as_log(); }
int setting_int(int n) { return static_cast<int>(get_setting(n).as_int()); }
std::string setting_str(int n) { return get_setting(n).as_str(); }

// The observer hears of later changes only, not the current value, and there is no way here to
// remove it.
void observe_setting(int n, SettingObserver fn) {
  if (!valid(n)) return;
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  s.observers[n].push_back(std::move(fn));
}

void reset_settings() {
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  s.reset();
}

}  // namespace cvn
