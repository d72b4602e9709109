// ICU's case mapping with the root locale: the same result whatever the
// user's language (GLib and ICU's default locale would apply the Turkish and
// Lithuanian rules under those locales, "ini" giving "İNİ").
#include "core/mayusculas.h"

#include <unicode/ucasemap.h>

#include <cstdlib>
#include <memory>

namespace veldorantika::nucleo {

std::string mayusculas(std::string_view texto) {
  UErrorCode error = U_ZERO_ERROR;
  const std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> mapa(ucasemap_open("", U_FOLD_CASE_DEFAULT, &error),
                                                                  &ucasemap_close);
  std::string resultado(texto.size() + 8, '\0');
  const auto mapear = [&] {
    return ucasemap_utf8ToUpper(mapa.get(), resultado.data(), static_cast<int32_t>(resultado.size()), texto.data(),
                                static_cast<int32_t>(texto.size()), &error);
  };
  int32_t largo = mapear();
  if (error == U_BUFFER_OVERFLOW_ERROR) {
    // Some letters become several (ß gives SS): the first call gave the length.
    error = U_ZERO_ERROR;
    resultado.resize(static_cast<std::size_t>(largo));
    largo = mapear();
  }
  if (U_FAILURE(error)) std::abort();  // the case tables are built into ICU; valid UTF-8 always maps
  resultado.resize(static_cast<std::size_t>(largo));
  return resultado;
}

}  // namespace veldorantika::nucleo
