// The public-function table, the module initialisers and the entry point that
// attaches the library to the runtime and detaches it again.
#include "library/library.h"

#include "library/activex/collection.h"
#include "library/activex/image_list.h"
#include "library/activex/status_bar.h"
#include "library/activex/status_bar_panel.h"
#include "library/activex/tool_bar.h"
#include "library/activex/windows_calls.h"
#include "library/data/copy_append.h"
#include "library/data/field_blocks.h"
#include "library/data/join.h"
#include "library/data/list.h"
#include "library/data/struct_tables.h"
#include "library/data/compat.h"
#include "library/data/total_update.h"
#include "library/frame/app_exit.h"
#include "library/frame/application.h"
#include "library/frame/app_sys.h"
#include "library/frame/dbe_sys.h"
#include "library/frame/error_handler.h"
#include "library/frame/exception.h"
#include "library/frame/text_helpers.h"
#include "library/frame/timer_event.h"
#include "library/frame/unique_file_name.h"
#include "library/html/file_write.h"
#include "library/html/viewer.h"
#include "library/parts/forms.h"
#include "library/parts/gra.h"
#include "library/parts/modal.h"
#include "library/parts/plain_parts.h"
#include "library/parts/win_wrappers.h"
#include "library/richtext/rtf.h"
#include "library/textmode/browse.h"
#include "library/textmode/browse_helpers.h"
#include "library/textmode/db_edit.h"
#include "library/textmode/event_reader.h"
#include "library/textmode/read_modal.h"
#include "library/textmode/read_status.h"
#include "library/textmode/text_redirection.h"
#include "platform/automation/automation.h"
#include "platform/controls/controls.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/object.h"
#include "platform/gui/gui.h"
#include "platform/runtime/runtime.h"
#include "platform/screen/screen.h"
#include "platform/tables/tables.h"
#include "platform/windows/dll.h"

