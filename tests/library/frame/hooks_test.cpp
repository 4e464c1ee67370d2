// The start-up and shut-down hooks: DbeSys (date format, engines, alerts),
// AppExit (every area committed and closed, a failing one rolled back) and the
// text-mode AppSys (a RootCrt as the application window).
#include <string>
#include <vector>

#include "library/library.h"
#include "platform/runtime/paths.h"
#include "platform/screen/alert.h"
#include "platform/screen/app_window.h"
#include "platform/screen/keyboard.h"
#include "platform/tables/tables.h"
#include "tests/support/temp_dir.h"
#include "tests/support/runtime_fixture.h"

namespace cvn {
namespace {

using namespace cvn::testing;

class HooksTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_EQ(lib::attach(), 1);
    record_live_counts();  // the library's module state lasts
    tables::reset_tables();
    screen::clear_alerts();
    screen::reset_keyboard();
    screen::set_app_window(Value());
    ASSERT_FALSE(dir.path().empty());
    old_dir_ = get_setting(set_id::default_dir);
    set_setting(set_id::default_dir, Value::str(dir.path()));
  }
  void TearDown() override {
    tables::reset_tables();
    screen::clear_alerts();
    screen::reset_keyboard();
    screen::set_app_window(Value());
    set_setting(set_id::default_dir, old_dir_);
    lib::detach();
    RuntimeTest::TearDown();
  }

  static std::vector<std::pair<std::string, bool>> engines() {
    std::vector<std::pair<std::string, bool>> out;
    const Value list = call("DBELIST");
    for (const Value& e : list.as_array()->items)
      out.emplace_back(e.as_array()->items[0].as_str(), e.as_array()->items[1].as_log());
    return out;
  }
  static std::vector<std::string> alert_texts() {
    std::vector<std::string> out;
    for (const screen::AlertRecord& a : screen::alerts()) {
      out.push_back(a.message);
      EXPECT_EQ(a.choices, (std::vector<std::string>{"OK"})) << a.message;
    }
    return out;
  }

  TempDir dir;

 private:
  Value old_dir_;
};

TEST_F(HooksTest, DbeSysSetsTheDateFormatBySetting40) {
  struct Case {
    bool century;
    const char* format;
    const char* shown;
  };
  for (const Case& k : {Case{true, "dd.mm.yyyy", "04.03.2021"}, Case{false, "dd.mm.yy", "04.03.21"}}) {
    SCOPED_TRACE(k.format);
    tables::reset_tables();
    set_setting(set_id::date_format, Value::str("mm/dd/yy"));
    set_setting(set_id::ansi_mode, Value::integer(0));
    set_setting(set_id::century, Value::logical(k.century));
    call("DBESYS");
    EXPECT_EQ(setting_str(set_id::date_format), k.format);
    EXPECT_EQ(call("DTOC", Value::date(Date::from_ymd(2021, 3, 4))).as_str(), k.shown);
    EXPECT_EQ(setting_int(set_id::ansi_mode), 1);
  }
  EXPECT_EQ(errors().count(), 0u);
  EXPECT_TRUE(screen::alerts().empty());
}

