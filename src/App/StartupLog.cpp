#include "App/StartupLog.h"

#include <fmt/format.h>

namespace pole::startup {

std::string startupWindowLine(const StartupGeometry& g) {
    return fmt::format("Startup window: dpi={} pmv2={} client={}x{} outer=({},{},{},{}) work=({},{},{},{})", g.dpi,
                       g.perMonitorV2 ? "true" : "false", g.clientWidth, g.clientHeight, g.outer.left, g.outer.top,
                       g.outer.right, g.outer.bottom, g.work.left, g.work.top, g.work.right, g.work.bottom);
}

}  // namespace pole::startup
