// DllLoad, DllCall and DllUnload over the table of simulated entries: name and
// handle resolution, argument marshalling by 32-bit layouts, write-back of
// by-reference arguments, and the call log.
#include "platform/windows/dll.h"

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/runtime/errors.h"
#include "platform/runtime/observation_log.h"
#include "platform/windows/bitmap_resources.h"
#include "platform/windows/handles.h"
#include "platform/windows/icons.h"
#include "platform/windows/oleaut32.h"
#include "platform/windows/profile.h"
#include "platform/windows/window_system.h"

namespace cvn::windows {

struct ApiCallAccess {
  static ApiArgs make(size_t n) {
    ApiArgs a;
    a.slots_.resize(n);
    return a;
  }
  static void set_null(ApiArgs& a, size_t i) { a.slots_[i].null = true; }
  static void set_buffer(ApiArgs& a, size_t i) { a.slots_[i].is_buffer = true; }
};

namespace {

struct Entry {
  std::vector<Param> params;
  ApiFn fn;
  int convention = kConventionStdcall;
};

ModuleState always_loaded() { return ModuleState::Loaded; }

struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Dll {
  std::string name;  // "KERNEL32.DLL"
  uint32_t handle;
  ModuleState (*state)() = always_loaded;
  int loads = 0;  // the program's, not yet undone
  std::unordered_map<std::string, Entry, NameHash, std::equal_to<>> entries;  // looked up on every call

  bool present() const { return state() != ModuleState::Missing; }
  bool in_process() const { return loads > 0 || state() == ModuleState::Loaded; }
};

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<Dll>, std::less<>> dlls;  // by canonical name
  ObservationLog<DllLogEntry> log;
};

Registry& registry() {
  static Registry r;
  return r;
}

thread_local uint32_t t_last_error = 0;

constexpr std::string_view kExeName = "CVN.EXE";

// "kernel32", "Kernel32.dll", "C:\\Windows\\kernel32.DLL" -> "KERNEL32.DLL";
// "app." -> "APP"; "" stays "" and names nothing.
std::string canonical(std::string_view name) {
  const size_t slash = name.find_last_of("\\/");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (name.empty()) return {};
  std::string s(name);
  for (char& ch : s) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  if (s.back() == '.')
    s.pop_back();
  else if (s.find('.') == std::string::npos)
    s += ".DLL";
  return s;
}

Dll* find_dll_locked(std::string_view name) {
  Registry& r = registry();
  // A name given as the table has it needs no canonical form: keys are their own.
  auto it = r.dlls.find(name);
  if (it == r.dlls.end()) it = r.dlls.find(canonical(name));
  return it == r.dlls.end() ? nullptr : it->second.get();
}

Dll* find_handle_locked(uint32_t handle) { return find_as<Dll>(handle, HandleKind::Module).get(); }

// A load or an unload, logged in the entry the log keeps (its storage reused):
// `arg` is what the built-in was given, both before and after.
void log_locked(DllLogEntry::Kind kind, std::string_view dll, uint32_t handle, const Value& arg, Value result) {
  registry().log.add_in_place([&](DllLogEntry& e) {
    e.kind = kind;
    e.dll.assign(dll);
    e.handle = handle;
    e.function.clear();
    e.convention = 0;
    e.in.assign(1, arg);
    e.out.assign(1, arg);
    e.result = std::move(result);
  });
}

Dll& module_locked(std::string_view name) {
  auto& slot = registry().dlls[canonical(name)];
  if (!slot) {
    slot = std::make_unique<Dll>();
    slot->name = canonical(name);
    // The registry owns the module; its handle, one per module for the run, only points at it.
    slot->handle = new_handle(HandleKind::Module, std::shared_ptr<void>(std::shared_ptr<void>(), slot.get()));
  }
  return *slot;
}

uint32_t fail(uint32_t code) {
  set_last_error(code);
  return 0;
}

// --- KERNEL32's module entries, over the same table -------------------------

// GetModuleHandleA(lpModuleName): NULL (and "") is the program's own module; a
// module the process has not loaded answers 0.
uint32_t get_module_handle(ApiArgs& a) {
  if (a.null(0) || a.bytes(0).empty() || a.bytes(0)[0] == '\0') return exe_module();
  const std::string name = a.bytes(0).substr(0, a.bytes(0).find('\0'));
  std::lock_guard lock(registry().mutex);
  const Dll* d = find_dll_locked(name);
  if (!d || !d->in_process()) return fail(win_error::mod_not_found);
  return d->handle;
}

// LoadLibraryA(lpLibFileName): one more load of a module on the machine.
uint32_t load_library(ApiArgs& a) {
  if (a.null(0)) return fail(win_error::invalid_parameter);
  const std::string name = a.bytes(0).substr(0, a.bytes(0).find('\0'));
  std::lock_guard lock(registry().mutex);
  Dll* d = find_dll_locked(name);
  if (!d || !d->present()) return fail(win_error::mod_not_found);
  ++d->loads;
  return d->handle;
}

// FreeLibrary(hLibModule): undoes one program load; the process's own hold on a
// module is not the program's to release.
uint32_t free_library(ApiArgs& a) {
  std::lock_guard lock(registry().mutex);
  Dll* d = find_handle_locked(a.dword(0));
  if (!d) return 0;
  if (d->loads == 0) return fail(win_error::invalid_handle);
  --d->loads;
  return 1;
}

Value raise_dll(std::string_view operation, const Call& c, ErrorKind kind, int os_code, std::string filename = {}) {
  std::vector<Value> args;
  for (const Value& v : c.args()) args.push_back(v.deref());
  return raise(kind, {.operation = std::string(operation),
                      .args = Value::array(std::move(args)),
                      .filename = std::move(filename),
                      .os_code = os_code,
                      .can_default = true});

}

// A number as a 32-bit caller passes it (a logical as 0 or 1, NIL as 0).
uint32_t to_dword(const Value& v) {
  if (v.is_log()) return v.as_log() ? 1u : 0u;
  return dword_of(v);
}

bool is_null_pointer(const Value& v) { return v.is_nil() || (v.is_num() && to_dword(v) == 0); }

// Fills `out` from the call's arguments 4.. per the entry's parameters; false for
// a mismatch (the caller raises).
bool marshal(const Call& c, const std::vector<Param>& params, ApiArgs& out) {
  for (size_t i = 0; i < params.size(); ++i) {
    const int k = static_cast<int>(i) + 4;
    const Value v = c.arg(k);
    switch (params[i]) {
      case Param::Dword:
        if (!(v.is_num() || v.is_log() || v.is_nil())) return false;
        out.target(i) = to_dword(v);
        break;
      case Param::InBuffer:
      case Param::OutBuffer:
        if (v.is_str()) {
          out.buffer(i) = v.as_str();
        } else if (is_null_pointer(v)) {
          ApiCallAccess::set_null(out, i);
        } else {
          return false;  // any other number would be a wild pointer
        }
        break;
      case Param::Lparam:
        if (v.is_str()) {
          out.buffer(i) = v.as_str();
          ApiCallAccess::set_buffer(out, i);
        } else if (v.is_num() || v.is_log() || v.is_nil()) {
          out.target(i) = to_dword(v);
        } else {
          return false;
        }
        break;
      case Param::DwordPtr:
        if (v.is_num() && c.is_ref(k)) {
          out.target(i) = to_dword(v);
        } else if (is_null_pointer(v)) {
          ApiCallAccess::set_null(out, i);
        } else {
          return false;
        }
        break;
    }
  }
  return true;
}

void write_back(const Call& c, const std::vector<Param>& params, ApiArgs& a) {
  for (size_t i = 0; i < params.size(); ++i) {
    const int k = static_cast<int>(i) + 4;
    if (!c.is_ref(k) || a.null(i)) continue;
    if (params[i] == Param::OutBuffer || (params[i] == Param::Lparam && a.is_buffer(i)))
      c.set(k, Value::str(a.buffer(i)));
    if (params[i] == Param::DwordPtr) c.set(k, Value::integer(a.int32(i)));
  }
}

// The arguments after the entry name, into `out` (its storage reused).
void args_after_name(const Call& c, std::vector<Value>& out) {
  out.clear();
  for (int k = 4; k <= c.count(); ++k) out.push_back(c.arg(k));
}

}  // namespace