namespace cvn::lib {

namespace {

using fn_flags::class_function;
using fn_flags::cvp_class;
using fn_flags::plain;

// Names in upper case; class functions register their class under the same name.
constexpr FunctionRecord kTable[] = {
    {"EXCEPTION", fn_exception, 0, class_function},
    {"CVPEXCEPTION", fn_cvp_exception, 0, class_function},
    {"ERRORSYS", fn_error_sys, 0, plain},
    {"LINESPLIT", fn_line_split, 2, plain},
    {"GETAPPLICATION", fn_get_application, 1, plain},
    {"CVNAPPLICATION", fn_cvn_application, 0, class_function},
    {"CVPAPPLICATION", fn_cvp_application, 0, class_function},
    {"APPSYS", fn_app_sys, 0, plain},
    {"DBESYS", fn_dbe_sys, 0, plain},
    {"APPEXIT", fn_app_exit, 0, plain},
    {"GETUNIQUEFILENAME", fn_get_unique_file_name, 2, plain},
    {"SETTIMEREVENT", fn_set_timer_event, 2, plain},
    {"IIDSTR2GUID", fn_iidstr2guid, 1, plain},
    {"HEXSTR2INT", fn_hexstr2int, 1, plain},
    {"STR2UNICODE", fn_str2unicode, 1, plain},
    {"UNICODE2STR", fn_unicode2str, 1, plain},
    {"ISUNICODE", fn_isunicode, 1, plain},
    {"DISPLAYMODALDLG", parts::fn_display_modal_dlg, 2, plain},
    {"GETPARENTFORM", parts::fn_get_parent_form, 1, plain},
    {"CENTERCONTROL", parts::fn_center_control, 2, plain},
    {"ISTHEMEACTIVE", parts::fn_is_theme_active, 2, plain},
    {"GETPOINTERPOS", parts::fn_get_pointer_pos, 0, plain},
    {"GRAERROR", parts::fn_gra_error, 1, plain},
    {"GRASETCOLOR", parts::fn_gra_set_color, 3, plain},
    {"GRASETATTRLINE", parts::fn_gra_set_attr_line, 2, plain},
    {"GRASETATTRMARKER", parts::fn_gra_set_attr_marker, 2, plain},
    {"GRASETATTRAREA", parts::fn_gra_set_attr_area, 2, plain},
    {"GRASETATTRSTRING", parts::fn_gra_set_attr_string, 2, plain},
    {"GRASETFONT", parts::fn_gra_set_font, 2, plain},
    {"GRASEGDRAWMODE", parts::fn_gra_seg_draw_mode, 2, plain},
    {"GRAFOCUSRECT", parts::fn_gra_focus_rect, 3, plain},
    {"GRACAPTIONSTR", parts::fn_gra_caption_str, 7, plain},
    {"GRABACKGROUND", parts::fn_gra_background, 5, plain},
    {"GRAEDGE", parts::fn_gra_edge, 6, plain},
    {"GRAGRADIENT", parts::fn_gra_gradient, 5, plain},
    {"GRAMAKERGBCOLOR", parts::fn_gra_make_rgb_color, 1, plain},
    {"GRAISRGBCOLOR", parts::fn_gra_is_rgb_color, 1, plain},
    {"GRAGETRGBINTENSITY", parts::fn_gra_get_rgb_intensity, 1, plain},
    {"TRANSLATESYSCOLOR", parts::fn_translate_sys_color, 1, plain},
    {"CVPDIALOG", parts::fn_cvp_dialog, 0, cvp_class},
    {"CVPCRT", parts::fn_cvp_crt, 0, cvp_class},
    {"CVPCOMBOBOX", parts::fn_cvp_combobox, 0, cvp_class},
    {"CVPLISTBOX", parts::fn_cvp_list_box, 0, cvp_class},
    {"CVPPUSHBUTTON", parts::fn_cvp_push_button, 0, cvp_class},
    {"CVPSPINBUTTON", parts::fn_cvp_spin_button, 0, cvp_class},
    {"CVPMENUBAR", parts::fn_cvp_menu_bar, 0, cvp_class},
    {"CVPMENU", parts::fn_cvp_menu, 0, cvp_class},
    {"CVPSLE", parts::fn_cvp_sle, 0, cvp_class},
    {"CVPMLE", parts::fn_cvp_mle, 0, cvp_class},
    {"CVPTREEVIEW", parts::fn_cvp_tree_view, 0, cvp_class},
    {"CVPTREEVIEWITEM", parts::fn_cvp_tree_view_item, 0, cvp_class},
    {"CVP3STATE", parts::fn_cvp_3state, 0, cvp_class},
    {"CVPTABPAGE", parts::fn_cvp_tab_page, 0, cvp_class},
    {"CVPSCROLLBAR", parts::fn_cvp_scroll_bar, 0, cvp_class},
    {"CVPCHECKBOX", parts::fn_cvp_check_box, 0, cvp_class},
    {"CVPRADIOBUTTON", parts::fn_cvp_radio_button, 0, cvp_class},
    {"CVPSTATIC", parts::fn_cvp_static, 0, cvp_class},
    {"CVPPRESSPACE", parts::fn_cvp_pres_space, 0, cvp_class},
    {"CVPICON", parts::fn_cvp_icon, 0, cvp_class},
    {"COLLECTION", activex::fn_collection, 0, class_function},
    {"IMAGELIST", activex::fn_image_list, 0, class_function},
    {"LISTIMAGE", activex::fn_list_image, 0, class_function},
    {"CVPSTATUSBAR", activex::fn_cvp_status_bar, 0, cvp_class},
    {"CVPSTATUSBARPANEL", activex::fn_cvp_status_bar_panel, 0, cvp_class},
    {"CVPTOOLBAR", activex::fn_cvp_tool_bar, 0, cvp_class},
    {"CVPTOOLBARBUTTON", activex::fn_cvp_tool_bar_button, 0, cvp_class},
    {"CVPTOOLBARBUTTONMENUITEM", activex::fn_cvp_tool_bar_button_menu_item, 0, cvp_class},
    {"FIELDBLOCK", fn_field_block, 1, plain},
    {"FIELDWBLOCK", fn_field_wblock, 2, plain},
    {"MEMVARBLOCK", fn_memvar_block, 1, plain},
    {"ANCHORCB", fn_anchor_cb, 1, plain},
    {"SCATTER", fn_scatter, 1, plain},
    {"GATHER", fn_gather, 1, plain},
    {"_DBEXPORT", fn_db_export_command, 9, plain},
    {"DBEXPORT", fn_db_export, 9, plain},
    {"_DBIMPORT", fn_db_import_command, 9, plain},
    {"DBIMPORT", fn_db_import, 9, plain},
    {"DBJOIN", fn_db_join, 4, plain},
    {"DBLIST", fn_db_list, 10, plain},
    {"DBSETLISTLINES", fn_db_set_list_lines, 1, plain},
    {"DBCREATEEXTSTRUCT", fn_db_create_ext_struct, 1, plain},
    {"DBCREATEFROM", fn_db_create_from, 6, plain},
    {"DBTOTAL", fn_db_total, 8, plain},
    {"DBUPDATE", fn_db_update, 4, plain},
    {"ADIR", fn_adir, 6, plain},
    {"AFIELDS", fn_afields, 4, plain},
    {"AMPM", fn_ampm, 1, plain},
    {"DAYS", fn_days, 1, plain},
    {"ELAPTIME", fn_elaptime, 2, plain},
    {"LENNUM", fn_lennum, 1, plain},
    {"SECS", fn_secs, 1, plain},
    {"TSTRING", fn_tstring, 1, plain},
    {"MOD", fn_mod, 2, plain},
    {"CVPRTF", richtext::fn_cvp_rtf, 0, cvp_class},
    {"CVPHTMLVIEWER", html::fn_cvp_html_viewer, 0, cvp_class},
    {"FILEWRITE", fn_file_write, 2, plain},
    {"_TEXTSAVE", fn_text_save, 1, plain},
    {"_TEXTRESTORE", fn_text_restore, 0, plain},
    {"_TYPEFILE", fn_type_file, 2, plain},
    {"READSTATUS", fn_read_status, 0, class_function},
    {"READMODAL", fn_read_modal, 2, plain},
    {"GETREADER", fn_get_reader, 1, plain},
    {"GETAPPLYKEY", fn_get_apply_key, 2, plain},
    {"GETPREVALIDATE", fn_get_pre_validate, 1, plain},
    {"GETPOSTVALIDATE", fn_get_post_validate, 1, plain},
    {"GETDOSETKEY", fn_get_do_set_key, 2, plain},
    {"GETACTIVE", fn_get_active, 1, plain},
    {"UPDATED", fn_updated, 0, plain},
    {"READEXIT", fn_read_exit, 1, plain},
    {"READINSERT", fn_read_insert, 1, plain},
    {"READKILL", fn_read_kill, 1, plain},
    {"READUPDATED", fn_read_updated, 1, plain},
    {"READVAR", fn_read_var, 1, plain},
    {"DISPSCOREBOARD", fn_disp_scoreboard, 0, plain},
    {"RANGECHECK", fn_range_check, 3, plain},
    {"GETEVENTREADER", fn_get_event_reader, 1, plain},
    {"GETHANDLEEVENT", fn_get_handle_event, 5, plain},
    {"GETDOSETEVENT", fn_get_do_set_event, 5, plain},
    {"GETLASTACTIVE", fn_get_last_active, 0, plain},
    {"GETKILLACTIVE", fn_get_kill_active, 0, plain},
    {"GETLIST", fn_get_list, 0, plain},
    {"GETLISTPOS", fn_get_list_pos, 0, plain},
    {"GETENABLEEVENTS", fn_get_enable_events, 1, plain},
    {"GETTOMOUSEPOS", fn_get_to_mouse_pos, 2, plain},
    {"TBROWSENEW", fn_tbrowse_new, 4, plain},
    {"TBCOLUMNNEW", fn_tbcolumn_new, 2, plain},
    {"TBROWSEDB", fn_tbrowse_db, 4, plain},
    {"DBSKIPPER", fn_db_skipper, 2, plain},
    {"TBAPPLYKEY", fn_tb_apply_key, 2, plain},
    {"TBHANDLEEVENT", fn_tb_handle_event, 5, plain},
    {"TBTOMOUSEPOS", fn_tb_to_mouse_pos, 3, plain},
    {"DBEDIT", fn_db_edit, 12, plain},
    {"BROWSE", fn_browse, 4, plain},
};

// In module order.
constexpr ModuleRecord kModules[] = {
    {"exception", exception_module_init},
    {"error_handler", error_handler_module_init},
    {"application", application_module_init},
    {"app_sys", app_sys_module_init},
    {"dbe_sys", dbe_sys_module_init},
    {"app_exit", app_exit_module_init},
    {"unique_file_name", unique_file_name_module_init},
    {"timer_event", timer_event_module_init},
    {"text_helpers", text_helpers_module_init},
    {"win_wrappers", parts::win_wrappers_module_init},
    {"forms", parts::forms_module_init},
    {"modal", parts::modal_module_init},
    {"plain_parts", parts::plain_parts_module_init},
    {"collection", activex::collection_module_init},
    {"image_list", activex::image_list_module_init},
    {"windows_calls", activex::windows_calls_module_init},
    {"status_bar_panel", activex::status_bar_panel_module_init},
    {"status_bar", activex::status_bar_module_init},
    {"tool_bar", activex::tool_bar_module_init},
    {"field_blocks", field_blocks_module_init},
    {"copy_append", copy_append_module_init},
    {"join", join_module_init},
    {"list", list_module_init},
    {"struct_tables", struct_tables_module_init},
    {"total_update", total_update_module_init},
    {"compat", compat_module_init},
    {"rtf", richtext::rtf_module_init},
    {"viewer", html::viewer_module_init},
    {"file_write", file_write_module_init},
    {"text_redirection", text_redirection_module_init},
    {"read_status", read_status_module_init},
    {"read_modal", read_modal_module_init},
    {"event_reader", event_reader_module_init},
    {"browse_helpers", browse_helpers_module_init},
    {"db_edit", db_edit_module_init},
    {"browse", browse_module_init},
};

struct LibraryState {
  std::string runtime_version;
  bool attached = false;
};

LibraryState g_library;

void unregister() {
  for (const FunctionRecord& r : kTable) {
    remove_function(r.name);
    if (r.flags & class_function) forget_class(r.name);
  }
  g_library.attached = false;
}

void register_all() {
  install_runtime();
  screen::install_screen();
  tables::install_tables();
  gui::install_gui();
  windows::install_windows();
  automation::install_automation();
  controls::install_controls();
  g_library.runtime_version = environment().version;
  for (const ModuleRecord& m : kModules) m.init(0);
  for (const FunctionRecord& r : kTable) define_function(r.name, r.entry, r.declared, r.flags);
  g_library.attached = true;
}

}  // namespace

int library_entry(int reason) {
  switch (reason) {
    case kProcessAttach:
      if (g_library.attached) unregister();
      register_all();
      return 1;
    case kProcessDetach:
      unregister();
      return 1;
    default:
      return 0;
  }
}

bool attached() { return g_library.attached; }

std::span<const FunctionRecord> function_table() { return kTable; }
std::span<const ModuleRecord> module_initialisers() { return kModules; }
const std::string& runtime_version() { return g_library.runtime_version; }

}  // namespace cvn::lib
