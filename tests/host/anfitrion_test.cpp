// The main window and its page in the real web view: settings, the built-in
// documents under their policy, the bridge and who may use it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sesion.h"

// After GoogleTest: Xlib defines macros (None, Bool) that clash with it.
#include <gdk/x11/gdkx.h>
#include <X11/Xutil.h>

using prueba::Ventana;

namespace {

// Gives a new host that the caller owns. Each test puts it in a unique_ptr before the run starts,
// so the host outlives every check made inside the callback and goes when the test returns.
veldorantika::gtk::Anfitrion* nuevo() {
  return new veldorantika::gtk::Anfitrion();
}

TEST(VentanaPrincipal, TituloTamanoYTamanoMinimo) {
  std::unique_ptr<veldorantika::gtk::Anfitrion> anfitrion(nuevo());
  // A failed ASSERT in the callback returns from the callback only, not from the test: the check
  // of the exit status after it still runs.
  const int estado = prueba::correr(*anfitrion, [](Ventana& v) {
    ASSERT_TRUE(v.esperarCargas());
    EXPECT_STREQ(gtk_window_get_title(v.ventana()), "VELDORANTIKA PRINT");
    EXPECT_TRUE(gtk_window_get_resizable(v.ventana()));
    EXPECT_TRUE(gtk_widget_get_mapped(GTK_WIDGET(v.ventana())));
    EXPECT_FALSE(gtk_window_is_maximized(v.ventana()));
    // The page's answer is compared as JSON text without spaces. innerWidth counts the vertical
    // scrollbar too, so 1400 is the full width, and the ratio of 1 needs a display that is not
    // scaled.
    EXPECT_EQ(v.js("return [innerWidth, innerHeight, devicePixelRatio];").valor, "[1400,900,1]");
    // The page is taller than this window, and its scrollbar stands beside
    // the content, not faded in over it.
    EXPECT_EQ(v.js("const raiz = document.documentElement;"
                   "return [raiz.scrollHeight > innerHeight, innerWidth - raiz.clientWidth > 0];").valor,
              "[true,true]");

    // What the window manager is told: the smallest size, and no largest.
    GdkSurface* superficie = gtk_native_get_surface(GTK_NATIVE(v.ventana()));
    // The calls below hold only for an X11 surface. On another display backend the test stops here
    // rather than pass a foreign object to Xlib.
    ASSERT_TRUE(GDK_IS_X11_SURFACE(superficie));
    Display* pantalla = gdk_x11_display_get_xdisplay(gdk_surface_get_display(superficie));
    XSizeHints indicaciones{};
    long dadas = 0;
    ASSERT_TRUE(XGetWMNormalHints(pantalla, gdk_x11_surface_get_xid(superficie), &indicaciones, &dadas));
    // A field of the hints means something only when its flag is set, so the flag is asserted
    // before the minimum width and height are read.
    ASSERT_TRUE(indicaciones.flags & PMinSize);
    EXPECT_EQ(indicaciones.min_width, 900);
    EXPECT_EQ(indicaciones.min_height, 640);
    EXPECT_FALSE(indicaciones.flags & PMaxSize);
  });
  EXPECT_EQ(estado, 0);
}

TEST(VentanaPrincipal, IconoDeLaAplicacionYClaseDeVentana) {
  std::unique_ptr<veldorantika::gtk::Anfitrion> anfitrion(nuevo());
  const int estado = prueba::correr(*anfitrion, [](Ventana& v) {
    ASSERT_TRUE(v.esperarCargas());
    EXPECT_STREQ(gtk_window_get_icon_name(v.ventana()), "com.veldorantika.print");

    // The icon comes from the executable itself, at every size the theme asks for.
    GtkIconTheme* tema = gtk_icon_theme_get_for_display(gtk_widget_get_display(GTK_WIDGET(v.ventana())));
    ASSERT_TRUE(gtk_icon_theme_has_icon(tema, "com.veldorantika.print"));
    for (int lado : {16, 24, 32, 48, 64, 256}) {
      GtkIconPaintable* icono = gtk_icon_theme_lookup_icon(tema, "com.veldorantika.print", nullptr, lado, 1,
                                                           GTK_TEXT_DIR_NONE, static_cast<GtkIconLookupFlags>(0));
      GFile* archivo = gtk_icon_paintable_get_file(icono);
      ASSERT_NE(archivo, nullptr) << lado;
      char* uri = g_file_get_uri(archivo);
      const std::string esperado = "/icons/hicolor/" + std::to_string(lado) + "x" + std::to_string(lado) + "/apps/";
      EXPECT_NE(std::string(uri).find(esperado), std::string::npos) << uri;
      // Searching backwards from position 0 can match only at the start, so this is a prefix test:
      // 0 when the address begins with the resource path, npos otherwise.
      EXPECT_EQ(std::string(uri).rfind("resource:///com/veldorantika/print/icons/", 0), 0u) << uri;
      g_free(uri);
      g_object_unref(archivo);
      g_object_unref(icono);
    }

    // The X11 window class matches the launcher's StartupWMClass.
    GdkSurface* superficie = gtk_native_get_surface(GTK_NATIVE(v.ventana()));
    ASSERT_TRUE(GDK_IS_X11_SURFACE(superficie));
    Display* pantalla = gdk_x11_display_get_xdisplay(gdk_surface_get_display(superficie));
    XClassHint clase{};
    // Xlib allocates both strings of the hint, and the caller has to free each one.
    ASSERT_TRUE(XGetClassHint(pantalla, gdk_x11_surface_get_xid(superficie), &clase));
    EXPECT_STREQ(clase.res_name, "com.veldorantika.print");
    XFree(clase.res_name);
    XFree(clase.res_class);
  });
  EXPECT_EQ(estado, 0);
}

TEST(Pagina, CargaComoContextoSeguroSinViolarSuPolitica) {
  std::unique_ptr<veldorantika::gtk::Anfitrion> anfitrion(nuevo());
  prueba::correr(
      *anfitrion,
      [](Ventana& v) {
        ASSERT_TRUE(v.esperarCargas());
        EXPECT_STREQ(webkit_web_view_get_uri(v.vista()), "veldorantika://localhost/index.html");
        // Engines offer crypto.subtle only in a secure context, so a custom scheme that was not
        // treated as secure would fail here on both the flag and the digest function.
        EXPECT_EQ(v.js("return [location.origin, isSecureContext, typeof crypto.subtle.digest];").valor,
                  R"(["veldorantika://localhost",true,"function"])");
        // The style sheet and the script loaded: the script shows the application.
        EXPECT_EQ(v.js("return [document.styleSheets.length > 0, document.getElementById('aplicacion').hidden];").valor,
                  "[true,false]");
        EXPECT_EQ(v.js("return [typeof __PUENTE__.invocar, typeof __PUENTE__.escuchar, typeof __PUENTE__.dejarDeEscuchar];")
                      .valor,
                  R"(["function","function","function"])");
        // Read after the other checks, so that a refusal during the load or during any of them
        // would be in the list.
        EXPECT_EQ(v.js("return window.__VIOLACIONES__;").valor, "[]");
      },
      prueba::registrarViolaciones);
}

TEST(Pagina, LaPoliticaRechazaElGuionEnLineaYLoRemoto) {
  std::unique_ptr<veldorantika::gtk::Anfitrion> anfitrion(nuevo());
  prueba::correr(
      *anfitrion,
      [](Ventana& v) {
        ASSERT_TRUE(v.esperarCargas());
        // An inline script that the policy allowed would run at the append itself. The pause
        // leaves time for the violation to be reported, and the strict comparison turns a variable
        // that was never set into false.
        const auto enLinea = v.js(R"(
          const s = document.createElement("script");
          s.textContent = "window.__EN_LINEA__ = true";
          document.body.append(s);
          await new Promise((r) => setTimeout(r, 100));
          return window.__EN_LINEA__ === true;)");
        EXPECT_EQ(enLinea.valor, "false");
        const auto remoto = v.js(R"(
          try { await fetch("https://ejemplo.invalid/datos.json"); return "cargado"; }
          catch (e) { return "rechazado"; })");
        EXPECT_EQ(remoto.valor, "\"rechazado\"");
        // Refused by the policy, not by the missing network.
        const auto violaciones = v.js("return window.__VIOLACIONES__.join('\\n');").valor;
        EXPECT_NE(violaciones.find("script-src"), std::string::npos) << violaciones;
        EXPECT_NE(violaciones.find("connect-src https://ejemplo.invalid"), std::string::npos) << violaciones;
      },
      prueba::registrarViolaciones);
}

TEST(Pagina, UnaRutaDesconocidaRecibe404) {
  std::unique_ptr<veldorantika::gtk::Anfitrion> anfitrion(nuevo());
  prueba::correr(*anfitrion, [](Ventana& v) {
    ASSERT_TRUE(v.esperarCargas());
    // The bare "/" is among the unknown paths: it is not taken as index.html.
    for (const char* ruta : {"/no-existe.html", "/", "/assets/otro.js"}) {
      const std::string uri = std::string("veldorantika://localhost") + ruta;
      webkit_web_view_load_uri(v.vista(), uri.c_str());
      // The main resource of the previous load can still be there just after the new load is asked
      // for. Its 404 would pass for this one's, so the wait compares the response's address with
      // the one requested and also needs the load to be over.
      ASSERT_TRUE(prueba::esperar([&] {
        WebKitWebResource* recurso = webkit_web_view_get_main_resource(v.vista());
        WebKitURIResponse* respuesta = recurso ? webkit_web_resource_get_response(recurso) : nullptr;
        return respuesta && uri == webkit_uri_response_get_uri(respuesta) &&
               !webkit_web_view_is_loading(v.vista());
      })) << ruta;
      WebKitURIResponse* respuesta = webkit_web_resource_get_response(webkit_web_view_get_main_resource(v.vista()));
      EXPECT_EQ(webkit_uri_response_get_status_code(respuesta), 404u) << ruta;
    }
  });
}

TEST(Pagina, NoNavegaFueraNiAbreOtraVentana) {
  std::unique_ptr<veldorantika::gtk::Anfitrion> anfitrion(nuevo());
  prueba::correr(*anfitrion, [&](Ventana& v) {
    ASSERT_TRUE(v.esperarCargas());
    for (const char* intento : {"location.href = 'https://ejemplo.invalid/'", "location.href = 'file:///etc/hostname'",
                                "location.href = 'data:text/html,hola'", "window.open('veldorantika://localhost/index.html')",
                                "window.open('https://ejemplo.invalid/')"}) {
      v.js(std::string(intento) + "; await new Promise((r) => setTimeout(r, 200));");
      // The condition never holds, so this only lets time pass while the host could still act on
      // the attempt. A navigation that is refused gives nothing to wait for.
      prueba::esperar([] { return false; }, 0.3);
      EXPECT_STREQ(webkit_web_view_get_uri(v.vista()), "veldorantika://localhost/index.html") << intento;
      // A window that window.open added to the application would make this count 2.
      EXPECT_EQ(g_list_length(gtk_application_get_windows(anfitrion->aplicacion())), 1u) << intento;
    }
  });
}

TEST(Puente, VersionDevuelve010) {
  std::unique_ptr<veldorantika::gtk::Anfitrion> anfitrion(nuevo());
  prueba::correr(*anfitrion, [](Ventana& v) {
    ASSERT_TRUE(v.esperarCargas());
    const auto r = v.js("return await __PUENTE__.invocar('version');");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.valor, "\"0.1.0\"");
  });
}

TEST(Puente, UnaOperacionNoConcedidaFalla) {
  std::unique_ptr<veldorantika::gtk::Anfitrion> anfitrion(nuevo());
  prueba::correr(*anfitrion, [](Ventana& v) {
    ASSERT_TRUE(v.esperarCargas());
    for (const char* operacion : {"mostrar_mensaje", "abrir_archivo", "dialogo_abrir"}) {
      // The page turns either outcome into a value: 'servida' if the operation was served, else
      // the error's mark and text. For abrir_archivo the expected answer is [true,"Operación no
      // concedida: abrir_archivo"].
      const auto r = v.js(std::string("try { await __PUENTE__.invocar('") + operacion +
                          "', {}); return 'servida'; } catch (e) { return [e.delAnfitrion, e.message]; }");
      EXPECT_EQ(r.valor, std::string("[true,\"Operación no concedida: ") + operacion + "\"]");
    }
    // A request that never reaches the host is the engine's own failure, not marked as the host's.
    const auto r = v.js(R"(
      try { await __PUENTE__.invocar('version', {}, { nombre: 'a\nb' }); return 'servida'; }
      catch (e) { return [e.delAnfitrion === true, e.message === ''];})");
    // The first false says that the error lacks the host's mark, a missing field counting as
    // false; the second says that its message is not empty.
    EXPECT_EQ(r.valor, "[false,false]");
    EXPECT_TRUE(v.viva());
  });
}

// A second web view in the same web context, as any other page would be.
struct OtraVista {
  // Not owned here: the view belongs to the window once it is made its child, and goes with it.
  WebKitWebView* vista;
  GtkWindow* ventana;
  int cargas = 0;

