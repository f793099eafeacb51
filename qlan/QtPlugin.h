// QLAN's Qt part, QLAN_qt.so: the host and diagnostics window of a program
// that runs Qt. A library of its own beside QLAN.so, loaded only into a
// program that has Qt loaded already, so that any other maps none of Qt.
#pragma once

#include "Host.h"

namespace qlan {

inline constexpr char kQtPluginFile[] = "QLAN_qt.so";
inline constexpr char kQtPluginEntry[] = "QLAN_qt_host";

// The Qt host of the calling thread; null where the plain host serves it
// (no Qt application, or not its thread), and for `build` other than the
// plug-in's own: the two libraries share classes and the instance record,
// so only a pair from one build goes together.
using QtPluginEntry = Host *(*)(const char *build);

} // namespace qlan
