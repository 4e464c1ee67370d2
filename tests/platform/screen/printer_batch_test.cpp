// Printer batches: the printer file gets its bytes in blocks while one is open,
// every byte in order once it ends or output settings change; devices at once.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/screen/channels_fixture.h"

namespace cvn::screen {
namespace {

using cvn::testing::ev;

// Output to the printer only.
class PrinterBatchTest : public ChannelsTest {
 protected:
  void SetUp() override {
    ChannelsTest::SetUp();
    set_setting(set_id::console, Value::logical(false));
    set_setting(set_id::printer, Value::logical(true));
  }
};

TEST_F(PrinterBatchTest, EveryByteReachesTheFileInOrderWhenTheBatchEnds) {
  // The same output once written at once, once in a batch: the same bytes.
  auto print = [] {
    call("QQOUT", Value::str("head "));
    for (int i = 0; i < 20000; ++i) call("QOUT", Value::str(std::to_string(i)), Value::integer(i));  // beyond a block
  };
  ev("Set(24, 'plain.prn')");
  print();
  EXPECT_EQ(file("plain.prn").substr(0, 5), "head ");  // outside a batch: at once
  ev("Set(24, 'batch.prn')");
  set_printer_pos(0, 0);
  begin_printer_batch();
  begin_printer_batch();  // nested: the outer end writes the rest
  print();
  end_printer_batch();
  EXPECT_GE(file("batch.prn").size(), size_t{64} << 10);  // whole blocks went on the way
  end_printer_batch();
  const std::string plain = file("plain.prn");
  EXPECT_GT(plain.size(), size_t{200000});
  EXPECT_EQ(file("batch.prn"), plain);
  EXPECT_EQ(printer_row(), 20000);
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(PrinterBatchTest, ClosingTheFileOrChangingWhereOutputGoesWritesWhatIsHeld) {
  const int settings[] = {set_id::printer, set_id::console, set_id::alternate, set_id::device, set_id::printer_file};
  for (int n : settings) {
    SCOPED_TRACE("setting " + std::to_string(n));
    ev("Set(24, 'held.prn')");
    begin_printer_batch();
    ev("QQOut('held')");
    if (n == set_id::device) {
      set_setting(n, Value::str("SCREEN"));
    } else if (n == set_id::printer_file) {
      set_setting(n, Value::str(""));
    } else {
      set_setting(n, get_setting(n));
    }
    EXPECT_EQ(file("held.prn"), "held");
    end_printer_batch();
    set_setting(set_id::printer_file, Value::str(""));
    set_setting(set_id::printer, Value::logical(true));
    set_setting(set_id::console, Value::logical(false));
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(PrinterBatchTest, ADeviceIsWrittenAtOnceAndItsFailureRaisesThere) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  ev("Set(24, '/dev/full')");
  begin_printer_batch();
  ev("QQOut('no room')");
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), gen::write);
  EXPECT_EQ(get(errors().last(), "filename").as_str(), "/dev/full");
  end_printer_batch();
  EXPECT_EQ(errors().count(), 1u);  // nothing held back to fail again
}

}  // namespace
}  // namespace cvn::screen
