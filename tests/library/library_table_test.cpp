// The public-function table against the library's full list of public names, and
// the entry point's attach and detach.
#include <algorithm>
#include <iostream>
#include <span>
#include <set>
#include <string>

#include "library/frame/exception.h"
#include "library/library.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::lib {
namespace {

// One row of the hand-written list that the tests hold the real function table against. `name` is
// the upper-case public name, `declared` the expected parameter count and `flags` exactly one of
// the three kinds below. The row order matters too, because area() cuts slices out of the list by
// position.
struct Expected {
  const char* name;
  int declared;
  uint32_t flags;
};

// Short names for the three kinds. K and V rows both stand for functions that answer a class, and
// such rows must declare 0 parameters.
constexpr uint32_t P = fn_flags::plain;
constexpr uint32_t K = fn_flags::class_function;
constexpr uint32_t V = fn_flags::cvp_class;

// Every public name of the finished library, by area.
constexpr Expected kAll[] = {
    // application frame, error handling, shared helpers
    {"APPSYS", 0, P}, {"DBESYS", 0, P}, {"ERRORSYS", 0, P}, {"APPEXIT", 0, P}, {"LINESPLIT", 2, P},
    {"GETAPPLICATION", 1, P}, {"GETUNIQUEFILENAME", 2, P}, {"SETTIMEREVENT", 2, P}, {"IIDSTR2GUID", 1, P},
    {"HEXSTR2INT", 1, P}, {"STR2UNICODE", 1, P}, {"UNICODE2STR", 1, P}, {"ISUNICODE", 1, P},
    {"EXCEPTION", 0, K}, {"CVPEXCEPTION", 0, K}, {"CVNAPPLICATION", 0, K}, {"CVPAPPLICATION", 0, K},
    // GUI parts and drawing helpers
    {"DISPLAYMODALDLG", 2, P}, {"GETPARENTFORM", 1, P}, {"CENTERCONTROL", 2, P}, {"ISTHEMEACTIVE", 2, P},
    {"GETPOINTERPOS", 0, P}, {"GRAERROR", 1, P}, {"GRASETCOLOR", 3, P}, {"GRASETATTRLINE", 2, P},
    {"GRASETATTRMARKER", 2, P}, {"GRASETATTRAREA", 2, P}, {"GRASETATTRSTRING", 2, P}, {"GRASETFONT", 2, P},
    {"GRASEGDRAWMODE", 2, P}, {"GRAFOCUSRECT", 3, P}, {"GRACAPTIONSTR", 7, P}, {"GRABACKGROUND", 5, P},
    {"GRAEDGE", 6, P}, {"GRAGRADIENT", 5, P}, {"GRAMAKERGBCOLOR", 1, P}, {"GRAISRGBCOLOR", 1, P},
    {"GRAGETRGBINTENSITY", 1, P}, {"TRANSLATESYSCOLOR", 1, P},
    {"CVPDIALOG", 0, V}, {"CVPCRT", 0, V}, {"CVPCOMBOBOX", 0, V}, {"CVPLISTBOX", 0, V}, {"CVPPUSHBUTTON", 0, V},
    {"CVPSPINBUTTON", 0, V}, {"CVPMENUBAR", 0, V}, {"CVPMENU", 0, V}, {"CVPSLE", 0, V}, {"CVPMLE", 0, V},
    {"CVPTREEVIEW", 0, V}, {"CVPTREEVIEWITEM", 0, V}, {"CVP3STATE", 0, V}, {"CVPTABPAGE", 0, V},
    {"CVPSCROLLBAR", 0, V}, {"CVPCHECKBOX", 0, V}, {"CVPRADIOBUTTON", 0, V}, {"CVPSTATIC", 0, V},
    {"CVPPRESSPACE", 0, V}, {"CVPICON", 0, V},
    // ActiveX collections, status bar, tool bar
    {"COLLECTION", 0, K}, {"IMAGELIST", 0, K}, {"LISTIMAGE", 0, K},
    {"CVPSTATUSBAR", 0, V}, {"CVPSTATUSBARPANEL", 0, V}, {"CVPTOOLBAR", 0, V}, {"CVPTOOLBARBUTTON", 0, V},
    {"CVPTOOLBARBUTTONMENUITEM", 0, V},
    // rich-text editor, HTML viewer
    {"CVPRTF", 0, V}, {"CVPHTMLVIEWER", 0, V}, {"FILEWRITE", 2, P},
    // database commands and compatibility functions
    {"FIELDBLOCK", 1, P}, {"FIELDWBLOCK", 2, P}, {"MEMVARBLOCK", 1, P}, {"ANCHORCB", 1, P}, {"SCATTER", 1, P},
    {"GATHER", 1, P}, {"_DBEXPORT", 9, P}, {"DBEXPORT", 9, P}, {"_DBIMPORT", 9, P}, {"DBIMPORT", 9, P},
    {"DBJOIN", 4, P}, {"DBLIST", 10, P}, {"DBSETLISTLINES", 1, P}, {"DBTOTAL", 8, P}, {"DBUPDATE", 4, P},
    {"DBCREATEEXTSTRUCT", 1, P}, {"DBCREATEFROM", 6, P}, {"ADIR", 6, P}, {"AFIELDS", 4, P}, {"AMPM", 1, P},
    {"DAYS", 1, P}, {"ELAPTIME", 2, P}, {"LENNUM", 1, P}, {"SECS", 1, P}, {"TSTRING", 1, P}, {"MOD", 2, P},
    // text-mode data entry and browsing
    {"READSTATUS", 0, K},
    {"READMODAL", 2, P}, {"GETREADER", 1, P}, {"GETAPPLYKEY", 2, P}, {"GETPREVALIDATE", 1, P},
    {"GETPOSTVALIDATE", 1, P}, {"GETDOSETKEY", 2, P}, {"GETACTIVE", 1, P}, {"UPDATED", 0, P},
    {"READEXIT", 1, P}, {"READINSERT", 1, P}, {"READKILL", 1, P}, {"READUPDATED", 1, P}, {"READVAR", 1, P},
    {"DISPSCOREBOARD", 0, P}, {"RANGECHECK", 3, P},
    {"GETEVENTREADER", 1, P}, {"GETHANDLEEVENT", 5, P}, {"GETDOSETEVENT", 5, P}, {"GETLASTACTIVE", 0, P},
    {"GETKILLACTIVE", 0, P}, {"GETLIST", 0, P}, {"GETLISTPOS", 0, P}, {"GETENABLEEVENTS", 1, P},
    {"GETTOMOUSEPOS", 2, P},
    {"TBROWSENEW", 4, P}, {"TBCOLUMNNEW", 2, P}, {"TBROWSEDB", 4, P}, {"DBSKIPPER", 2, P}, {"TBAPPLYKEY", 2, P},
    {"TBHANDLEEVENT", 5, P}, {"TBTOMOUSEPOS", 3, P}, {"BROWSE", 4, P}, {"DBEDIT", 12, P},
    {"_TEXTSAVE", 1, P}, {"_TEXTRESTORE", 0, P}, {"_TYPEFILE", 2, P},
};

// Linear, case-sensitive search by content. The result points into kAll itself, not at a copy, so
// area() can subtract two results to get a distance. An unlisted name gives null, which callers
// must test before use.
const Expected* expected(std::string_view name) {
  for (const Expected& e : kAll)
    if (name == e.name) return &e;
  return nullptr;
}

// Checks the list by itself, before the other tests lean on it: a repeated name would otherwise go
// unnoticed, since expected() stops at the first match.
TEST(ExpectedList, HasTheLibrarysTotals) {
  int plain = 0, klass = 0, cvp = 0;
  std::set<std::string> names;
  for (const Expected& e : kAll) {
    EXPECT_TRUE(names.insert(e.name).second) << "twice: " << e.name;
    EXPECT_EQ(upper(e.name), e.name);
    // The flags are compared whole, not bit by bit, so a row combining two kinds lands in the
    // failure branch instead of being tallied twice.
    if (e.flags == P) {
      ++plain;
    } else if (e.flags == K) {
      ++klass;
    } else if (e.flags == V) {
      ++cvp;
    } else {
      ADD_FAILURE() << e.name << " has flags " << e.flags;
    }
    // A class function is called without arguments to get its class, so a count other than 0 is a
    // mistake in the row.
    if (e.flags != P) {
      EXPECT_EQ(e.declared, 0) << e.name;
    }
  }
  // The tallies add up to the total: 98 + 8 + 27 = 133. A row moved from one kind to another keeps
  // the total but fails two tallies. Adding a public name means raising the total and the tally of
  // its kind.
  EXPECT_EQ(std::size(kAll), 133u);
  EXPECT_EQ(plain, 98);
  EXPECT_EQ(klass, 8);
  EXPECT_EQ(cvp, 27);
}

// Compares in both directions: the loop finds table entries that are not listed or differ from
// their row, and the checks after it find listed names that the table lacks.
TEST(FunctionTable, HoldsOnlyListedNamesWithTheirCountsAndFlags) {
  std::set<std::string> seen;
  for (const FunctionRecord& r : function_table()) {
    SCOPED_TRACE(std::string(r.name));
    EXPECT_TRUE(seen.insert(std::string(r.name)).second) << "entered twice";
    EXPECT_NE(r.entry, nullptr);
    const Expected* e = expected(r.name);
    if (!e) {
      ADD_FAILURE() << "not a public name of the library";
      // There is no row to compare with, and `e` is null here. The failure is non-fatal, so the
      // remaining records are still checked.
      continue;
    }
    EXPECT_EQ(r.declared, e->declared);
    EXPECT_EQ(r.flags, e->flags);
  }
  EXPECT_TRUE(seen.count("EXCEPTION") && seen.count("CVPEXCEPTION"));
  // Every public name of the library is registered.
  for (const Expected& e : kAll) EXPECT_TRUE(seen.count(std::string(e.name))) << e.name << " is missing";
  EXPECT_EQ(seen.size(), std::size(kAll));
}

// The names of one area of the list: from `first` to `last` as listed.
std::span<const Expected> area(std::string_view first, std::string_view last) {
  // Both ends are included. DISPLAYMODALDLG is at index 17 and CVPICON at 58, which gives 58 - 17
  // + 1 = 42 rows. An unlisted end, or ends in the wrong order, gives an empty span.
  const Expected* from = expected(first);
  const Expected* to = expected(last);
  if (!from || !to || to < from) return {};
  return {from, static_cast<size_t>(to - from + 1)};
}

// The GUI parts and drawing helpers are complete: every one of their 42 names
// is in the table with its count and flags.
TEST(FunctionTable, HoldsEveryNameOfTheGuiParts) {
  const auto gui = area("DISPLAYMODALDLG", "CVPICON");
  // Fatal on purpose: a misspelt end would yield an empty span, and the loop below would then pass
  // without checking anything.
  ASSERT_EQ(gui.size(), 42u);
  for (const Expected& e : gui) {
    SCOPED_TRACE(e.name);
    const auto& table = function_table();
    const auto r = std::find_if(table.begin(), table.end(), [&](const FunctionRecord& f) { return f.name == e.name; });
    // Must stop the test here, because the next lines dereference `r`.
    ASSERT_NE(r, table.end()) << "not registered";
    EXPECT_EQ(r->declared, e.declared);
    EXPECT_EQ(r->flags, e.flags);
  }
}

TEST(ModuleInitialisers, HaveNamesAndAnswerThree) {
  std::set<std::string_view> names;
  for (const ModuleRecord& m : module_initialisers()) {
    EXPECT_FALSE(m.name.empty());
    EXPECT_TRUE(names.insert(m.name).second) << m.name;
    ASSERT_NE(m.init, nullptr);
    EXPECT_EQ(m.init(12345), 3) << m.name;
  }
  EXPECT_TRUE(names.count("exception"));
}

// Starts each test detached, with the base fixture's set-up already done. A fatal failure in SetUp
// keeps the test body from running.
class LibraryEntry : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    // Module state outlives a detach: count with it, then start detached.
    ASSERT_EQ(attach(), 1);
    record_live_counts();
    ASSERT_EQ(detach(), 1);
  }
  // Detaches before the base fixture is torn down, whatever state the test left. The answer is
  // ignored because some tests have already detached by then.
  void TearDown() override {
    detach();
    RuntimeTest::TearDown();
  }
};

