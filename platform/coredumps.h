// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kv {

// The process holds the stored password in memory: no core file may be
// written of it, and other processes of the same user may not read its
// memory. True when both took effect.
bool disableCoreDumps();

} // namespace kv
