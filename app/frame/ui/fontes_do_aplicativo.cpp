/*
 * Feeds a fontconfig file and the font folder beside it into the process's current fontconfig
 * configuration, then makes Pango drop what it had resolved. A second function asks Pango which
 * family it really picks for a name, so a caller can tell whether the mapping took effect.
 */
#include "app/frame/ui/fontes_do_aplicativo.hpp"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <system_error>

namespace narvo::frame {

bool carregarFontesDoAplicativo(const std::filesystem::path& arquivo) {
  std::error_code erro;
  if (!std::filesystem::is_regular_file(arquivo, erro)) return false;
  if (!FcInit()) return false;
  FcConfig* config = FcConfigGetCurrent();
  if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(arquivo.c_str()), FcTrue)) return false;
  // The icon faces of the bundle, for this process only.
  const std::filesystem::path faces = arquivo.parent_path() / kPastaDasFaces;
  // The folder is optional: without it the result is still true, as only the configuration file
  // decides success.
  if (std::filesystem::is_directory(faces, erro))
    FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(faces.c_str()));
  // Pango caches the patterns it resolved: drop them, widgets re-measure on the next style pass.
  PangoFontMap* mapa = pango_cairo_font_map_get_default();
  if (PANGO_IS_FC_FONT_MAP(mapa)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(mapa));
  return true;
}

std::string familiaResolvida(const std::string& familia) {
  PangoFontMap* mapa = pango_cairo_font_map_get_default();
  PangoContext* contexto = pango_font_map_create_context(mapa);
  PangoFontDescription* pedido = pango_font_description_from_string((familia + " 12").c_str());
  std::string resultado;
  // The name is read back from the loaded font, so a substituted family shows here; when nothing
  // loads, the result stays empty.
  if (PangoFont* fonte = pango_font_map_load_font(mapa, contexto, pedido)) {
    PangoFontDescription* real = pango_font_describe(fonte);
    if (const char* f = pango_font_description_get_family(real)) resultado = f;
    pango_font_description_free(real);
    g_object_unref(fonte);
  }
  pango_font_description_free(pedido);
  g_object_unref(contexto);
  return resultado;
}

}  // namespace narvo::frame