  OtraVista(Ventana& principal, const char* html, const char* base) {
    // URI schemes are registered on a web context, so sharing the main view's context lets this
    // view reach the same handlers. In a context of its own the request would fail for lack of the
    // scheme, and the test would show nothing about who is served.
    vista = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webkit_web_view_get_context(principal.vista()),
                                         "network-session", webkit_web_view_get_network_session(principal.vista()), nullptr));
    // The handler keeps this object's address, so the object must stay where it was built for as
    // long as the view lives.
    g_signal_connect(vista, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer p) {
                       if (e == WEBKIT_LOAD_FINISHED) ++static_cast<OtraVista*>(p)->cargas;
                     }),
                     this);
    ventana = GTK_WINDOW(gtk_window_new());
    gtk_window_set_child(ventana, GTK_WIDGET(vista));
    gtk_window_present(ventana);
    // The markup is given directly, and the base address decides the document's origin; that is
    // how a test page can claim the application's own origin.
    webkit_web_view_load_html(vista, html, base);
  }
  // GTK itself holds a reference to a toplevel window, so it has to be destroyed explicitly.
  ~OtraVista() { gtk_window_destroy(ventana); }
};

// Asks for the main window's destruction, an effect the test can see if the request is served. The
// outcome goes into the title, which the test can read without running a script in this view:
// "respondida" and the status, or "rechazada".
constexpr const char* PAGINA_AJENA = R"(<!doctype html><script>
  fetch("ipc://localhost/destruir_ventana", {method: "POST", headers: {"Content-Type": "application/json"},
        body: JSON.stringify({ventana: "main"})})
    .then((r) => r.text().then((t) => { document.title = "respondida " + r.status; }))
    .catch((e) => { document.title = "rechazada"; });
