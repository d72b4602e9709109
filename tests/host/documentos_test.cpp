// The built-in documents, their policy, and which addresses belong to them.
#include "core/documentos.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace n = veldorantika::nucleo;

namespace {

// Each path is looked up exactly as written, and its type must match to the last character,
// charset parameter included. A document added to this table therefore needs its full content
// type, not just "text/css".
TEST(Documentos, LosDocumentosConSuTipo) {
  struct Caso {
    const char* ruta;
    const char* tipo;
  };
  for (const Caso& caso : {Caso{"/index.html", "text/html; charset=utf-8"},
                          Caso{"/assets/estilo.css", "text/css; charset=utf-8"},
                          Caso{"/assets/index.js", "text/javascript; charset=utf-8"},
                          Caso{"/assets/revelado.js", "text/javascript; charset=utf-8"},
                          Caso{"/assets/apertura.js", "text/javascript; charset=utf-8"}}) {
    const n::Incrustado* documento = n::buscarDocumento(caso.ruta);
    // An assertion, not an expectation, because the next lines dereference the pointer; a missing
    // document ends the test here and the remaining cases do not run.
    ASSERT_NE(documento, nullptr) << caso.ruta;
    EXPECT_EQ(documento->tipo, caso.tipo);
    EXPECT_FALSE(documento->contenido.empty()) << caso.ruta;
  }
}

// The lookup does no normalising: "/" does not fall back to the index, case counts, and
// "/assets/../index.html" finds nothing although "/index.html" exists. Slashes added or left out
// miss as well.
TEST(Documentos, SoloBajoSuRutaExacta) {
  for (const char* ruta : {"/", "", "index.html", "/INDEX.HTML", "/assets/", "/assets/../index.html",
                           "/assets/index.js/", "//index.html", "/favicon.ico"})
    EXPECT_EQ(n::buscarDocumento(ruta), nullptr) << ruta;
}

TEST(Documentos, LaPoliticaEsLaDelArchivoQueTambienLeenLasPruebasDelNavegador) {
  std::ifstream archivo(FUENTES "/src/core/csp.txt");
  // With parentheses instead of braces this line would declare a function, not read the file. A
  // file that cannot be opened leaves the text empty, and then the two comparisons below cannot
  // both hold.
  std::string texto{std::istreambuf_iterator<char>(archivo), std::istreambuf_iterator<char>()};
  while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r')) texto.pop_back();
  EXPECT_EQ(n::politicaSeguridad(), texto);
  // The policy is also spelled out here, so changing the file and the program together still fails
  // until this text is changed too.
  EXPECT_EQ(n::politicaSeguridad(),
            "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob:; "
            "connect-src ipc: ipc://localhost; base-uri 'none'; form-action 'none'");
}

// The web view's requests get the document of their exact path within the
// documents' own origin, and every answer, a missing document's too, carries
// the policy.
TEST(Documentos, LaRespuestaDeCadaPeticion) {
  // The address and its path are passed separately: for "index.js?v=1" the path comes without the
  // query and the answer is 200. The last two cases pair an existing path with another host or
  // port and expect 404, so the path alone must not decide.
  struct Caso {
    const char* uri;
    const char* ruta;
    int estado;
  };
  for (const Caso& caso : {Caso{"veldorantika://localhost/index.html", "/index.html", 200},
                          Caso{"veldorantika://localhost/assets/index.js?v=1", "/assets/index.js", 200},
                          Caso{"veldorantika://localhost/favicon.ico", "/favicon.ico", 404},
                          Caso{"veldorantika://otro/index.html", "/index.html", 404},
                          Caso{"veldorantika://localhost:1/index.html", "/index.html", 404}}) {
    const n::Respuesta r = n::respuestaDocumento(caso.uri, caso.ruta);
    EXPECT_EQ(r.estado, caso.estado) << caso.uri;
    const std::string cuerpo(r.cuerpo.begin(), r.cuerpo.end());
    // A case with status 200 must name a path that buscarDocumento finds, since its result is
    // dereferenced unchecked.
    if (caso.estado == 200) {
      EXPECT_EQ(r.tipo, n::buscarDocumento(caso.ruta)->tipo) << caso.uri;
      // Compared inside EXPECT_TRUE, so that a mismatch prints the address and not two whole
      // documents.
      EXPECT_TRUE(cuerpo == n::buscarDocumento(caso.ruta)->contenido) << caso.uri;
    } else {
      EXPECT_EQ(r.tipo, "text/plain; charset=utf-8") << caso.uri;
      EXPECT_EQ(cuerpo, "No existe ese documento.") << caso.uri;
    }
    // Exactly one header, asserted before the first one is indexed.
    ASSERT_EQ(r.cabeceras.size(), 1u) << caso.uri;
    EXPECT_EQ(r.cabeceras[0].nombre, "Content-Security-Policy");
    EXPECT_EQ(r.cabeceras[0].valor, n::politicaSeguridad());
  }
}

// Comparing only the start of the address would wrongly accept "localhost.ejemplo",
// "localhost:8080" and "localhost@ejemplo", where the host is really "ejemplo". The blob address
// carries the origin inside it but has another scheme, so it does not belong either.
TEST(Documentos, DireccionesDeLosDocumentos) {
  struct Caso {
    const char* uri;
    bool propia;
  };
  for (const Caso& caso : {Caso{"veldorantika://localhost/index.html", true},
                          Caso{"veldorantika://localhost/assets/index.js?v=1#x", true},
                          Caso{"veldorantika://localhost", true},
                          Caso{"veldorantika://localhost.ejemplo/index.html", false},
                          Caso{"veldorantika://localhost@ejemplo/index.html", false},
                          Caso{"veldorantika://localhost:8080/index.html", false},
                          Caso{"veldorantika://otro/index.html", false},
                          Caso{"https://localhost/index.html", false},
                          Caso{"file:///etc/passwd", false},
                          Caso{"about:blank", false},
                          Caso{"data:text/html,hola", false},
                          Caso{"blob:veldorantika://localhost/1234", false},
                          Caso{"", false}})
    EXPECT_EQ(n::esDeLosDocumentos(caso.uri), caso.propia) << caso.uri;
}

}  // namespace