void register_api(std::string_view dll, std::string_view entry, std::vector<Param> params, ApiFn fn,
                  int convention) {
  std::lock_guard lock(registry().mutex);
  module_locked(dll).entries[std::string(entry)] = Entry{std::move(params), std::move(fn), convention};
}

void register_module(std::string_view name, ModuleState (*state)()) {
  std::lock_guard lock(registry().mutex);
  module_locked(name).state = state;
}

uint32_t module_handle(std::string_view name) {
  std::lock_guard lock(registry().mutex);
  const Dll* d = find_dll_locked(name);
  return d ? d->handle : 0;
}

std::string loaded_module_name(uint32_t handle) {
  std::lock_guard lock(registry().mutex);
  const Dll* d = find_handle_locked(handle);
  if (d && d->in_process()) return d->name;
  set_last_error(win_error::invalid_handle);
  return {};
}

uint32_t exe_module() {
  std::lock_guard lock(registry().mutex);
  return module_locked(kExeName).handle;
}

uint32_t last_error() { return t_last_error; }
void set_last_error(uint32_t code) { t_last_error = code; }

std::vector<DllLogEntry> dll_log() { return registry().log.entries(); }

std::vector<DllLogEntry> dll_calls(std::string_view function) {
  return registry().log.entries_if(
      [&](const DllLogEntry& e) { return e.kind == DllLogEntry::Kind::Call && e.function == function; });
}