</script>)";

TEST(Puente, NoSirveAOtroOrigenNiAOtraVista) {
  std::unique_ptr<veldorantika::gtk::Anfitrion> anfitrion(nuevo());
  prueba::correr(*anfitrion, [](Ventana& v) {
    ASSERT_TRUE(v.esperarCargas());
    // Another origin, and the documents' own origin in another web view.
    for (const char* base : {"https://otro.invalid/", "veldorantika://localhost/otra.html"}) {
      OtraVista otra(v, PAGINA_AJENA, base);
      ASSERT_TRUE(prueba::esperar([&] {
        const char* titulo = webkit_web_view_get_title(otra.vista);
        return titulo && *titulo;
      })) << base;
      // A rejected request and an answer with another status both count as refused; only 200 does
      // not. The short wait after it gives a late destruction time to show.
      EXPECT_STRNE(webkit_web_view_get_title(otra.vista), "respondida 200") << base;
      prueba::esperar([] { return false; }, 0.3);
      EXPECT_TRUE(v.viva()) << base;
    }
    // The main page itself may.
    v.js("await __PUENTE__.invocar('destruir_ventana', {ventana: 'main'});");
    // The same operation works from the main page, which shows that the window survived above
    // because the request was refused, not because the operation does nothing.
    EXPECT_TRUE(prueba::esperar([&] { return !v.viva(); }));
  });
}