TEST_F(LibraryEntry, AnswersOneForAttachAndDetachAndZeroOtherwise) {
  EXPECT_EQ(library_entry(kProcessAttach), 1);
  // Tried while attached, so that a wrongly handled value would show up as a lost attachment or a
  // missing function. The call with 7 further down covers the detached state.
  for (int other : {2, 3, -1, 99}) {
    EXPECT_EQ(library_entry(other), 0) << other;
    EXPECT_TRUE(attached()) << "notification " << other << " changed something";
    EXPECT_TRUE(is_function("EXCEPTION"));
  }
  EXPECT_EQ(library_entry(kProcessDetach), 1);
  EXPECT_FALSE(attached());
  EXPECT_EQ(library_entry(7), 0);
  EXPECT_FALSE(is_function("EXCEPTION"));
}

// Follows each table record into the runtime's function registry and out again. The closing error
// count shows that neither step raised a runtime error.
TEST_F(LibraryEntry, AttachRegistersEveryEntryAndDetachRemovesThem) {
  ASSERT_EQ(attach(), 1);
  for (const FunctionRecord& r : function_table()) {
    SCOPED_TRACE(std::string(r.name));
    const FunctionEntry* f = find_function(r.name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->fn, r.entry);
    EXPECT_EQ(f->declared, r.declared);
    EXPECT_EQ(f->flags, r.flags);
    EXPECT_TRUE(f->pushes_frame);
  }
  ASSERT_EQ(detach(), 1);
  for (const FunctionRecord& r : function_table()) EXPECT_FALSE(is_function(r.name)) << r.name;
  EXPECT_EQ(errors().count(), 0u);
}

