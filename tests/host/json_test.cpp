// The bridge's JSON reader: what the page's JSON.stringify sends, and input
// that must be refused rather than misread.
#include "core/json.h"

#include <gtest/gtest.h>

namespace n = veldorantika::nucleo;

namespace {

// The spaces around the braces are part of the input, so white space around the document must be
// accepted. miembro gives a pointer that is null for an absent key, as "falta" shows.
TEST(Json, LeeUnObjetoDeArgumentos) {
  const auto valor = n::leerJson(R"( {"evento":"cierre-solicitado","ventana":"main","retorno":3,"x":[1,{"y":null}],"z":true} )");
  ASSERT_TRUE(valor.has_value());
  EXPECT_EQ(valor->miembro("evento")->comoTexto(), "cierre-solicitado");
  EXPECT_EQ(valor->miembro("retorno")->comoEntero(), 3);
  EXPECT_EQ(valor->miembro("x")->tipo(), n::ValorJson::Tipo::Lista);
  EXPECT_EQ(valor->miembro("z")->tipo(), n::ValorJson::Tipo::Logico);
  EXPECT_EQ(valor->miembro("falta"), nullptr);
}

TEST(Json, UnaClaveRepetidaValeLaUltimaComoEnJavaScript) {
  EXPECT_EQ(n::leerJson(R"({"a":"1","a":"2"})")->miembro("a")->comoTexto(), "2");
}

TEST(Json, TextosConEscapes) {
  struct Caso {
    const char* json;
    std::string texto;
  };
  // The surrogate pair d83d, de00 joins as 0x10000 + 0x3d * 0x400 + 0x200 = 0x1F600. Half a pair
  // alone, high or low, becomes U+FFFD, and the x after it is kept.
  for (const Caso& caso : {Caso{R"("a\"b\\c\/d\n")", "a\"b\\c/d\n"}, Caso{R"("\u00f1and\u00FA")", "ñandú"},
                          Caso{R"("\ud83d\ude00")", "😀"}, Caso{R"("\ud83d")", "\uFFFD"},
                          Caso{R"("\ude00x")", "\uFFFDx"}, Caso{"\"ñ\"", "ñ"}})
    EXPECT_EQ(n::leerJson(caso.json)->comoTexto(), caso.texto) << caso.json;
}

TEST(Json, NumerosEnteros) {
  EXPECT_EQ(n::leerJson("12")->comoEntero(), 12);
  EXPECT_EQ(n::leerJson("-0")->comoEntero(), 0);
  EXPECT_EQ(n::leerJson("1e3")->comoEntero(), 1000);
  EXPECT_EQ(n::leerJson("1.5")->comoEntero(), std::nullopt);
  // 1e300 is valid JSON and fits a double, but no 64-bit integer holds it, so the read succeeds
  // and the conversion gives nothing. 1e400 exceeds a double and is already refused by leerJson,
  // in the next test.
  EXPECT_EQ(n::leerJson("1e300")->comoEntero(), std::nullopt);
  EXPECT_EQ(n::leerJson("\"1\"")->comoEntero(), std::nullopt);
}

TEST(Json, RechazaLoQueNoEsJson) {
  for (const char* texto : {"", " ", "{", "{\"a\":1,}", "[1,]", "01", "1.", ".5", "+1", "-", "1e", "tru",
                            "nul", "{a:1}", "{'a':1}", "\"a", "\"\\x\"", "\"\\u12\"", "\"a\nb\"", "{} {}",
                            "[1] x", "NaN", "Infinity", "1e400", "\xEF\xBB\xBF{}"})
    EXPECT_FALSE(n::leerJson(texto).has_value()) << texto;
}

TEST(Json, UnAnidamientoHostilSeRechazaSinAgotarLaPila) {
  // The brackets balance, so depth is the one reason to refuse this text.
  const std::string profundo = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_FALSE(n::leerJson(profundo).has_value());
  const std::string llano = std::string(200, '[') + std::string(200, ']');
  EXPECT_TRUE(n::leerJson(llano).has_value());
}

TEST(Json, ElLimiteDeAnidamientoEsElMismoParaListasObjetosYValores) {
  // A value inside counts as one more level: 257 empty lists pass, and so do 256 lists around a 1,
  // since 256 + 1 = 257. Objects are built around a 1, so their limit shows as 256.
  const auto listas = [](int n, const std::string& dentro = "") {
    return std::string(n, '[') + dentro + std::string(n, ']');
  };
  const auto objetos = [](int n) {
    std::string texto;
    for (int i = 0; i < n; ++i) texto += "{\"a\":";
    return texto + "1" + std::string(n, '}');
  };
  EXPECT_TRUE(n::leerJson(listas(257)).has_value());
  EXPECT_FALSE(n::leerJson(listas(258)).has_value());
  EXPECT_TRUE(n::leerJson(listas(256, "1")).has_value());
  EXPECT_FALSE(n::leerJson(listas(257, "1")).has_value());
  EXPECT_TRUE(n::leerJson(objetos(256)).has_value());
  EXPECT_FALSE(n::leerJson(objetos(257)).has_value());
}

TEST(Json, UnTextoConUtf8MalFormadoSeLeeConElCaracterDeReemplazo) {
  EXPECT_EQ(n::leerJson("\"ventana-\xff\"")->comoTexto(), "ventana-\uFFFD");
  // The byte c3 opens a two-byte sequence that the quote cuts short. It becomes one U+FFFD without
  // swallowing the quote, and the key is then found under its repaired name.
  EXPECT_EQ(n::leerJson("{\"a\xc3\":\"b\"}")->miembro("a\uFFFD")->comoTexto(), "b");
}

TEST(Json, EscribeTextos) {
  EXPECT_EQ(n::textoJson("0.1.0"), "\"0.1.0\"");
  EXPECT_EQ(n::textoJson("a\"b\\c\n\x01ñ"), "\"a\\\"b\\\\c\\u000a\\u0001ñ\"");
}

}  // namespace
