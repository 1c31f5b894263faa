/*
 * Writes catalogue rows as JSON text and passes it through the app's payload decoder, so the rows
 * come out of the same parsing step as a payload. servirFundos registers the /fundo images that
 * the rows and the scripted details point to, so it has to run on the same server before those
 * addresses are fetched. The /capa and /logo addresses need routes of their own on that server.
 * Item ids are row numbers from 1, and detalhesDeExemplo derives its whole reply from that number,
 * so an item gets the same details each time.
 */
#pragma once
// A generated catalogue for the start page's demo and benchmark: movies, series and channels
// with posters from the fixture's loopback image host (every 7th title without one), category
// names with a few adult ones, ratings and added times; wide backdrops on the same host; and
// scripted details replies (plot, genres, release date, running time, the backdrop). Main thread.
#include <random>
#include <string>
#include <vector>

#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/async/task.hpp"
#include "tests/app/browse/catalogo_de_exemplo.hpp"

namespace narvo::browse::test {

// The four routes, /fundo0.png to /fundo3.png, match the "% 4" used where backdrop addresses are
// built; change the count in all three places together.
inline void servirFundos(narvo::test::LoopbackServer& imagens) {
  const double cores[][3] = {{0.55, 0.20, 0.10}, {0.10, 0.25, 0.50}, {0.20, 0.45, 0.30}, {0.40, 0.15, 0.45}};
  for (int i = 0; i < 4; ++i) {
    narvo::test::ScriptedReply r;
    r.body = pngDeCapa(cores[i][0], cores[i][1], cores[i][2], 1280, 720);
    r.contentType = "image/png";
    imagens.on("GET", "/fundo" + std::to_string(i) + ".png", r);
  }
}

// kind: "filme", "serie" or "canal".
inline catalogue::RowsPtr linhasDoInicio(narvo::test::LoopbackServer& imagens, const std::string& kind, int n,
                                         std::uint32_t semente) {
  static const char* palavras[] = {"Ação", "Noite", "Sombra", "Horizonte", "Coração", "Estrela", "Guerra", "Pássaro",
                                   "Cidade", "Fogo", "Rio", "Mar", "Lua", "Sol", "Tempo", "Vida", "Duna", "Império"};
  static const char* categorias[] = {"Lançamentos", "Ação", "Comédia", "Drama", "Terror", "Ficção Científica",
                                     "Documentários", "Animação", "Adultos XXX", "Romance", "Suspense", "Família",
                                     "Nacionais", "Filmes +18", "Clássicos", "Aventura"};
  std::mt19937 rnd(semente);
  const bool canal = kind == "canal";
  std::string json;
  // 220 bytes a row is an estimate that saves regrowth; longer rows still fit.
  json.reserve(static_cast<std::size_t>(n) * 220);
  json += "[";
  for (int i = 0; i < n; ++i) {
    if (i) json += ",";
    std::string nome = std::string(palavras[rnd() % 18]) + " " + palavras[rnd() % 18];
    // With i a multiple of 3 the number is 2, 5 or 8: i = 3 gives 5, i = 9 gives 2 again.
    if (i % 3 == 0) nome += " " + std::to_string(i % 9 + 2);
    const std::string categoria = canal ? (i % 40 == 39 ? "Canais Adultos" : "Canais " + std::to_string(i % 12))
                                        : std::string(categorias[i % 16]);
    // The texts go into the JSON unescaped, which holds while the vocabularies have no quote or
    // backslash.
    json += std::string("{\"") + (kind == "serie" ? "series_id" : "stream_id") + "\":" + std::to_string(i + 1) +
            ",\"name\":\"" + nome + "\",\"category_name\":\"" + categoria + "\",\"num\":" + std::to_string(i + 1);
    if (i % 7 != 6) {
      const std::string capa = imagens.url(std::string(canal ? "/logo" : "/capa") + std::to_string(i % (canal ? 2 : 6)) + ".png");
      json += std::string(",\"") + (kind == "serie" ? "cover" : "stream_icon") + "\":\"" + capa + "\"";
    }
    if (!canal) {
      json += ",\"added\":\"" + std::to_string(1'600'000'000 + static_cast<int>(rnd() % 100'000'000)) + "\"";
      // A draw of 73 becomes 7.3, written as "7.300000"; the range is 0.0 to 9.9. Every fourth row
      // has no rating.
      if (i % 4) json += ",\"rating\":\"" + std::to_string(rnd() % 100 / 10.0) + "\"";
      if (i % 3) json += ",\"year\":\"" + std::to_string(1970 + rnd() % 55) + "\"";
      // Rows 0, 5, 10 and 15 use backdrops 0, 1, 2 and 3, so all four images appear.
      if (i % 5 == 0) json += ",\"backdrop_path\":[\"" + imagens.url("/fundo" + std::to_string(i % 4) + ".png") + "\"]";
    }
    json += "}";
  }
  json += "]";
  return catalogue::decodeCatalogPayload(json, canal ? "canais" : kind == "serie" ? "series" : "filmes").rows;
}

// The details of an item as a server would answer them (no request).
inline catalogue::DetailsResult detalhesDeExemplo(narvo::test::LoopbackServer& imagens, const catalogue::ContentItem& item) {
  engine::EncodableMap info;
  // std::stoi throws on an id that does not start with a number, so items must have numeric ids.
  const int n = std::stoi(std::string(item.id()));
  info["plot"] = std::string("Uma história de ") + std::string(item.displayName()) +
                 " em que nada sai como planejado: uma viagem longa, segredos de família e uma última chance.";
  info["genre"] = std::string(n % 2 ? "Drama, Suspense" : "Aventura / Ficção Científica");
  info["backdrop_path"] = engine::EncodableList{imagens.url("/fundo" + std::to_string(n % 4) + ".png")};
  info["rating"] = std::to_string(6.5 + (n % 30) / 10.0);
  engine::EncodableMap resposta;
  if (item.kind() == catalogue::TipoDeItem::serie) {
    info["releaseDate"] = std::to_string(2000 + n % 24) + "-03-01";
    engine::EncodableMap episodios;
    // One to four seasons with empty episode lists: id 7 gives 1 + 3 = 4.
    for (int t = 1; t <= 1 + n % 4; ++t) episodios[std::to_string(t)] = engine::EncodableList{};
    resposta["episodes"] = episodios;
  } else {
    info["releasedate"] = std::to_string(1990 + n % 34) + "-05-01";
    // From 90 to 150 minutes in steps of 15.
    info["duration_secs"] = static_cast<std::int64_t>(5400 + (n % 5) * 900);
  }
  resposta["info"] = info;
  return core::Success<std::optional<engine::EncodableMap>>{resposta};
}

}  // namespace narvo::browse::test
