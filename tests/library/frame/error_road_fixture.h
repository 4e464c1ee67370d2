// The fixture of the error-road tests: the library attached, a fresh temporary
// directory as the current one, console output captured, a fixed clock,
// version, operating system and application name.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/frame/error_handler.h"
#include "library/library.h"
#include "platform/runtime/runtime.h"
#include "platform/screen/console.h"
#include "tests/support/runtime_fixture.h"

namespace cvn::lib {

class ErrorRoadTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_EQ(library_entry(kProcessAttach), 1);
    record_live_counts();  // the library's module state lasts
    std::error_code ec;
    old_cwd_ = std::filesystem::current_path(ec);
    // Memory-backed when there is such a place: some tests make a thousand directories.
    const bool shm = std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0;
    std::string tmpl = (shm ? std::string("/dev/shm") : temp_dir()) + "/cvn-error-road-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    previous_sink_ = screen::set_console_sink(screen::ConsoleSink{[this](std::string_view b) { out_ += b; },
                                                                  [this](std::string_view b) { err_ += b; }});
    Environment& env = environment();
    env.clock = [] { return LocalTime{Date::from_ymd(2024, 3, 9), 13 * 3600 + 5 * 60 + 7.25}; };
    env.version = "2.00.1234";
    env.os = "Testsystem";
    env.os_version = "05.01.2600";
    env.app_name = "KUNDEN";
    env.app_type = 2;
    set_error_level(0);
    set_dos_error(0);
  }
  void TearDown() override {
    set_error_level(0);
    set_dos_error(0);
    screen::set_console_sink(previous_sink_);
    library_entry(kProcessDetach);
    RuntimeTest::TearDown();
    std::error_code ec;
    if (!old_cwd_.empty()) std::filesystem::current_path(old_cwd_, ec);
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  // A file of the temporary directory, or "" when there is none.
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& name) const {
    std::error_code ec;
    return std::filesystem::exists(dir_ + "/" + name, ec);
  }
  void make_dir(const std::string& name) const { std::filesystem::create_directory(dir_ + "/" + name); }

  // An error as the exception classes make it: CVP/2, can default, cannot retry.
  static Value cvp_error(Value args = Value()) {
    return new_error(err::arg_type, {.operation = "CVPSTATUSBAR:ADDITEM",
                                     .args = std::move(args),
                                     .subsystem = "CVP",
                                     .can_default = true,
                                     .can_substitute = true});
  }

  std::string dir_;
  std::string out_, err_;

 private:
  std::filesystem::path old_cwd_;
  screen::ConsoleSink previous_sink_;
};

}  // namespace cvn::lib