size_t dll_log_dropped() { return registry().log.dropped(); }

void clear_dll_log() { registry().log.clear(); }

int dll_load_count(std::string_view dll) {
  std::lock_guard lock(registry().mutex);
  const Dll* d = find_dll_locked(dll);
  return d ? d->loads : -1;
}

void reset_dlls() {
  std::lock_guard lock(registry().mutex);
  for (auto& [name, dll] : registry().dlls) dll->loads = 0;
  registry().log.clear();
}

Value fn_dll_load(Call& c) {
  const Value name = c.arg(1);
  if (!name.is_str()) return raise_args_of("DLLLOAD", c);
  {
    std::lock_guard lock(registry().mutex);
    Dll* d = find_dll_locked(name.as_str());
    if (d && d->present()) {
      ++d->loads;
      log_locked(DllLogEntry::Kind::Load, d->name, d->handle, name, Value::integer(d->handle));
      return Value::integer(d->handle);
    }
    log_locked(DllLogEntry::Kind::Load, canonical(name.as_str()), 0, name, Value::integer(0));
  }
  raise_dll("DLLLOAD", c, err::open, static_cast<int>(win_error::mod_not_found), name.as_str());
  return Value::integer(0);
}

Value fn_dll_unload(Call& c) {
  const Value handle = c.arg(1);
  if (!handle.is_num()) return raise_args_of("DLLUNLOAD", c);
  {
    std::lock_guard lock(registry().mutex);
    Dll* d = find_handle_locked(to_dword(handle));
    if (d && d->loads > 0) {
      --d->loads;
      log_locked(DllLogEntry::Kind::Unload, d->name, d->handle, handle, Value::logical(true));
      return Value::logical(true);
    }
  }
  raise_dll("DLLUNLOAD", c, err::arg_value, 6);  // ERROR_INVALID_HANDLE
  return Value::logical(false);
}

