// Database engines: the registry of loaded and built engines, the default
// engine, their information items (DbeInfo), and what a work area opens with.
#pragma once

#include <string>
#include <string_view>

#include "platform/tables/fields.h"
#include "platform/tables/text_files.h"

namespace cvn::tables {

enum class DataKind { dbf, sdf, delimited };

// Information item numbers.
namespace dbe_item {
inline constexpr int name = 1;          // the engine's name (read-only)
inline constexpr int version = 2;       // read-only
inline constexpr int types = 4;         // the field type letters the engine supports (read-only)
inline constexpr int text_1001 = 1001;  // SDFDBE: file extension; DELDBE: record end (1 CR, 2 LF, 3 CR LF)
inline constexpr int separator = 1003;  // DELDBE: field separator (",")
inline constexpr int end_mark = 1004;   // SDFDBE: write a 0x1A line after the records (.F.)
inline constexpr int delimiter = 1005;  // DELDBE: delimiter of character values ('"'; Chr(0): none)
inline constexpr int letters = 1008;    // DELDBE: type letters of the fields of a file it does not know
}  // namespace dbe_item

// What a work area needs of its engine, copied when it opens or creates a file.
struct EngineUse {
  std::string name;     // as the engine list has it (upper case)
  DataKind kind = DataKind::dbf;
  bool orders = false;  // built with an order component
  std::string ext;      // the default extension, without the dot
  TextOptions text;
  std::string letters;  // DELDBE's 1008
};

// While one lives, the default engine and the engines' information items that
// this thread changes are copies of its own: other threads go on seeing theirs.
// COPY and APPEND switch engines this way for their own work. At the scope's end
// what it changed and did not put back becomes what every thread sees. Scopes
// nest.
class OwnEngineSettings {
 public:
  OwnEngineSettings();
  ~OwnEngineSettings();
  OwnEngineSettings(const OwnEngineSettings&) = delete;
  OwnEngineSettings& operator=(const OwnEngineSettings&) = delete;

  struct Copies;

 private:
  Copies* copies_;
  Copies* outer_;
};

// The engine of that name, or the default one for an empty name.
bool engine_for_use(std::string_view name, EngineUse* out, TableError* err);
std::string default_engine();

// Tests: back to no engine loaded; engines that refuse to load.
void reset_engines();
void set_engine_available(std::string_view name, bool available);
// Loads every engine and builds DBFNTX (the state a program starts in after its start-up hook).
void load_standard_engines_impl();

void register_engine_functions();

}  // namespace cvn::tables