TEST(Ventana, ControlYRuedaOMasYMenosNoAmplianLaPagina) {
  std::unique_ptr<veldorantika::gtk::Anfitrion> anfitrion(nuevo());
  prueba::correr(*anfitrion, [](Ventana& v) {
    ASSERT_TRUE(v.esperarCargas());
    const std::string antes = v.js("return [innerWidth, innerHeight, visualViewport.scale];").valor;
    // The page counts what reaches it, so that the test knows the keys and the wheel arrived.
    v.js("window.__RUEDA__ = 0; window.__TECLAS__ = 0;"
         "addEventListener('wheel', (e) => { if (e.ctrlKey) __RUEDA__++; }, {capture: true, passive: true});"
         "addEventListener('keydown', (e) => { if (e.ctrlKey && '+-='.includes(e.key)) __TECLAS__++; }, true);");
    GdkSurface* superficie = gtk_native_get_surface(GTK_NATIVE(v.ventana()));
    const std::string ventana = std::to_string(gdk_x11_surface_get_xid(superficie));
    // With Control held, button 4 turns the wheel up and 5 down: three up and one down make the 4
    // wheel events, and plus, plus, equal, minus, plus make the 5 keys. Neither series cancels
    // out, so a zoom that took effect would still show at the end.
    const std::string orden = "xdotool mousemove --window " + ventana + " 700 700 keydown ctrl click 4 click 4 click 5 "
                              "click 4 keyup ctrl key ctrl+plus ctrl+plus ctrl+equal ctrl+minus ctrl+plus";
    ASSERT_EQ(prueba::sistema(orden), 0);
    EXPECT_TRUE(prueba::esperar([&] { return v.js("return [__RUEDA__, __TECLAS__];").valor == "[4,5]"; }, 60))
        << v.js("return [__RUEDA__, __TECLAS__];").valor;
    // The view's zoom level and the page's own measures are both compared, since a pinch-style
    // zoom changes visualViewport.scale and leaves the zoom level at 1.
    EXPECT_EQ(webkit_web_view_get_zoom_level(v.vista()), 1.0);
    EXPECT_EQ(v.js("return [innerWidth, innerHeight, visualViewport.scale];").valor, antes);
  });
}

}  // namespace