TEST_F(HooksTest, DbeSysLoadsTheEnginesWithTheirFlagsAndBuildsDbfntx) {
  EXPECT_TRUE(call("DBESYS").is_nil());
  EXPECT_EQ(engines(), (std::vector<std::pair<std::string, bool>>{
                           {"DBFDBE", true}, {"NTXDBE", true}, {"DELDBE", false}, {"SDFDBE", false}, {"DBFNTX", false}}));
  EXPECT_EQ(call("DBESETDEFAULT").as_str(), "DBFNTX");
  EXPECT_TRUE(screen::alerts().empty());
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(HooksTest, AnEngineThatDoesNotLoadCostsOneAlertAndTheRestComeUp) {
  tables::set_engine_available("DELDBE", false);
  screen::set_scripted_keys({13});
  call("DBESYS");
  EXPECT_EQ(alert_texts(), (std::vector<std::string>{"DELDBE Database-Engine nicht geladen"}));
  EXPECT_EQ(engines(), (std::vector<std::pair<std::string, bool>>{
                           {"DBFDBE", true}, {"NTXDBE", true}, {"SDFDBE", false}, {"DBFNTX", false}}));
  EXPECT_EQ(errors().count(), 0u);
  tables::set_engine_available("DELDBE", true);
}

TEST_F(HooksTest, AnEngineThatCannotBeBuiltCostsItsOwnAlert) {
  tables::set_engine_available("NTXDBE", false);
  screen::set_scripted_keys({13, 13});
  call("DBESYS");
  EXPECT_EQ(alert_texts(), (std::vector<std::string>{"NTXDBE Database-Engine nicht geladen",
                                                     "DBFNTX Database-Engine;konnte nicht erzeugt werden"}));
  EXPECT_EQ(engines(), (std::vector<std::pair<std::string, bool>>{
                           {"DBFDBE", true}, {"DELDBE", false}, {"SDFDBE", false}}));
  tables::set_engine_available("NTXDBE", true);
}

class AppExitTest : public HooksTest {
 protected:
  void SetUp() override {
    HooksTest::SetUp();
    tables::load_standard_engines();
    // Three tables of one record each, every record changed and not yet written.
    for (const char* name : {"one", "two", "three"}) {
      ASSERT_TRUE(call("DBCREATE", name, Value::array({Value::array({Value::str("V"), Value::str("C"), Value::integer(3),
                                                                      Value::integer(0)})}))
                      .as_log());
      call("DBUSEAREA", true, Value(), name);
      call("DBAPPEND");
      call("FIELDPUT", 1, "old");
      call("DBCOMMIT");
      call("FIELDPUT", 1, "new");
    }
    call("DBSELECTAREA", 2);
    errors().clear();
  }
  // What a file holds once it is opened again.
  std::string value_of(const char* file) {
    call("DBUSEAREA", true, Value(), file);
    const std::string v = call("FIELDGET", 1).as_str();
    call("DBCLOSEAREA");
    return v;
  }
  static std::vector<int64_t> open_areas() {
    std::vector<int64_t> out;
    const Value list = call("WORKSPACELIST");
    for (const Value& v : list.as_array()->items) out.push_back(v.as_int());
    return out;
  }
};

TEST_F(AppExitTest, CommitsAndClosesEveryArea) {
  const Value before = error_block();
  EXPECT_TRUE(call("APPEXIT").is_nil());
  EXPECT_TRUE(open_areas().empty());
  EXPECT_TRUE(error_block().identical(before));
  EXPECT_EQ(call("SELECT").as_int(), 2);
  for (const char* f : {"one", "two", "three"}) EXPECT_EQ(value_of(f), "new") << f;
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(AppExitTest, TheSecondAreaFailsToCommitAndIsRolledBackTheOthersAreCommitted) {
  tables::inject_fault(tables::Fault::commit, "TWO");
  const Value before = error_block();
  call("APPEXIT");
  EXPECT_TRUE(open_areas().empty());
  EXPECT_TRUE(error_block().identical(before));
  // Reported once every area is closed, as an explicit commit would report it.
  ASSERT_EQ(errors().count(), 1u);
  EXPECT_EQ(errors().last_gen(), gen::write);
  EXPECT_EQ(get(errors().last(), "operation").as_str(), "DBCOMMIT");
  EXPECT_EQ(value_of("one"), "new");
  EXPECT_EQ(value_of("two"), "old");
  EXPECT_EQ(value_of("three"), "new");
}

// A rollback that fails: AppExit still closes the area and goes on.
Value failing_rollback(Call&) {
  return raise(err::write, {.operation = "DBRROLLBACK"});
}

TEST_F(AppExitTest, AFailingRollbackStillLetsTheCloseAndTheNextAreasHappen) {
  const FunctionEntry* original = find_function("DBRROLLBACK");
  ASSERT_NE(original, nullptr);
  const Native rollback = original->fn;
  define_builtin("DBRROLLBACK", failing_rollback, 0);
  tables::inject_fault(tables::Fault::commit, "TWO");
  const Value before = error_block();
  call("APPEXIT");
  define_builtin("DBRROLLBACK", rollback, 0);
  EXPECT_TRUE(open_areas().empty());
  EXPECT_TRUE(error_block().identical(before));
  ASSERT_EQ(errors().count(), 1u) << "the commit's failure, not the rollback's";
  EXPECT_EQ(get(errors().last(), "operation").as_str(), "DBCOMMIT");
  EXPECT_EQ(value_of("one"), "new");
  EXPECT_EQ(value_of("three"), "new");
}

TEST_F(HooksTest, TextModeAppSysInstallsACreatedRootCrtWithABuffer) {
  for (int type : {1, 2}) {
    SCOPED_TRACE(type);
    screen::set_app_window(Value());
    environment().app_type = type;
    EXPECT_TRUE(call("APPSYS").is_nil());
    const Value w = call("SETAPPWINDOW");
    ASSERT_TRUE(w.is_object());
    EXPECT_EQ(class_name_of(w), "RootCrt");
    EXPECT_TRUE(get(w, "CreateBuffer").as_log());
    EXPECT_EQ(send(w, "Status").as_int(), screen::window_status::create);
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(HooksTest, AppSysOfAnotherApplicationTypeInstallsNothing) {
  for (int type : {0, 4, -1}) {
    environment().app_type = type;
    call("APPSYS");
    EXPECT_TRUE(call("SETAPPWINDOW").is_nil()) << type;
  }
  EXPECT_EQ(errors().count(), 0u);
}

}  // namespace
}  // namespace cvn
