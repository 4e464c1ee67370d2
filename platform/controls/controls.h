// The simulated controls and automation objects that programs create by
// ProgID: each registers its ProgIDs with the simulated system (com.h).
#pragma once

namespace cvn::controls {

// Registers every ProgID of this layer (idempotent).
void install_controls();

}  // namespace cvn::controls
