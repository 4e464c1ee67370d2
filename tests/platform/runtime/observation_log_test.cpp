// The bounded log the layers record into: the newest entries in order once it
// wraps, what went counted, entries filled where they are kept (the oldest
// handed over for reuse), and a capacity changed on the way.
#include "platform/runtime/observation_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cvn {
namespace {

TEST(ObservationLog, KeepsTheNewestInOrderAndCountsWhatWent) {
  ObservationLog<int> log(3);
  for (int i = 1; i <= 2; ++i) log.add(i);
  EXPECT_EQ(log.entries(), (std::vector<int>{1, 2}));
  EXPECT_EQ(log.dropped(), 0u);
  for (int i = 3; i <= 7; ++i) log.add(i);
  EXPECT_EQ(log.entries(), (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(log.dropped(), 4u);
  EXPECT_EQ(log.entries_if([](int e) { return e % 2; }), (std::vector<int>{5, 7}));
  log.clear();
  EXPECT_TRUE(log.entries().empty());
  EXPECT_EQ(log.dropped(), 0u);
  log.add(9);
  EXPECT_EQ(log.entries(), (std::vector<int>{9}));
}

// Once full, the entry to fill is the oldest, with its storage.
TEST(ObservationLog, FillsInPlaceReusingTheOldestEntry) {
  ObservationLog<std::string> log(2);
  std::vector<std::string> seen;
  for (const char* text : {"a", "b", "c", "d"})
    log.add_in_place([&](std::string& slot) {
      seen.push_back(slot);
      slot.assign(text);
    });
  EXPECT_EQ(seen, (std::vector<std::string>{"", "", "a", "b"}));
  EXPECT_EQ(log.entries(), (std::vector<std::string>{"c", "d"}));
}

TEST(ObservationLog, AChangedCapacityKeepsTheNewest) {
  ObservationLog<int> log(4);
  for (int i = 1; i <= 6; ++i) log.add(i);  // 3 4 5 6, wrapped
  log.set_capacity(2);
  EXPECT_EQ(log.entries(), (std::vector<int>{5, 6}));
  EXPECT_EQ(log.dropped(), 4u);
  log.set_capacity(3);
  log.add(7);
  log.add(8);
  EXPECT_EQ(log.entries(), (std::vector<int>{6, 7, 8}));
  log.set_capacity(0);  // at least one
  EXPECT_EQ(log.entries(), (std::vector<int>{8}));
}

}  // namespace
}  // namespace cvn
