// The handle table: a serial per kind that only grows, and a map of the live ones.
#include "platform/windows/handles.h"

#include <mutex>
#include <unordered_map>

#include "platform/windows/dll.h"

namespace cvn::windows {

namespace {

constexpr uint32_t kMaxSerial = (1u << 27) - 1;  // 11 high bits + 16 low bits, all below 2^31

struct Slot {
  HandleKind kind;
  std::shared_ptr<void> object;
};

struct Table {
  std::mutex mutex;
  std::unordered_map<uint32_t, Slot> live;
  std::array<uint32_t, kHandleKinds> serial{};  // last serial given per kind
  HandleCounts counts{};
};

// Never destroyed, like the other process-wide registries: an object a live
// handle holds (an owning picture) may still release handles at exit.
Table& table() {
  static Table* t = new Table;
  return *t;
}

uint32_t compose(HandleKind kind, uint32_t serial) {
  return ((serial >> 16) << 20) | (static_cast<uint32_t>(kind) << 16) | (serial & 0xFFFFu);
}

bool known_kind(uint32_t k) { return k >= 1 && k < kHandleKinds; }

uint32_t invalid_error(HandleKind kind) {
  return kind == HandleKind::Window ? win_error::invalid_window_handle : win_error::invalid_handle;
}

}  // namespace

HandleKind handle_kind_of(uint32_t handle) {
  const uint32_t k = (handle >> 16) & 0xFu;
  return known_kind(k) && handle < 0x80000000u ? static_cast<HandleKind>(k) : HandleKind{};
}

uint32_t new_handle(HandleKind kind, std::shared_ptr<void> object) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  const size_t k = static_cast<size_t>(kind);
  // A serial whose low half is 0 is skipped, so no handle's low half reads 0.
  uint32_t next = t.serial[k] + 1;
  if ((next & 0xFFFFu) == 0) ++next;
  if (next > kMaxSerial) {
    set_last_error(win_error::not_enough_memory);
    return 0;
  }
  t.serial[k] = next;
  const uint32_t h = compose(kind, next);
  t.live.emplace(h, Slot{kind, std::move(object)});
  ++t.counts[k];
  return h;
}

std::shared_ptr<void> find_handle(uint32_t handle, HandleKind kind) {
  Table& t = table();
  {
    std::lock_guard lock(t.mutex);
    auto it = t.live.find(handle);
    if (it != t.live.end() && it->second.kind == kind) return it->second.object;
  }
  set_last_error(invalid_error(kind));
  return nullptr;
}

bool close_handle(uint32_t handle, HandleKind kind) {
  Table& t = table();
  std::shared_ptr<void> object;  // released outside the lock: a destructor may close more handles
  {
    std::lock_guard lock(t.mutex);
    auto it = t.live.find(handle);
    if (it != t.live.end() && it->second.kind == kind) {
      object = std::move(it->second.object);
      t.live.erase(it);
      --t.counts[static_cast<size_t>(kind)];
      return true;
    }
  }
  set_last_error(invalid_error(kind));
  return false;
}

HandleCounts live_handles() {
  std::lock_guard lock(table().mutex);
  return table().counts;
}

int live_handles(HandleKind kind) { return live_handles()[static_cast<size_t>(kind)]; }

}  // namespace cvn::windows
