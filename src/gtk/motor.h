// Two ways in which WebKitGTK, left to itself, makes the page's frames come
// later, and what the host does about each.
#pragma once

#include <webkit/webkit.h>

#include <string>
#include <string_view>

namespace veldorantika::gtk {

// The display's OpenGL renderer, as an OpenGL context of this process names
// it; empty when there is no display or no OpenGL.
std::string renderizadorGl();

// Whether an OpenGL renderer string names one of Mesa's software renderers.
bool esRenderizadorDeSoftware(std::string_view renderizador);

// The engine rasterizes the page's tiles with Skia on the GPU by default.
// Where the GPU is Mesa's software renderer, that is rasterizing in software
// through a second software layer: every frame that repaints a label or a
// slider beside a canvas came 6 to 12 ms later than with Skia's own CPU
// rasterizer. So when the display's OpenGL renderer is a software one, the
// tiles are painted on the CPU; the WebGL and 2D canvases keep their own
// paths. Must run before the engine starts the page's process, which inherits
// the setting; a setting already in the environment is kept.
void pintarEnLaCpuSinGpu();

// The engine turns key presses into editing commands through a hidden text
// view of its own, to which it hands every key the page leaves unhandled (a
// Shift, a Control, an arrow beside a field). Each such key restarted that
// view's cursor blink, which runs on the window's frame clock: for the
// seconds of the blink the window drew a frame every 16 ms, and every change
// of the page reached the screen about 25 ms later. The view's cursor is
// never shown, so it is turned off, which stops its blink; the commands
// the view gives are the same.
void apagarCursorOculto(WebKitWebView* vista);

}  // namespace veldorantika::gtk
