// How the web views draw: composited on the GPU, or painted in memory where there is no GPU.
#pragma once

#include <filesystem>

namespace veko::shell::platform {

// Whether `dri` holds a GPU render node (renderD*). Without one, OpenGL is a software rasteriser:
// compositing through it costs the web process well over a hundred MiB and slows the first
// screen, while painting the page in memory costs neither.
bool gpu_render_node_present(const std::filesystem::path& dri = "/dev/dri");

}  // namespace veko::shell::platform