// Each class function of the GUI parts answers its class, named as registered.
TEST_F(LibraryEntry, TheGuiPartsClassFunctionsAnswerTheirClasses) {
  ASSERT_EQ(attach(), 1);
  for (const Expected& e : area("DISPLAYMODALDLG", "CVPICON")) {
    // Skips the 22 plain functions of the area, which leaves 20 class functions to call.
    if (e.flags != V) continue;
    SCOPED_TRACE(e.name);
    const Value cls = call(e.name);
    ASSERT_TRUE(cls.is_object());
    // Class names are in mixed case, such as "CVPException", while the list is in upper case, so
    // the name is folded before comparing.
    EXPECT_EQ(upper(cls.as_object()->cls->name), e.name);
  }
  EXPECT_EQ(errors().count(), 0u);
}

TEST_F(LibraryEntry, ReadsTheRuntimeVersionWhenAttaching) {
  environment().version = "7.10.0042";
  ASSERT_EQ(attach(), 1);
  EXPECT_EQ(runtime_version(), "7.10.0042");
  environment().version = "8.00.0001";
  // Attaches again with no detach in between: the version has to be read on every attach, not kept
  // from the first.
  ASSERT_EQ(attach(), 1);
  EXPECT_EQ(runtime_version(), "8.00.0001");
}

