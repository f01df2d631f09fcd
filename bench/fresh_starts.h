#pragma once

// Benchmarks of a program's first moments run it again for each start, so that every first use (a
// font's shaping, a style's first widget, the database made) is paid as the program pays it.
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <vector>

namespace bench {

// Runs this program again with --once, starts times, each as a first start: its per-user folders
// (HOME and the XDG ones) new and empty but for what prepare puts there (a database copied in),
// offscreen unless QT_QPA_PLATFORM asks for another platform, at Tehran's time. Each start prints its
// figures on one line; answers them figure by figure, one value a start, or none where a start failed
// (said on stderr).
std::optional<std::vector<std::vector<double>>> runFreshStarts(
    int starts, int figures, const std::function<bool(const QTemporaryDir& home)>& prepare = {});

}  // namespace bench
