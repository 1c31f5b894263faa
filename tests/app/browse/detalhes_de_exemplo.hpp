#pragma once
// The details pages' fixture over CatalogoDeExemplo: catalogue rows with the fake server's ids
// (movies 200001.., series 30001..; the server answers their info) and loopback posters, twelve
// movies for the similar row, the index built from them, the first movie a third seen, the
// series' first episode watched, its third half seen and its second downloaded (a file in the
// download folder). Main thread.
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/catalogue/catalog_index.hpp"
#include "tests/app/browse/catalogo_de_exemplo.hpp"

namespace narvo::browse::test {

inline std::shared_ptr<catalogue::CatalogIndex> prepararDetalhes(CatalogoDeExemplo& c) {
  auto& raiz = ui_kit::ProviderScope::root();
  // Rows with the server's ids (200001.. movies, 30001.. series) and the loopback posters; eight
  // more of the first movie's category for the similar row.
  using nlohmann::json;
  auto capa = [&](int i) { return c.imagens.url("/capa" + std::to_string(i % 6) + ".png"); };
  json f = json::array();
  const char* nomes[] = {"A Chegada (2016)", "Duna: Parte Dois", "O Poderoso Chefão", "Interestelar", "Contato",
                         "Solaris", "Gravidade", "Ad Astra", "Perdido em Marte", "Moon", "Sunshine", "Aniquilação"};
  for (int i = 0; i < 12; ++i)
    f.push_back({{"stream_id", 200001 + i}, {"name", nomes[i]}, {"stream_icon", capa(i)}, {"rating", "7.8"},
                 {"year", "2016"}, {"category_name", i == 1 ? "Aventura" : "Ficção"}, {"container_extension", "mp4"}});
  json s = json::array({
      {{"series_id", 30001}, {"name", "Ruptura"}, {"cover", capa(4)}, {"rating_5based", "4.3"},
       {"releaseDate", "2022-02-18"}, {"category_name", "Suspense"}, {"genre", "Suspense, Ficção científica"}},
      {{"series_id", 30002}, {"name", "Sem Capa"}, {"cover", capa(5)}, {"category_name", "Suspense"}},
  });
  auto filmes = catalogue::decodeCatalogPayload(f.dump(), "filmes").rows;
  auto series = catalogue::decodeCatalogPayload(s.dump(), "series").rows;
  auto indice = std::make_shared<catalogue::CatalogIndex>(nullptr);
  browse::test::esperar(indice->rebuildFrom(std::string("a"), filmes, series, catalogue::emptyCatalogueRows(), {}, {}, {}));
  raiz.install(indice);

  // The movie half seen; the series' first episode watched and its second downloaded.
  library::ProgressUpdate u;
  u.contentId = "movie_200001";
  u.contentType = library::ContentType::movie;
  u.positionSeconds = 1800;
  u.durationSeconds = 5400;
  browse::test::esperar(c.progresso->updateProgress(u));
  u = {};
  u.contentId = "600001";
  u.contentType = library::ContentType::episode;
  u.positionSeconds = 2700;
  u.durationSeconds = 2700;
  u.seriesId = "30001";
  browse::test::esperar(c.progresso->updateProgress(u));
  u.contentId = "600003";
  u.positionSeconds = 600;
  browse::test::esperar(c.progresso->updateProgress(u));
  browse::test::esperar(c.progresso->flushAllPending());
  {
    auto arquivo = c.arquivoBaixado.parent_path() / "Ruptura S01E02.mp4";
    std::ofstream(arquivo) << "baixado";
    library::DownloadItem e;
    e.id = "600002";
    e.contentType = "episode";
    e.contaId = "a";
    e.title = "Ruptura - S01E02";
    e.seriesTitle = "Ruptura";
    e.seriesId = "30001";
    e.seasonNumber = 1;
    e.episodeNumber = 2;
    e.streamUrl = c.servidor.baseUrl() + "/series/user/pass/600002.mp4";
    e.fileExtension = "mp4";
    e.filePath = arquivo.string();
    e.status = library::DownloadStatus::completed;
    e.progress = 1;
    std::string lista = *c.prefs->getString(std::string(library::kDownloadsKeyPrefix) + "a");
    lista.insert(1, e.toJsonText() + ",");
    c.prefs->setString(std::string(library::kDownloadsKeyPrefix) + "a", lista);
    browse::test::esperar(c.fila->switchUser(std::nullopt));
    browse::test::esperar(c.fila->switchUser(std::string("a")));
  }

  return indice;
}

}  // namespace narvo::browse::test
