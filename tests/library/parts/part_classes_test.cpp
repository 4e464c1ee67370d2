// The twenty part classes: each on its one base class with option 0x200, its
// members and methods in definition order with their attribute words, the
// forwarders to the base class, the fixed names, and one class object however
// many threads make it first.
#include <map>
#include <string>
#include <vector>

#include "library/parts/forms.h"
#include "library/parts/plain_parts.h"
#include "tests/library/parts/parts_fixture.h"
#include "tests/support/threads.h"

namespace cvn::lib::testing {
namespace {

struct Entry {
  std::string name;
  uint32_t attrs;
};

struct ClassCase {
  const char* cls;
  const char* base;
  std::vector<Entry> members;
  std::vector<Entry> methods;
};

const std::vector<Entry> kForwarders = {{"INIT", attr::method}, {"INITCLASS", attr::class_method}};

std::vector<ClassCase> class_cases() {
  const std::vector<Entry> form_members = {{"ModalResult", attr::var}, {"IsModal", attr::var}};
  std::vector<ClassCase> cases = {
      {"CvpDialog", "CvpBaseDialog", form_members,
       {{"Init", attr::method}, {"Create", attr::method}, {"ShowModal", attr::method},
        {"HasDisplayFocus", attr::access}, {"SystemPowerStatus", attr::method},
        {"SystemPropertyChanged", attr::method}, {"INITCLASS", attr::class_method}}},
      {"CvpCrt", "CvpBaseCrt", form_members,
       {{"Init", attr::method}, {"Create", attr::method}, {"ShowModal", attr::method},
        {"HasDisplayFocus", attr::access}, {"HandleEvent", attr::method}, {"SystemPowerStatus", attr::method},
        {"SystemPropertyChanged", attr::method}, {"INITCLASS", attr::class_method}}},
  };
  // The methods the later classes add before their forwarders.
  const std::vector<Entry> entry_methods = {
      {"Init", attr::method}, {"Create", attr::method}, {"Configure", attr::method}};
  std::vector<Entry> sle = entry_methods, combobox = entry_methods;
  sle.push_back({"SetCueBanner", attr::assign});
  sle.push_back({"DragEnter", attr::method});
  sle.push_back({"DragDrop", attr::method});
  combobox.push_back({"SetCueBanner", attr::method});
  const std::vector<Entry> push_button = {
      {"SetDrawMode", attr::assign}, {"Init", attr::method}, {"Create", attr::method}, {"HandleEvent", attr::method},
      {"Enter", attr::method},       {"Leave", attr::method}, {"DrawDefault", attr::method}};
  const std::map<std::string, std::vector<Entry>> own = {
      {"CvpPushButton", push_button},
      {"CvpCombobox", combobox},
      {"CvpSLE", sle},
      {"CvpSpinButton", {{"KillInputFocus", attr::method}}},
      {"CvpMLE", {{"DragEnter", attr::method}, {"DragDrop", attr::method}}},
      {"CvpPresSpace",
       {{"DrawCaptionStr", attr::method}, {"DrawFormattedStr", attr::method}, {"DrawGradientFill", attr::method}}},
      {"CvpMenuBar", {{"OnMenuKey", attr::method}}},
      {"CvpTabPage", {{"TabActivate", attr::method}, {"Keyboard", attr::method}}},
      {"CvpIcon",
       {{"Init", attr::method}, {"Destroy", attr::method}, {"Load", attr::method}, {"LoadFile", attr::method},
        {"SaveFile", attr::method}, {"GetIPicture", attr::method}, {"SetIPicture", attr::method},
        {"Draw", attr::method}, {"GetIconInfo", attr::method}, {"GetBitmap", attr::method},
        {"CreateFromHandle", attr::class_method}}},
  };
  for (const parts::PlainPart& p : parts::kPlainParts) {
    std::vector<Entry> methods;
    if (auto it = own.find(std::string(p.name)); it != own.end()) methods = it->second;
    if (p.init_forwarder) methods.push_back(kForwarders[0]);
    methods.push_back(kForwarders[1]);
    std::vector<Entry> members;
    if (p.name == "CvpSLE") members.push_back({"CueBanner", attr::var});
    if (p.name == "CvpPushButton") members.push_back({"DrawMode", attr::var});
    cases.push_back({p.name.data(), p.base.data(), members, methods});
  }
  return cases;
}

const ClassInfo* info_of(const Value& class_object) { return class_object.as_object()->cls; }

TEST_F(PartsTest, EachClassStandsOnItsBaseWithItsMembersAndMethodsInOrder) {
  const auto cases = class_cases();
  ASSERT_EQ(cases.size(), std::size(kPartClasses));
  for (size_t k = 0; k < cases.size(); ++k) {
    const ClassCase& c = cases[k];
    SCOPED_TRACE(c.cls);
    EXPECT_STREQ(c.cls, kPartClasses[k]);  // the table's order
    const Value cls = call(upper(c.cls));
    ASSERT_TRUE(cls.is_object());
    const ClassInfo* info = info_of(cls);
    EXPECT_EQ(info->name, c.cls);  // exactly as registered, "CvpCombobox" with a lower-case b
    EXPECT_EQ(info->option, 0x200u);
    ASSERT_EQ(info->supers.size(), 1u);
    EXPECT_EQ(info->supers[0]->name, c.base);
    ASSERT_EQ(info->own_members.size(), c.members.size());
    for (size_t i = 0; i < c.members.size(); ++i) {
      EXPECT_EQ(info->own_members[i]->name, c.members[i].name);
      EXPECT_EQ(info->own_members[i]->attrs, c.members[i].attrs) << c.members[i].name;
    }
    ASSERT_EQ(info->own_methods.size(), c.methods.size());
    for (size_t i = 0; i < c.methods.size(); ++i) {
      EXPECT_EQ(info->own_methods[i]->name, c.methods[i].name);
      EXPECT_EQ(info->own_methods[i]->attrs, c.methods[i].attrs) << c.methods[i].name;
    }
    EXPECT_TRUE(call(upper(c.cls)).identical(cls));  // later calls find the class
  }
}

TEST_F(PartsTest, InstancesAreDerivedFromTheirBaseAndTheFixedNamesTellMenusApart) {
  for (const ClassCase& c : class_cases()) {
    SCOPED_TRACE(c.cls);
    const Value o = send(call(upper(c.cls)), "New");
    EXPECT_TRUE(send(o, "IsDerivedFrom", S(c.base)).as_log());
    EXPECT_TRUE(send(o, "IsDerivedFrom", S(upper(c.cls))).as_log());  // names match without regard to case
    EXPECT_TRUE(send(o, "IsDerivedFrom", call(upper(c.cls))).as_log());
  }
  const Value menu = send(call("CVPMENU"), "New");
  const Value bar = send(call("CVPMENUBAR"), "New");
  EXPECT_TRUE(send(menu, "IsDerivedFrom", S("CvpMenu")).as_log());
  EXPECT_FALSE(send(menu, "IsDerivedFrom", S("CvpMenuBar")).as_log());
  EXPECT_TRUE(send(bar, "IsDerivedFrom", S("CvpMenuBar")).as_log());
  EXPECT_FALSE(send(bar, "IsDerivedFrom", S("CvpMenu")).as_log());
  const Value page = send(call("CVPTABPAGE"), "New");
  EXPECT_TRUE(send(page, "IsDerivedFrom", call("CVPTABPAGE")).as_log());
  EXPECT_FALSE(send(page, "IsDerivedFrom", call("CVPSTATIC")).as_log());
}

TEST_F(PartsTest, InitPassesEveryArgumentToTheBaseAndAnswersSelf) {
  for (const char* fn : {"CVPSTATIC", "CVPMENU", "CVPDIALOG", "CVPCRT"}) {
    SCOPED_TRACE(fn);
    const Value o = send(call(fn), "New", N(1), NIL(), S("x"));
    ASSERT_TRUE(o.is_object());
    EXPECT_EQ(o.as_object()->cls->name, info_of(call(fn))->name);
    const Value passed = slot(o, "init_args");
    const bool form = std::string(fn) == "CVPDIALOG" || std::string(fn) == "CVPCRT";
    // The forms pass their declared parameters (6 and 7), the others what they got.
    const size_t expected = form ? (std::string(fn) == "CVPCRT" ? 7u : 6u) : 3u;
    ASSERT_EQ(passed.len(), expected);
    EXPECT_EQ(passed.as_array()->items[0].as_int(), 1);
    EXPECT_TRUE(passed.as_array()->items[1].is_nil());
    EXPECT_EQ(passed.as_array()->items[2].as_str(), "x");
  }
  // The icon's Init runs its base's without arguments.
  const Value icon = send(call("CVPICON"), "New", N(1), NIL(), S("x"));
  EXPECT_EQ(slot(icon, "init_args").len(), 0u);
}

TEST_F(PartsTest, OneClassObjectAndOneInitClassUnderConcurrentFirstCalls) {
  constexpr int kThreads = 8;
  std::vector<Value> got(kThreads);
  Gate start;
  run_in_threads(kThreads, [&](int i) {
    if (i == 0) start.release();
    start.wait();
    got[static_cast<size_t>(i)] = call("CVPSTATIC");
  });
  for (const Value& v : got) EXPECT_TRUE(v.identical(got[0]));
  EXPECT_EQ(parts::plain_parts_state().init_class_runs[15], 1);  // CvpStatic
  call("CVPDIALOG");
  call("CVPDIALOG");
  EXPECT_EQ(parts::forms_state().dialog_init_class_runs, 1);
  got.clear();
}

}  // namespace
}  // namespace cvn::lib::testing
