// The simulated controls and automation objects that programs create by
// ProgID: each registers its ProgIDs with the simulated system (com.h).
#pragma once

namespace cvn::controls {

// Registers every ProgID of this layer (idempotent).
void install_controls();

// The families, each registering its ProgIDs.
void install_image_lists();  // "MSComctlLib.ImageListCtrl", "COMCTL.ImageListCtrl"
void install_rich_text();  // "RICHTEXT.RichtextCtrl"

}  // namespace cvn::controls
