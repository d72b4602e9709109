// Dropped files kept for the page: one drop at a time, listed once by its
// token, read piece by piece; nothing dropped can make the host wait or
// allocate what it cannot hold.
#include "core/soltados.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>

#include "core/json.h"
#include "core/puente.h"
#include "posix/recuperacion.h"
#include "posix/archivos.h"

namespace n = veldorantika::nucleo;

namespace {

veldorantika::posix::ArchivosPosix archivos;

class Carpeta {
 public:
  Carpeta() {
    // An array rather than a pointer to a literal, because mkdtemp writes the chosen name into it.
    char plantilla[] = "/tmp/veldorantika-soltados-XXXXXX";
    ruta_ = mkdtemp(plantilla);
  }
  ~Carpeta() { std::system(("rm -rf '" + ruta_ + "'").c_str()); }
  std::string crear(const std::string& nombre, const std::string& contenido) const {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the caller gets its path. An existing file of that name is replaced.
    std::ofstream(ruta_ + "/" + nombre, std::ios::binary) << contenido;
    return ruta_ + "/" + nombre;
  }
  std::string operator/(const std::string& nombre) const { return ruta_ + "/" + nombre; }

 private:
  std::string ruta_;
};

// Whole milliseconds, the unit the listing uses: 12 s and 345678901 ns give 12345. stat follows
// links, so a link gives the date of its target.
long long modificado(const std::string& ruta) {
  struct stat datos {};
  stat(ruta.c_str(), &datos);
  return static_cast<long long>(datos.st_mtim.tv_sec) * 1000 + datos.st_mtim.tv_nsec / 1000000;
}

std::string texto(const n::Respuesta& r) {
  return std::string(r.cuerpo.begin(), r.cuerpo.end());
}

// Lists within a time limit: listing must never wait on what was dropped.
std::optional<n::Respuesta> listar(n::Soltados& soltados, const std::string& token) {
  // The async policy forces a real thread; a deferred call would run only on get() and the time
  // limit would mean nothing.
  auto futuro = std::async(std::launch::async, [&] { return soltados.listar(token); });
  if (futuro.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "listar se quedó esperando";
    std::_Exit(1);  // the waiting thread cannot be left behind
  }
  return futuro.get();
}

// A pattern that can be worked out again for comparison: 3, 10, 17 and so on, cut to one byte, so
// byte 37 is 262 - 256 = 6. It goes through all 256 values, zeros included, before repeating.
std::string binario(std::size_t largo) {
  std::string bytes(largo, '\0');
  for (std::size_t i = 0; i < largo; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  return bytes;
}

// Each drop keeps its own token until the page goes: a later drop leaves an
// earlier one's files readable, as a page that is still fetching them needs.
TEST(Soltados, CadaSoltadaListaUnaVezPorSuTokenHastaQueLaPaginaSeVa) {
  Carpeta carpeta;
  const std::string a = carpeta.crear("a.png", "a");
  const std::string b = carpeta.crear("b.png", "b");
  n::Soltados soltados{archivos};
  const std::string primero = soltados.registrar({{a, "a.png", ""}});
  ASSERT_TRUE(listar(soltados, primero).has_value());
  const std::string segundo = soltados.registrar({{b, "b.png", ""}});
  EXPECT_NE(primero, segundo);
  EXPECT_GE(segundo.size(), 32u);
  EXPECT_FALSE(listar(soltados, "").has_value());
  // A valid token is not enough: until its drop is listed, the bytes are refused with the same 403
  // as an unknown token.
  EXPECT_EQ(soltados.trozo(segundo, 0, 0, 1).estado, 403) << "sus bytes, antes de listarla";
  ASSERT_TRUE(listar(soltados, segundo).has_value());
  // Listing uses up the right to list, for the older drop as well, while the reads below show that
  // both tokens still give bytes.
  EXPECT_FALSE(listar(soltados, segundo).has_value());
  EXPECT_FALSE(listar(soltados, primero).has_value());
  EXPECT_EQ(texto(soltados.trozo(segundo, 0, 0, 1)), "b");
  EXPECT_EQ(texto(soltados.trozo(primero, 0, 0, 1)), "a") << "la primera, tras la segunda";
  // Without its first character the token matches nothing; it has to be whole.
  EXPECT_EQ(soltados.trozo(primero.substr(1), 0, 0, 1).estado, 403);

  // Forgetting reaches both drops at once, listed as they are, and the refusal carries the text
  // meant for the user.
  soltados.olvidar();
  for (const std::string& token : {primero, segundo}) {
    EXPECT_EQ(soltados.trozo(token, 0, 0, 1).estado, 403);
    EXPECT_EQ(texto(soltados.trozo(token, 0, 0, 1)), n::TEXTO_SOLTADOS_NO_DISPONIBLES);
  }
  // A drop forgotten before it was listed cannot be listed afterwards either.
  const std::string tercero = soltados.registrar({{a, "a.png", ""}});
  soltados.olvidar();
  EXPECT_FALSE(listar(soltados, tercero).has_value());
}

// What is not a regular file is named after the files, without being opened:
// a pipe with no writer would hold an ordinary open() for ever.
TEST(Soltados, LaListaSoloNombraLoQueNoEsUnArchivoSinAbrirlo) {
  Carpeta carpeta;
  const std::string huella = carpeta.crear("huella.png", binario(70000));
  const std::string vacio = carpeta.crear("vacío", "");
  mkdir((carpeta / "subcarpeta").c_str(), 0755);
  ASSERT_EQ(mkfifo((carpeta / "tubo.png").c_str(), 0644), 0);
  ASSERT_EQ(symlink(huella.c_str(), (carpeta / "enlace.png").c_str()), 0);
  // A link to a pipe must be judged by what it leads to; taken for a file, it would bring back the
  // wait on open.
  ASSERT_EQ(symlink((carpeta / "tubo.png").c_str(), (carpeta / "enlace-al-tubo.png").c_str()), 0);
  const int enchufe = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un direccion{};
  direccion.sun_family = AF_UNIX;
  const std::string rutaEnchufe = carpeta / "enchufe.png";
  // Copies at most one byte less than the field holds; the structure starts zeroed, so the path
  // stays terminated.
  rutaEnchufe.copy(direccion.sun_path, sizeof direccion.sun_path - 1);
  ASSERT_EQ(bind(enchufe, reinterpret_cast<sockaddr*>(&direccion), sizeof direccion), 0);

  n::Soltados soltados{archivos};
  // The readable files are mixed among the others on purpose: the listing puts them first, keeping
  // their order, so enlace.png, registered eighth, becomes number 1, and vacío number 2.
  const std::string token = soltados.registrar({{huella, "huella.png", "image/png"},
                                                {carpeta / "tubo.png", "tubo.png", "image/png"},
                                                {carpeta / "no-existe", "no-existe", ""},
                                                {carpeta / "subcarpeta", "subcarpeta", ""},
                                                {rutaEnchufe, "enchufe.png", ""},
                                                {"/dev/zero", "zero", ""},
                                                {carpeta / "enlace-al-tubo.png", "enlace-al-tubo.png", ""},
                                                {carpeta / "enlace.png", "enlace.png", "image/png"},
                                                {vacio, "vacío", ""}});
  const auto r = listar(soltados, token);
  // Closed only after the listing, so the socket was still bound while it was examined.
  close(enchufe);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->estado, 200);
  EXPECT_EQ(r->tipo, "application/json");
  const std::string fecha = std::to_string(modificado(huella));
  // The whole text is compared, which fixes the order of entries and of fields. Entries that can
  // be opened carry type, size and date; the others only a name and abrible false.
  EXPECT_EQ(texto(*r), "[{\"nombre\":\"huella.png\",\"tipo\":\"image/png\",\"tamano\":70000,\"modificado\":" + fecha +
                           "},{\"nombre\":\"enlace.png\",\"tipo\":\"image/png\",\"tamano\":70000,\"modificado\":" +
                           fecha + "},{\"nombre\":\"vacío\",\"tipo\":\"\",\"tamano\":0,\"modificado\":" +
                           std::to_string(modificado(vacio)) +
                           "},{\"nombre\":\"tubo.png\",\"abrible\":false},{\"nombre\":\"no-existe\",\"abrible\":false},"
                           "{\"nombre\":\"subcarpeta\",\"abrible\":false},{\"nombre\":\"enchufe.png\",\"abrible\":false},"
                           "{\"nombre\":\"zero\",\"abrible\":false},{\"nombre\":\"enlace-al-tubo.png\",\"abrible\":false}]");
  EXPECT_EQ(texto(soltados.trozo(token, 1, 0, 5)), binario(5)) << "el enlace lee el archivo al que lleva";
  EXPECT_EQ(soltados.trozo(token, 2, 0, 5).cuerpo.size(), 0u);
  // Piece numbers follow the listing, not the registration. Number 3 is tubo.png, the first entry
  // without bytes.
  EXPECT_EQ(soltados.trozo(token, 3, 0, 5).estado, 400) << "what was named only has no bytes to serve";
}

// Reads a file in pieces, as a page would, and then tries the edges of what a piece may ask for.
TEST(Soltados, LosTrozosReconstruyenElArchivoByteAByte) {
  Carpeta carpeta;
  const std::string bytes = binario(70001);
  const std::string ruta = carpeta.crear("huella.png", bytes);
  n::Soltados soltados{archivos};
  const std::string token = soltados.registrar({{ruta, "huella.png", ""}});
  ASSERT_TRUE(listar(soltados, token).has_value());
  std::string leido;
  // 70001 bytes make 17 full pieces of 4096 and a last one of 369, so the loop also covers a piece
  // cut short by the end of the file.
  for (std::uint64_t desde = 0; desde < bytes.size(); desde += 4096) {
    const auto r = soltados.trozo(token, 0, desde, 4096);
    ASSERT_EQ(r.estado, 200) << texto(r);
    EXPECT_EQ(r.tipo, "application/octet-stream");
    leido += texto(r);
  }
  // Compared as a boolean so that a failure does not print 70001 binary bytes.
  EXPECT_TRUE(leido == bytes);
  // Starting exactly at the end is a valid, empty read; one byte further is the 400 in the table
  // below.
  EXPECT_EQ(soltados.trozo(token, 0, bytes.size(), 4096).cuerpo.size(), 0u) << "al final no queda nada";

  struct Caso {
    std::uint64_t archivo, desde, largo;
    int estado;
  };
  // In order: a file number past the list, a start past the end, a length one over the limit, and
  // the limit itself, accepted although the file is shorter.
  for (const Caso& c : {Caso{1, 0, 10, 400}, Caso{0, bytes.size() + 1, 1, 400},
                        Caso{0, 0, n::MAX_BYTES_TROZO + 1, 400}, Caso{0, 0, n::MAX_BYTES_TROZO, 200}})
    EXPECT_EQ(soltados.trozo(token, c.archivo, c.desde, c.largo).estado, c.estado)
        << c.archivo << " " << c.desde << " " << c.largo;
}

// A sparse file of 64 GiB costs nothing on disk: listing tells its size and
// reserves nothing for it, and its bytes are never read.
TEST(Soltados, UnArchivoMayorQueElLimiteSeListaPeroNoSeLee) {
  Carpeta carpeta;
  const std::string justo = carpeta / "justo.png", grande = carpeta / "grande.png";
  // truncate lengthens the file with a hole that reads as zeros. This one is exactly at the limit,
  // which must still be readable.
  ASSERT_EQ(truncate(carpeta.crear("justo.png", "\x89PNG").c_str(), n::MAX_BYTES_SOLTADO), 0);
  // The ll suffix matters: 64 shifted by 30 does not fit in a 32-bit int. The result, 68719476736,
  // is the size looked for in the listing.
  ASSERT_EQ(truncate(carpeta.crear("grande.png", "\x89PNG").c_str(), 64ll << 30), 0);
  n::Soltados soltados{archivos};
  const std::string token = soltados.registrar({{justo, "justo.png", ""}, {grande, "grande.png", ""}});
  const auto r = listar(soltados, token);
  ASSERT_TRUE(r.has_value());
  const auto lista = n::leerJson(texto(*r));
  ASSERT_TRUE(lista.has_value());
  EXPECT_NE(texto(*r).find("\"tamano\":68719476736"), std::string::npos) << texto(*r);
  // Sixteen bytes are asked for with four left, so four come back, from the hole.
  EXPECT_EQ(texto(soltados.trozo(token, 0, n::MAX_BYTES_SOLTADO - 4, 16)), std::string(4, '\0'));
  const auto refusado = soltados.trozo(token, 1, 0, 4);
  // The size limit is applied on reading, not on listing: the same file was listed above with its
  // true size.
  EXPECT_EQ(refusado.estado, 413);
  EXPECT_EQ(texto(refusado), "El archivo es demasiado grande.");
}

// Three ways a listed file can stop being the one listed: grown from 6 bytes to 8, replaced by a
// pipe, and deleted. Each must give the same 409.
TEST(Soltados, UnArchivoQueCambioDespuesDeListarseNoSeLee) {
  Carpeta carpeta;
  const std::string cambia = carpeta.crear("cambia.png", "BM1234");
  const std::string tubo = carpeta.crear("tubo.png", "BM1234");
  const std::string borrado = carpeta.crear("borrado.png", "BM1234");
  n::Soltados soltados{archivos};
  const std::string token =
      soltados.registrar({{cambia, "cambia.png", ""}, {tubo, "tubo.png", ""}, {borrado, "borrado.png", ""}});
  ASSERT_TRUE(listar(soltados, token).has_value());
  std::ofstream(cambia, std::ios::app) << "56";
  // The name has to be freed first, since mkfifo fails on one that exists.
  ASSERT_EQ(unlink(tubo.c_str()), 0);
  ASSERT_EQ(mkfifo(tubo.c_str(), 0644), 0);
  ASSERT_EQ(unlink(borrado.c_str()), 0);
  for (std::uint64_t i = 0; i < 3; ++i) {
    // Read on another thread with a time limit, because opening the pipe that took the file's
    // place could block for ever. The six bytes asked for lie within the size that was listed.
    auto futuro = std::async(std::launch::async, [&] { return soltados.trozo(token, i, 0, 6); });
    ASSERT_EQ(futuro.wait_for(std::chrono::seconds(10)), std::future_status::ready) << i;
    const auto r = futuro.get();
    EXPECT_EQ(r.estado, 409) << i;
    EXPECT_EQ(texto(r), "El archivo soltado cambió o desapareció mientras se leía.");
  }
}

// Rewritten in place with the same size, its modification time set back and
// its node kept, a file is still not the one listed: its change time moved.
TEST(Soltados, UnArchivoReescritoConElMismoTamanoYFechaNoSeLee) {
  Carpeta carpeta;
  const std::string ruta = carpeta.crear("huella.png", "BM1234");
  struct stat antes {};
  ASSERT_EQ(stat(ruta.c_str(), &antes), 0);
  n::Soltados soltados{archivos};
  const std::string token = soltados.registrar({{ruta, "huella.png", ""}});
  ASSERT_TRUE(listar(soltados, token).has_value());
  // Opening for both reading and writing does not truncate, so the six new bytes go over the old
  // ones and the node and size stay the same.
  std::fstream(ruta, std::ios::in | std::ios::out | std::ios::binary) << "BM9876";
  // The change time moves in the system's own steps: touched until it has.
  struct stat despues {};
  // Putting the old times back hides the rewrite from a check of the modification date, yet the
  // call itself moves the change time, which cannot be set by hand.
  const timespec tiempos[2] = {antes.st_atim, antes.st_mtim};
  do {
    ASSERT_EQ(utimensat(AT_FDCWD, ruta.c_str(), tiempos, 0), 0);
    ASSERT_EQ(stat(ruta.c_str(), &despues), 0);
  } while (despues.st_ctim.tv_sec == antes.st_ctim.tv_sec && despues.st_ctim.tv_nsec == antes.st_ctim.tv_nsec);
  // These checks hold the setup to its promise: with node, size and modification time as before,
  // the 409 below has to come from the change time.
  ASSERT_EQ(despues.st_ino, antes.st_ino);
  ASSERT_EQ(despues.st_size, antes.st_size);
  ASSERT_EQ(despues.st_mtim.tv_nsec, antes.st_mtim.tv_nsec);
  const auto r = soltados.trozo(token, 0, 0, 6);
  EXPECT_EQ(r.estado, 409);
  EXPECT_EQ(texto(r), "El archivo soltado cambió o desapareció mientras se leía.");
}

// Stands in for the host's windows; a request to destroy the main one does nothing.
class VentanasQuietas : public n::Ventanas {
 public:
  void destruirPrincipal() override {}
};

// A selector that gives no path, so what this test reads has to come through a drop's token.
class SinDialogo : public n::SelectorRuta {
 public:
  std::optional<std::string> elegir(const n::OpcionesDialogo&) override { return std::nullopt; }
};

// Takes the drops through the bridge's leer_soltados command, with the JSON body a page would
// send: a token alone asks for the list, and a token with archivo, desde and largo asks for a
// piece.
TEST(Soltados, ElPuenteLosEntregaPorSuTokenYNuncaPorUnaRuta) {
  Carpeta carpeta;
  const std::string ruta = carpeta.crear("huella.bmp", "BM1234");
  VentanasQuietas ventanas;
  SinDialogo selector;
  n::Trabajadores trabajadores;
  // Keeps the recovery folder inside the test's temporary one, away from the user's records.
  veldorantika::posix::RecuperacionPosix recuperacion(carpeta / "estado", archivos);
  // Declared after the objects it is built from, so it is destroyed before them.
  n::Puente puente(ventanas, selector, archivos, trabajadores, recuperacion);
  const std::string token = puente.registrarSoltados({{ruta, "huella.bmp", "image/bmp"}});

  auto pedir = [&](const std::string& json) {
    n::Peticion p{"POST", "ipc://localhost/leer_soltados",
                  {{"Origin", "veldorantika://localhost"}, {"Content-Type", "application/json"}},
                  {std::vector<std::uint8_t>(json.begin(), json.end())}};
    // The promise carries the answer back whichever thread calls the callback, and the wait below
    // is timed.
    std::promise<n::Respuesta> respuesta;
    auto futuro = respuesta.get_future();
    puente.atender(std::move(p), true, [&](n::Respuesta r) { respuesta.set_value(std::move(r)); });
    EXPECT_EQ(futuro.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return futuro.get();
  };
  // Left without its closing brace so that each request can add its own fields and close it.
  const std::string conToken = R"({"token":")" + token + "\"";

  // A path in place of a token is a malformed request, 400; a well-formed token that nobody was
  // given is a refusal, 403.
  EXPECT_EQ(pedir(R"({"ruta":")" + ruta + R"("})").estado, 400);
  EXPECT_EQ(pedir(R"({"token":"0123456789abcdef0123456789abcdef"})").estado, 403);
  const auto lista = pedir(conToken + "}");
  ASSERT_EQ(lista.estado, 200);
  EXPECT_NE(texto(lista).find("\"nombre\":\"huella.bmp\""), std::string::npos);
  const auto otraVez = pedir(conToken + "}");
  EXPECT_EQ(otraVez.estado, 403);
  EXPECT_EQ(texto(otraVez), "Los archivos soltados ya no están disponibles.");

  // From byte 2 of BM1234 only four remain, so a length of 100 is cut to them rather than refused.
  EXPECT_EQ(texto(pedir(conToken + R"(,"archivo":0,"desde":2,"largo":100})")), "1234");
  // The token is good in each of these, so the 400 comes from the other fields: missing ones, a
  // negative start, a number sent as text, a fraction, a length beyond the integers, and a path
  // beside the file number.
  for (const char* malos : {R"(,"archivo":0})", R"(,"archivo":0,"desde":-1,"largo":4})",
                            R"(,"archivo":"0","desde":0,"largo":4})", R"(,"archivo":0,"desde":0.5,"largo":4})",
                            R"(,"archivo":0,"desde":0,"largo":1e300})", R"(,"archivo":0,"ruta":"/etc/passwd"})"})
    EXPECT_EQ(pedir(conToken + malos).estado, 400) << malos;

  // Never listed, so its 403 cannot come from a listing already used; only forgetting the page
  // explains it.
  const std::string olvidado = puente.registrarSoltados({{ruta, "huella.bmp", ""}});
  puente.olvidarPagina();
  EXPECT_EQ(pedir(R"({"token":")" + olvidado + R"("})").estado, 403);
}

}  // namespace
