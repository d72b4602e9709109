// How the engine paints the page's content. WebKitGTK rasterizes the page's
// tiles with Skia on the GPU by default; where the GPU is Mesa's software
// renderer that means rasterizing in software through a second software
// layer, and every frame that repaints a label or a slider beside a canvas
// comes 6 to 12 ms later than with Skia's own CPU rasterizer.
#pragma once

#include <string_view>

namespace veldorantika::gtk {

// Whether an OpenGL renderer string names one of Mesa's software renderers.
bool esRenderizadorDeSoftware(std::string_view renderizador);

// Has the page's tiles painted on the CPU when the display's OpenGL renderer
// is a software one. The WebGL canvases and the 2D canvases keep their own
// paths. Must run before the engine starts the page's process, which inherits
// the setting; a setting already in the environment is kept.
void pintarEnLaCpuSinGpu();

}  // namespace veldorantika::gtk
