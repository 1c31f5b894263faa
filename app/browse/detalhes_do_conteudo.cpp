/*
 * Normalises loosely typed details replies into the header values of a movie or series page, and
 * picks similar titles for it. Small readers at the top turn map values into trimmed text, numbers
 * and name lists, and treat a missing map, a missing key and a null value alike. The two header
 * builders combine these readers with the catalogue item, which fills several gaps, so they also
 * work before a reply exists, with a null info. The similar titles depend just on the catalogue
 * list, the item and an optional hiding test.
 */
#include "app/browse/detalhes_do_conteudo.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <regex>

#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/text_rules.hpp"
#include "app/core/platform/ascii.hpp"
#include "app/ui_kit/images/regras_de_imagem.hpp"

namespace narvo::browse {

using catalogue::ContentItem;
using engine::EncodableMap;
using engine::EncodableValue;

// The pointer leads into the map, so it holds only while the map lives and the entry stays in it.
const EncodableValue* valorPresente(const EncodableMap* mapa, const std::string& chave) {
  if (!mapa) return nullptr;
  auto it = mapa->find(chave);
  if (it == mapa->end() || it->second.isNull()) return nullptr;
  return &it->second;
}

std::optional<std::string> textoDoValor(const EncodableValue* valor) {
  if (!valor) return std::nullopt;
  return catalogue::decodedValueText(*valor);
}

// The first key with a non-null value decides, even if its text is blank; later keys are then not
// consulted. The order of the keys is therefore their priority.
std::optional<std::string> primeiroTexto(const EncodableMap* mapa, std::initializer_list<const char*> chaves) {
  for (const char* chave : chaves)
    if (const EncodableValue* v = valorPresente(mapa, chave)) return textoDoValor(v);
  return std::nullopt;
}

std::optional<std::int64_t> inteiroDoValor(const EncodableValue* valor) {
  auto texto = textoDoValor(valor);
  if (!texto) return std::nullopt;
  return catalogue::parseWholeNumber(catalogue::trimText(*texto));
}

namespace {

std::string aparado(std::string_view texto) { return std::string(catalogue::trimText(texto)); }

std::optional<std::string> textoAparadoNaoVazio(const std::optional<std::string>& texto) {
  if (!texto) return std::nullopt;
  std::string t = aparado(*texto);
  if (t.empty()) return std::nullopt;
  return t;
}

// The loop runs one step past the end so that the last name is flushed too. "Drama, Crime/War"
// gives Drama, Crime and War; empty pieces are dropped.
void partirNomes(std::string_view texto, std::vector<std::string>& out) {
  std::size_t inicio = 0;
  for (std::size_t i = 0; i <= texto.size(); ++i) {
    if (i == texto.size() || texto[i] == ',' || texto[i] == '/' || texto[i] == '|') {
      std::string parte = aparado(texto.substr(inicio, i - inicio));
      if (!parte.empty()) out.push_back(std::move(parte));
      inicio = i + 1;
    }
  }
}

std::optional<std::int64_t> inteiroDoTexto(std::string_view texto) {
  return catalogue::parseWholeNumber(catalogue::trimText(texto));
}

// Keeps empty parts, unlike partirNomes, because the caller relies on the count: "1::30" has
// three. The parts are views, so the text must outlive them.
std::vector<std::string_view> partesComDoisPontos(std::string_view texto) {
  std::vector<std::string_view> partes;
  std::size_t inicio = 0;
  for (std::size_t i = 0; i <= texto.size(); ++i) {
    if (i == texto.size() || texto[i] == ':') {
      partes.push_back(texto.substr(inicio, i - inicio));
      inicio = i + 1;
    }
  }
  return partes;
}

std::optional<double> decimalDoTexto(std::string_view texto) {
  texto = catalogue::trimText(texto);
  if (texto.empty()) return std::nullopt;
  // from_chars does not accept a leading plus sign.
  if (texto.front() == '+') texto.remove_prefix(1);
  double valor = 0;
  const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  // The whole text must be consumed, so "7,5" is refused at the comma. from_chars also reads "inf"
  // and "nan", which the finite test rejects.
  if (erro != std::errc() || fim != texto.data() + texto.size() || !std::isfinite(valor)) return std::nullopt;
  return valor;
}

// "2021-05-03" gives "2021"; a text shorter than four bytes falls back to the item's year.
std::optional<std::string> anoDeQuatro(const std::optional<std::string>& texto, const ContentItem& item) {
  if (texto && texto->size() >= 4) return texto->substr(0, 4);
  if (auto ano = item.year()) return std::to_string(*ano);
  return std::nullopt;
}

// A rating that is missing or does not parse falls back to the item's.
std::optional<double> notaDoInfo(const EncodableMap* info, const ContentItem& item) {
  if (auto texto = primeiroTexto(info, {"rating"}))
    if (auto nota = decimalDoTexto(*texto)) return nota;
  return item.rating();
}

// A genre present in info decides even when it yields no names; the row is read just when the key
// is absent or null.
std::vector<std::string> generos(const EncodableMap* info, const ContentItem& item) {
  if (const EncodableValue* v = valorPresente(info, "genre")) return parseNameList(v);
  return parseNameList(item.raw().get("genre"));
}

std::string textoAparado(const EncodableMap* info, std::initializer_list<const char*> chaves) {
  auto texto = primeiroTexto(info, chaves);
  return texto ? aparado(*texto) : std::string();
}

std::optional<std::string> textoDaLinha(const core::CatalogueRows::Row& row, std::string_view chave) {
  return catalogue::fieldText(row.get(chave));
}

bool hostDoYoutube(std::string_view host) {
  return host == "youtube.com" || host == "www.youtube.com" || host == "m.youtube.com" || host == "youtu.be";
}

const std::regex& padraoDoIdDoVideo() {
  // Static, so the pattern is compiled once, on first use.
  static const std::regex padrao("^[A-Za-z0-9_-]{6,32}$");
  return padrao;
}

}  // namespace

// In a list only the first element counts: if it is blank, the answer is none even when a later
// one has text. Values other than a list or a text also give none.
std::optional<std::string> firstNonEmptyText(const EncodableValue* value) {
  if (!value || value->isNull()) return std::nullopt;
  if (value->is<engine::EncodableList>()) {
    const auto& lista = value->asList();
    if (lista.empty()) return std::nullopt;
    return textoAparadoNaoVazio(textoDoValor(&lista.front()));
  }
  if (value->is<std::string>()) return textoAparadoNaoVazio(value->asString());
  return std::nullopt;
}

std::vector<std::string> parseNameList(const EncodableValue* value) {
  std::vector<std::string> out;
  if (!value || value->isNull()) return out;
  if (value->is<engine::EncodableList>()) {
    for (const EncodableValue& elemento : value->asList()) {
      const EncodableValue* nome = &elemento;
      // An element may be a map with a "name"; without one the element is skipped. Names in a list
      // are not split at separators, so "Action/Crime" stays one name here.
      if (elemento.is<EncodableMap>()) nome = valorPresente(&elemento.asMap(), "name");
      auto texto = textoAparadoNaoVazio(textoDoValor(nome));
      if (texto) out.push_back(std::move(*texto));
    }
    return out;
  }
  if (auto texto = textoDoValor(value)) partirNomes(*texto, out);
  return out;
}

std::vector<std::string> parseNameList(const core::FieldValue& value) {
  if (value.isAbsent() || value.isNull()) return {};
  // A json field is decoded and follows the rules for values above; one that fails to decode gives
  // no names. Other kinds are split as text.
  if (value.kind() == core::FieldKind::json) {
    try {
      const EncodableValue decodificado = value.toEncodable();
      return parseNameList(&decodificado);
    } catch (const std::exception&) {
      return {};
    }
  }
  std::vector<std::string> out;
  if (auto texto = catalogue::fieldText(value)) partirNomes(*texto, out);
  return out;
}

// Tries the sources in order of precision: seconds, then minutes, then a clock text. A source that
// gives zero or less passes on to the next.
std::optional<std::chrono::seconds> parseDurationSeconds(const EncodableMap* info, const core::CatalogueRows::Row* raw) {
  if (auto s = inteiroDoValor(valorPresente(info, "duration_secs")); s && *s > 0) return std::chrono::seconds(*s);
  std::optional<std::int64_t> minutos;
  if (const EncodableValue* v = valorPresente(info, "episode_run_time")) {
    minutos = inteiroDoValor(v);
  } else if (raw) {
    if (auto texto = textoDaLinha(*raw, "episode_run_time")) minutos = inteiroDoTexto(*texto);
  }
  // Minutes convert to seconds without loss: 45 becomes 2700.
  if (minutos && *minutos > 0) return std::chrono::minutes(*minutos);
  if (auto texto = textoDoValor(valorPresente(info, "duration"))) {
    const auto partes = partesComDoisPontos(*texto);
    if (partes.size() == 3) {
      std::int64_t total = 0;
      const std::int64_t pesos[3] = {3600, 60, 1};
      // "01:45:30" gives 3600 + 2700 + 30 = 6330 seconds. A part that does not parse counts as 0,
      // and a text without exactly three parts is ignored.
      for (std::size_t i = 0; i < 3; ++i) total += inteiroDoTexto(partes[i]).value_or(0) * pesos[i];
      if (total > 0) return std::chrono::seconds(total);
    }
  }
  return std::nullopt;
}

std::optional<std::string> trailerUrl(const EncodableValue* value) {
  auto texto = textoAparadoNaoVazio(textoDoValor(value));
  if (!texto) return std::nullopt;
  // A colon marks the text as an address; anything else must be a bare video id. "youtu.be/abc"
  // has no colon and fails the id pattern because of its dot and slash.
  if (texto->find(':') != std::string::npos) {
    if (!ui_kit::urlHttpSegura(*texto)) return std::nullopt;
    std::string host = ui_kit::hostDaImagem(*texto);
    // The host list is compared exactly, so a port has to go first: "youtu.be:443" becomes
    // "youtu.be".
    if (auto porta = host.rfind(':'); porta != std::string::npos) host.resize(porta);
    if (!hostDoYoutube(host)) return std::nullopt;
    return texto;
  }
  if (!std::regex_match(*texto, padraoDoIdDoVideo())) return std::nullopt;
  return "https://www.youtube.com/watch?v=" + *texto;
}

ValoresDoCabecalho valoresDoFilme(const ContentItem& item, const EncodableMap* info) {
  ValoresDoCabecalho v;
  v.poster = textoAparadoNaoVazio(primeiroTexto(info, {"movie_image", "cover_big"}));
  // The item's poster is used when the reply's is missing or blank after trimming.
  if (!v.poster) v.poster = item.posterUrl();
  v.backdrop = firstNonEmptyText(valorPresente(info, "backdrop_path"));
  if (!v.backdrop) v.backdrop = item.backdropUrl();
  v.genres = generos(info, item);
  v.year = anoDeQuatro(primeiroTexto(info, {"release_date", "releasedate"}), item);
  v.rating = notaDoInfo(info, item);
  v.director = textoAparado(info, {"director"});
  v.cast = textoAparado(info, {"cast", "actors"});
  std::optional<std::string> plot = primeiroTexto(info, {"plot", "description"});
  if (!plot) plot = textoDaLinha(item.raw(), "plot");
  v.plot = textoAparadoNaoVazio(plot);
  v.trailer = trailerUrl(valorPresente(info, "youtube_trailer"));
  // A named row gives the duration parser an address that stays valid during the call.
  const core::CatalogueRows::Row row = item.raw();
  v.duration = parseDurationSeconds(info, &row);
  return v;
}

// Same steps as for a movie, with the keys of series replies; the duration is left unset.
ValoresDoCabecalho valoresDaSerie(const ContentItem& item, const EncodableMap* info) {
  ValoresDoCabecalho v;
  v.poster = textoAparadoNaoVazio(primeiroTexto(info, {"cover"}));
  if (!v.poster) v.poster = item.posterUrl();
  v.backdrop = firstNonEmptyText(valorPresente(info, "backdrop_path"));
  if (!v.backdrop) v.backdrop = item.backdropUrl();
  v.genres = generos(info, item);
  v.year = anoDeQuatro(primeiroTexto(info, {"releaseDate", "release_date"}), item);
  v.rating = notaDoInfo(info, item);
  v.director = textoAparado(info, {"director"});
  v.cast = textoAparado(info, {"cast"});
  std::optional<std::string> plot = primeiroTexto(info, {"plot"});
  if (!plot) plot = textoDaLinha(item.raw(), "plot");
  v.plot = textoAparadoNaoVazio(plot);
  v.trailer = trailerUrl(valorPresente(info, "youtube_trailer"));
  return v;
}

std::vector<ContentItem> similarTitles(const std::vector<ContentItem>& lista, const ContentItem& item,
                                       const std::function<bool(const ContentItem&)>& oculto) {
  const std::string_view id = item.id();
  const std::string_view categoria = item.categoryDisplayName();
  // Positions of the same category's other titles; the poster test waits for the picks, since
  // it derives the picture field of each item it reads.
  std::vector<std::uint32_t> candidatos;
  // A position in candidatos, not in lista; SIZE_MAX means no id sorts after the item's. Ids
  // compare as text, so "10" comes before "9".
  std::size_t primeiroDepois = SIZE_MAX;
  for (std::size_t i = 0; i < lista.size(); ++i) {
    const ContentItem& c = lista[i];
    const std::string_view cid = c.id();
    if (cid == id || c.categoryDisplayName() != categoria) continue;
    if (oculto && oculto(c)) continue;
    if (primeiroDepois == SIZE_MAX && cid > id) primeiroDepois = candidatos.size();
    candidatos.push_back(static_cast<std::uint32_t>(i));
  }
  const auto comCapa = [&](std::size_t k) { return catalogue::hasImage(lista[candidatos[k]]); };
  // The window starts at the first title with a poster whose id sorts after the item's.
  std::size_t inicio = 0;
  if (primeiroDepois != SIZE_MAX) {
    for (std::size_t k = primeiroDepois; k < candidatos.size(); ++k) {
      // The id is tested again because the list need not be sorted by id: a later candidate may
      // sort before the item.
      if (lista[candidatos[k]].id() > id && comCapa(k)) {
        inicio = k;
        break;
      }
    }
  }
  std::vector<std::size_t> escolhidos;
  // Collects up to one more than the limit; that extra pick shows that not all titles fit. With 30
  // posters and a start at 20, it takes 20 to 29 and 0 to 14, and the cut leaves 0 to 13 at the
  // end, in window order.
  for (std::size_t passo = 0; passo < candidatos.size() && escolhidos.size() <= kMaxSimilarTitles; ++passo) {
    // Wraps round to the start of the candidates. With no candidates the loop body does not run,
    // so there is no division by zero.
    const std::size_t k = (inicio + passo) % candidatos.size();
    if (comCapa(k)) escolhidos.push_back(k);
  }
  // 24 or fewer with a poster: all of them, in catalogue order.
  if (escolhidos.size() <= kMaxSimilarTitles) std::sort(escolhidos.begin(), escolhidos.end());
  else escolhidos.resize(kMaxSimilarTitles);
  std::vector<ContentItem> out;
  out.reserve(escolhidos.size());
  for (std::size_t k : escolhidos) out.push_back(lista[candidatos[k]]);
  return out;
}

std::vector<ContentItem> similarTitles(const catalogue::CatalogIndex& index, const ContentItem& item,
                                       const std::function<bool(const ContentItem&)>& oculto) {
  return similarTitles(index.items(item.kind()), item, oculto);
}

}  // namespace narvo::browse
