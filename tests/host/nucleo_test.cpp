// The core stays platform-neutral: its sources include the C++ standard
// library, nlohmann/json and ICU only, never a system, GLib, GTK or WebKit
// header; the platform reaches it through interfaces (Archivos, SelectorRuta).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(Nucleo, SoloIncluyeLaBibliotecaEstandarJsonEIcu) {
  int revisados = 0;
  for (const auto& entrada : std::filesystem::directory_iterator(FUENTES "/src/core")) {
    const std::string nombre = entrada.path().filename().string();
    if (entrada.path().extension() != ".cpp" && entrada.path().extension() != ".h") continue;
    ++revisados;
    std::ifstream fuente(entrada.path());
    for (std::string linea; std::getline(fuente, linea);) {
      if (linea.rfind("#include <", 0) != 0) continue;
      const std::string cabecera = linea.substr(10, linea.find('>') - 10);
      const bool estandar = cabecera.find('/') == std::string::npos && cabecera.find('.') == std::string::npos;
      const bool permitida = cabecera.rfind("nlohmann/", 0) == 0 || cabecera.rfind("unicode/", 0) == 0;
      EXPECT_TRUE(estandar || permitida) << nombre << ": " << linea;
    }
  }
  ASSERT_GT(revisados, 0) << "no se encontraron las fuentes del núcleo en " FUENTES "/src/core";
}

}  // namespace
