// Dropped files kept for the page: one drop at a time, fetched once by its
// token, and framed with their names, types, sizes and dates.
#include "core/soltados.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>

#include "core/json.h"
#include "core/puente.h"

namespace n = veldorantika::nucleo;

namespace {

class Carpeta {
 public:
  Carpeta() {
    char plantilla[] = "/tmp/veldorantika-soltados-XXXXXX";
    ruta_ = mkdtemp(plantilla);
  }
  ~Carpeta() { std::system(("rm -rf '" + ruta_ + "'").c_str()); }
  std::string crear(const std::string& nombre, const std::string& contenido) const {
    std::ofstream(ruta_ + "/" + nombre, std::ios::binary) << contenido;
    return ruta_ + "/" + nombre;
  }
  std::string operator/(const std::string& nombre) const { return ruta_ + "/" + nombre; }

 private:
  std::string ruta_;
};

long long modificado(const std::string& ruta) {
  struct stat datos {};
  stat(ruta.c_str(), &datos);
  return static_cast<long long>(datos.st_mtim.tv_sec) * 1000 + datos.st_mtim.tv_nsec / 1000000;
}

// The framed body split back into its index and its bytes.
struct Enmarcado {
  n::ValorJson indice;
  std::string bytes;
};

Enmarcado desenmarcar(const n::Respuesta& r) {
  const auto& c = r.cuerpo;
  EXPECT_GE(c.size(), 4u);
  const std::size_t largo = (std::size_t(c[c.size() - 4]) << 24) | (std::size_t(c[c.size() - 3]) << 16) |
                            (std::size_t(c[c.size() - 2]) << 8) | std::size_t(c[c.size() - 1]);
  const std::size_t fin = c.size() - 4 - largo;
  auto indice = n::leerJson(std::string(c.begin() + fin, c.end() - 4));
  EXPECT_TRUE(indice.has_value());
  return {indice.value_or(n::ValorJson()), std::string(c.begin(), c.begin() + fin)};
}

TEST(Soltados, UnTokenSirveUnaSolaVezYSoloParaLaUltimaSoltada) {
  n::Soltados soltados;
  const std::string primero = soltados.registrar({{"/tmp/a", "a", ""}});
  const std::string segundo = soltados.registrar({{"/tmp/b", "b", ""}});
  EXPECT_NE(primero, segundo);
  EXPECT_GE(segundo.size(), 32u);
  EXPECT_FALSE(soltados.tomar(primero).has_value());
  EXPECT_FALSE(soltados.tomar("").has_value());
  const auto archivos = soltados.tomar(segundo);
  ASSERT_TRUE(archivos.has_value());
  EXPECT_EQ(archivos->at(0).ruta, "/tmp/b");
  EXPECT_FALSE(soltados.tomar(segundo).has_value());

  const std::string tercero = soltados.registrar({{"/tmp/c", "c", ""}});
  soltados.olvidar();
  EXPECT_FALSE(soltados.tomar(tercero).has_value());
}

TEST(Soltados, LosBytesDeCadaArchivoEnOrdenConSuIndice) {
  Carpeta carpeta;
  std::string binario(70000, '\0');
  for (std::size_t i = 0; i < binario.size(); ++i) binario[i] = static_cast<char>(i * 7 + 3);
  const std::string huella = carpeta.crear("huella.png", binario);
  const std::string notas = carpeta.crear("notas.txt", "hola");
  const std::string vacio = carpeta.crear("vacío", "");
  mkdir((carpeta / "subcarpeta").c_str(), 0755);

  const auto r = n::respuestaSoltados({{huella, "huella.png", "image/png"},
                                       {carpeta / "no-existe", "no-existe", ""},
                                       {carpeta / "subcarpeta", "subcarpeta", ""},
                                       {notas, "notas.txt", "text/plain"},
                                       {vacio, "vacío", ""}});
  EXPECT_EQ(r.estado, 200);
  EXPECT_EQ(r.tipo, "application/octet-stream");
  const auto [indice, bytes] = desenmarcar(r);
  EXPECT_TRUE(bytes == binario + "hola");

  struct Esperado {
    const char* nombre;
    const char* tipo;
    long long tamano;
    std::string ruta;
  };
  const std::vector<Esperado> esperados = {
      {"huella.png", "image/png", 70000, huella}, {"notas.txt", "text/plain", 4, notas}, {"vacío", "", 0, vacio}};
  ASSERT_EQ(indice.tipo(), n::ValorJson::Tipo::Lista);
  const std::string texto(r.cuerpo.begin() + static_cast<long>(bytes.size()), r.cuerpo.end() - 4);
  std::string esperado = "[";
  for (const auto& e : esperados) {
    if (esperado.size() > 1) esperado += ",";
    esperado += std::string("{\"nombre\":\"") + e.nombre + "\",\"tipo\":\"" + e.tipo + "\",\"tamano\":" +
                std::to_string(e.tamano) + ",\"modificado\":" + std::to_string(modificado(e.ruta)) + "}";
  }
  EXPECT_EQ(texto, esperado + "]");
}

TEST(Soltados, SinArchivosQueLeerQuedaElIndiceVacio) {
  const auto [indice, bytes] = desenmarcar(n::respuestaSoltados({}));
  EXPECT_EQ(indice.tipo(), n::ValorJson::Tipo::Lista);
  EXPECT_TRUE(bytes.empty());
}

class VentanasQuietas : public n::Ventanas {
 public:
  void destruirPrincipal() override {}
};

class SinDialogo : public n::SelectorRuta {
 public:
  std::optional<std::string> elegir(const n::OpcionesDialogo&) override { return std::nullopt; }
};

TEST(Soltados, ElPuenteLosEntregaPorSuTokenYNuncaPorUnaRuta) {
  Carpeta carpeta;
  const std::string ruta = carpeta.crear("huella.bmp", "BM1234");
  VentanasQuietas ventanas;
  SinDialogo selector;
  n::Trabajadores trabajadores;
  n::Puente puente(ventanas, selector, trabajadores);
  const std::string token = puente.registrarSoltados({{ruta, "huella.bmp", "image/bmp"}});

  auto pedir = [&](const std::string& json) {
    n::Peticion p{"POST", "ipc://localhost/leer_soltados",
                  {{"Origin", "veldorantika://localhost"}, {"Content-Type", "application/json"}},
                  {std::vector<std::uint8_t>(json.begin(), json.end())}};
    std::promise<n::Respuesta> respuesta;
    auto futuro = respuesta.get_future();
    puente.atender(std::move(p), true, [&](n::Respuesta r) { respuesta.set_value(std::move(r)); });
    EXPECT_EQ(futuro.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return futuro.get();
  };

  EXPECT_EQ(pedir(R"({"ruta":")" + ruta + R"("})").estado, 400);
  EXPECT_EQ(pedir(R"({"token":"0123456789abcdef0123456789abcdef"})").estado, 403);
  const auto r = pedir(R"({"token":")" + token + R"("})");
  ASSERT_EQ(r.estado, 200);
  EXPECT_EQ(desenmarcar(r).bytes, "BM1234");
  const auto otraVez = pedir(R"({"token":")" + token + R"("})");
  EXPECT_EQ(otraVez.estado, 403);
  EXPECT_EQ(std::string(otraVez.cuerpo.begin(), otraVez.cuerpo.end()), "Los archivos soltados ya no están disponibles.");

  const std::string olvidado = puente.registrarSoltados({{ruta, "huella.bmp", ""}});
  puente.olvidarPagina();
  EXPECT_EQ(pedir(R"({"token":")" + olvidado + R"("})").estado, 403);
}

}  // namespace