Value fn_dll_call(Call& c) {
  const Value target = c.arg(1);
  const Value convention = c.arg(2);
  const Value function = c.arg(3);
  if (!(target.is_str() || target.is_num()) || !convention.is_num() || !function.is_str())
    return raise_args_of("DLLCALL", c);
  const int conv = static_cast<int>(convention.as_int());
  if (conv != kConventionCdecl && conv != kConventionStdcall) return raise_args_of("DLLCALL", c, err::arg_value);

  const std::string* dll_name = nullptr;  // the module's own, which lives for the run
  uint32_t handle = 0;
  const Entry* entry = nullptr;
  bool known_dll = false;
  {
    std::lock_guard lock(registry().mutex);
    // A name reaches any module on the machine (the call loads it for itself); a
    // handle only one the process has loaded: an unloaded handle is no handle.
    Dll* d = target.is_str() ? find_dll_locked(target.as_str()) : find_handle_locked(to_dword(target));
    if (d && (target.is_str() ? !d->present() : !d->in_process())) d = nullptr;
    if (d) {
      known_dll = true;
      dll_name = &d->name;
      handle = target.is_num() ? d->handle : 0;
      auto it = d->entries.find(function.as_str());
      if (it != d->entries.end()) entry = &it->second;  // entries are never removed
    }
  }
  if (!known_dll) {
    if (target.is_str())
      return raise_dll("DLLCALL", c, err::open, static_cast<int>(win_error::mod_not_found), target.as_str());
    return raise_dll("DLLCALL", c, err::arg_value, 6);  // ERROR_INVALID_HANDLE
  }
  if (!entry) return raise_dll("DLLCALL", c, err::no_function, static_cast<int>(win_error::proc_not_found));
  // The caller's convention must be the entry's: the other one would unbalance the stack.
  if (conv != entry->convention) return raise_dll("DLLCALL", c, err::arg_value, 0);
  // A 32-bit entry takes exactly its parameters: more or fewer would unbalance the stack.
  if (static_cast<size_t>(c.count() - 3 < 0 ? 0 : c.count() - 3) != entry->params.size())
    return raise_dll("DLLCALL", c, err::arg_count, 0);

  ApiArgs args = ApiCallAccess::make(entry->params.size());
  if (!marshal(c, entry->params, args)) return raise_dll("DLLCALL", c, err::arg_type, 0);

  // What the log shows as the arguments that came: the same as after the call
  // unless one was passed by reference (written back), then kept aside first.
  std::vector<Value> before;
  for (int k = 4; k <= c.count(); ++k)
    if (c.is_ref(k)) {
      args_after_name(c, before);
      break;
    }
  const uint32_t raw = entry->fn(args);
  write_back(c, entry->params, args);
  // Results read as signed 32-bit numbers, as a 32-bit caller receives them.
  const Value result = Value::integer(static_cast<int32_t>(raw));
  {
    std::lock_guard lock(registry().mutex);
    // Logged when it has ended (calls it made come first), in an entry whose storage is reused.
    registry().log.add_in_place([&](DllLogEntry& e) {
      e.kind = DllLogEntry::Kind::Call;
      e.dll.assign(*dll_name);
      e.handle = handle;
      e.function.assign(function.as_str());
      e.convention = conv;
      args_after_name(c, e.out);
      if (before.empty())
        e.in = e.out;
      else
        e.in.swap(before);
      e.result = result;
    });
  }
  return result;
}

void install_windows() {
  static std::once_flag once;
  std::call_once(once, [] {
    {
      std::lock_guard lock(registry().mutex);
      module_locked(kExeName);
      for (const char* system : {"OLEAUT32", "MSIMG32"}) module_locked(system);  // always there, entries or not
    }
    register_kernel32();
    register_api("KERNEL32", "GetModuleHandleA", {Param::InBuffer}, get_module_handle);
    register_api("KERNEL32", "LoadLibraryA", {Param::InBuffer}, load_library);
    register_api("KERNEL32", "FreeLibrary", {Param::Dword}, free_library);
    register_advapi32();
    register_cvnui1();
    register_profile_entries();
    register_user32();
    register_gdi32();
    register_msimg32();
    register_icons();
    register_oleaut32();
    register_standard_strips();
  });
  define_builtin("DLLLOAD", fn_dll_load, 1);
  define_builtin("DLLCALL", fn_dll_call, 3);
  define_builtin("DLLUNLOAD", fn_dll_unload, 1);
}

}  // namespace cvn::windows
