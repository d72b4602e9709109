// The main window on screens of several sizes and scales: it opens at its own
// size where the monitor holds it and no larger than the monitor where it
// does not, with a minimum that fits. The real program runs on a display
// server of each size, which reports the window's size and size hints.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "sesion.h"

namespace {

struct Pantalla {
  int ancho, alto, escala;
  int ventanaAncho, ventanaAlto;  // the window's size the server reports, in device pixels
  bool maximizada;
};

void PrintTo(const Pantalla& p, std::ostream* os) {
  *os << p.ancho << "x" << p.alto << " GDK_SCALE=" << p.escala;
}

class EnPantalla : public testing::TestWithParam<Pantalla> {};

int numero(const std::string& texto, const std::string& patron, int grupo = 1) {
  std::smatch m;
  if (!std::regex_search(texto, m, std::regex(patron))) return -1;
  return std::stoi(m[grupo]);
}

TEST_P(EnPantalla, LaVentanaCabeYSuMinimoTambien) {
  for (const char* orden : {"xvfb-run", "xdotool", "xwininfo", "xprop"})
    if (prueba::sistema(std::string("command -v ") + orden + " >/dev/null") != 0) GTEST_SKIP() << "falta " << orden;
  const Pantalla p = GetParam();
  prueba::Carpeta carpeta;
  const std::string salida = carpeta / "ventana.txt";
  const std::string xdg = "XDG_STATE_HOME='" + carpeta.ruta() + "' XDG_CONFIG_HOME='" + carpeta.ruta() +
                          "' XDG_DATA_HOME='" + carpeta.ruta() + "' XDG_CACHE_HOME='" + carpeta.ruta() + "'";
  // Its own display server of this size; the window read once it is on screen.
  const std::string guion = carpeta / "leer.sh";
  {
    std::ofstream f(guion);
    f << "env GDK_SCALE=" << p.escala << " " << xdg << " '" PROGRAMA "' 2>/dev/null & p=$!\n"
      << "id=$(timeout 60 xdotool search --sync --onlyvisible --pid $p --name 'VELDORANTIKA PRINT' | head -n1)\n"
      << "[ -n \"$id\" ] && xwininfo -id $id > '" << salida << "' && xprop -id $id WM_NORMAL_HINTS _NET_WM_STATE >> '"
      << salida << "'\n"
      << "r=$?; kill $p; wait $p; exit $r\n";
  }
  ASSERT_EQ(prueba::sistema("xvfb-run -a -s '-screen 0 " + std::to_string(p.ancho) + "x" + std::to_string(p.alto) +
                            "x24' sh '" + guion + "'"),
            0);
  const std::string visto = prueba::contenido(salida);
  EXPECT_EQ(numero(visto, R"(Width: (\d+))"), p.ventanaAncho) << visto;
  EXPECT_EQ(numero(visto, R"(Height: (\d+))"), p.ventanaAlto) << visto;
  const int minAncho = numero(visto, R"(minimum size: (\d+) by (\d+))", 1);
  const int minAlto = numero(visto, R"(minimum size: (\d+) by (\d+))", 2);
  if (p.maximizada) {
    EXPECT_GT(minAncho, 0) << visto;
    EXPECT_LE(minAncho, p.ancho / 2) << visto;
    EXPECT_LE(minAlto, p.alto / 2) << visto;
    EXPECT_NE(visto.find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos) << visto;
  } else {
    EXPECT_EQ(minAncho, 900 * p.escala) << visto;
    EXPECT_EQ(minAlto, 640 * p.escala) << visto;
    EXPECT_EQ(visto.find("MAXIMIZED"), std::string::npos) << visto;
  }
}

INSTANTIATE_TEST_SUITE_P(Pantallas, EnPantalla,
                         testing::Values(Pantalla{1920, 1080, 1, 1400, 900, false},
                                         Pantalla{1400, 900, 1, 1400, 900, false},
                                         Pantalla{1280, 720, 1, 1280, 720, true},
                                         Pantalla{1366, 768, 1, 1366, 768, true},
                                         Pantalla{1920, 1080, 2, 1920, 1080, true},
                                         Pantalla{2800, 1800, 2, 2800, 1800, false}),
                         [](const testing::TestParamInfo<Pantalla>& i) {
                           return std::to_string(i.param.ancho) + "x" + std::to_string(i.param.alto) + "_escala" +
                                  std::to_string(i.param.escala);
                         });

}  // namespace