TEST_F(LibraryEntry, ReattachingResetsModuleStateAndClasses) {
  ASSERT_EQ(attach(), 1);
  // This reference is used across the detach and the second attach, so the checks below see the
  // same state object being reset.
  ExceptionState& s = exception_state();
  EXPECT_EQ(s.base.as_str(), "BASE");
  EXPECT_EQ(s.cvp.as_str(), "CVP");

  // A class created now stores the state's text; spoil the text first.
  s.cvp = Value::str("SPOILT");
  Value first = call("CVPEXCEPTION");
  EXPECT_EQ(s.cvp_init_class_runs, 1);
  // The raised error carries the text the class took when it was created, which makes the stored
  // copy visible from outside.
  send(first, "raiseParameterValue", 1);
  EXPECT_EQ(get(errors().last(), "subSystem").as_str(), "SPOILT");

  ASSERT_EQ(detach(), 1);
  EXPECT_TRUE(find_class("CVPException").is_nil());
  EXPECT_TRUE(find_class("Exception").is_nil());
  ASSERT_EQ(attach(), 1);
  // Attaching has put back the text spoilt above and set the run counter to 0, so the next class
  // creation counts as 1 again.
  EXPECT_EQ(s.cvp.as_str(), "CVP");
  EXPECT_EQ(s.cvp_init_class_runs, 0);

  Value second = call("CVPEXCEPTION");
  // `first` is still held from before the detach, so the two class objects can be compared by
  // identity. A class left over from the first attach would be the same object.
  EXPECT_FALSE(second.identical(first)) << "the class was not created afresh";
  EXPECT_EQ(s.cvp_init_class_runs, 1);
  send(second, "raiseParameterValue", 1);
  // "CVP" instead of "SPOILT" shows that the new class took its text from the reset state.
  EXPECT_EQ(get(errors().last(), "subSystem").as_str(), "CVP");
}

}  // namespace
}  // namespace cvn::lib
