/*
 * Asks OpenGL for its renderer's name to decide whether page tiles are painted on the CPU, and
 * separately turns off the cursor of text views inside the web view.
 */
#include "gtk/motor.h"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <cstdlib>

namespace veldorantika::gtk {

bool esRenderizadorDeSoftware(std::string_view renderizador) {
  // Matches anywhere in the string, case-sensitively: "llvmpipe (LLVM, 256 bits)" counts, while an
  // empty name gives false.
  for (std::string_view nombre : {"llvmpipe", "softpipe", "Software Rasterizer"})
    if (renderizador.find(nombre) != std::string_view::npos) return true;
  return false;
}

std::string renderizadorGl() {
  GdkDisplay* pantalla = gdk_display_get_default();
  GdkGLContext* contexto = pantalla ? gdk_display_create_gl_context(pantalla, nullptr) : nullptr;
  if (!contexto) return "";
  std::string nombre;
  if (gdk_gl_context_realize(contexto, nullptr)) {
    // glGetString needs a current context; its text is copied before the context is cleared and
    // released.
    gdk_gl_context_make_current(contexto);
    if (const GLubyte* texto = glGetString(GL_RENDERER)) nombre = reinterpret_cast<const char*>(texto);
    gdk_gl_context_clear_current();
  }
  g_object_unref(contexto);
  return nombre;
}

void pintarEnLaCpuSinGpu() {
  // Without any OpenGL the engine paints on the CPU by itself. With no GPU
  // worker threads the tiles go to the CPU workers.
  if (esRenderizadorDeSoftware(renderizadorGl())) setenv("WEBKIT_SKIA_GPU_PAINTING_THREADS", "0", 0);
}

void apagarCursorOculto(WebKitWebView* vista) {
  // Visits direct children only, as they exist at the call.
  for (GtkWidget* hijo = gtk_widget_get_first_child(GTK_WIDGET(vista)); hijo; hijo = gtk_widget_get_next_sibling(hijo))
    if (GTK_IS_TEXT_VIEW(hijo)) gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(hijo), FALSE);
}

}  // namespace veldorantika::gtk
