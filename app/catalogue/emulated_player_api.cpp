/*
 * Answers one player_api request from a playlist index instead of a server. Control starts in
 * answerFromPlaylist, which awaits the index; answerEmulatedAction then picks a login flag, a list
 * of rows or a JSON value, and encodeEmulatedAnswer turns that choice into the body. The three
 * outcomes share one struct, so the encoder must test them in a fixed order.
 */
#include "app/catalogue/emulated_player_api.hpp"

#include "app/core/cache/row_json_writer.hpp"
#include "app/sources/carregador_da_lista_m3u.hpp"
#include "app/sources/catalogo_m3u.hpp"
#include "app/sources/erro_da_lista_m3u.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/catalogue/json_encoding.hpp"

namespace narvo::catalogue {

namespace {

std::string param(const std::map<std::string, std::string>& params, const char* key) {
  auto it = params.find(key);
  return it == params.end() ? std::string() : it->second;
}

// The view points into the map's own string, so params must outlive it. An absent parameter gives
// nullopt, while a present but empty one gives an empty view.
std::optional<std::string_view> categoryOf(const std::map<std::string, std::string>& params) {
  auto it = params.find("category_id");
  if (it == params.end()) return std::nullopt;
  return std::string_view(it->second);
}

// A null list becomes an empty one, because the encoder takes null rows to mean that value holds
// the answer. A missing list is therefore sent as [].
EmulatedAnswer ofRows(RowsPtr rows) {
  EmulatedAnswer answer;
  answer.rows = rows ? std::move(rows) : std::make_shared<const core::CatalogueRows>();
  return answer;
}

EmulatedAnswer ofValue(engine::EncodableValue value) {
  EmulatedAnswer answer;
  answer.value = std::move(value);
  return answer;
}

}  // namespace

const std::string& emulatedLoginReply() {
  static const std::string reply =
      "{\"user_info\":{\"username\":\"\",\"password\":\"\",\"message\":\"\",\"auth\":1,\"status\":\"Active\","
      "\"exp_date\":null,\"is_trial\":\"0\",\"active_cons\":\"0\",\"created_at\":\"0\",\"max_connections\":\"1\","
      "\"allowed_output_formats\":[\"m3u8\",\"ts\"]},\"server_info\":{\"url\":\"\",\"port\":\"\",\"https_port\":\"\","
      "\"server_protocol\":\"http\",\"timezone\":\"UTC\"}}";
  return reply;
}

EmulatedAnswer answerEmulatedAction(const sources::CatalogoM3u& index, const std::optional<std::string>& action,
                                    const std::map<std::string, std::string>& params) {
  using sources::CatalogoM3u;
  if (!action || action->empty()) {
    EmulatedAnswer login;
    login.login = true;
    return login;
  }
  const std::string& a = *action;
  if (a == "get_live_categories") return ofRows(index.liveCategories);
  if (a == "get_vod_categories") return ofRows(index.vodCategories);
  if (a == "get_series_categories") return ofRows(index.seriesCategories);
  if (a == "get_live_streams") return ofRows(CatalogoM3u::streamsInCategory(index.live, categoryOf(params)));
  if (a == "get_vod_streams") return ofRows(CatalogoM3u::streamsInCategory(index.vod, categoryOf(params)));
  if (a == "get_series") return ofRows(CatalogoM3u::streamsInCategory(index.series, categoryOf(params)));
  // An absent vod_id is looked up as empty text, since param turns a missing key into "".
  if (a == "get_vod_info") return ofValue(index.vodInfo(param(params, "vod_id")).value_or(engine::EncodableMap{}));
  if (a == "get_series_info")
    return ofValue(index.seriesInfo(param(params, "series_id")).value_or(engine::EncodableMap{}));
  if (a == "get_short_epg" || a == "get_simple_data_table")
    return ofValue(engine::EncodableMap{{"epg_listings", engine::EncodableList{}}});
  return ofValue(engine::EncodableList{});
}

std::string encodeEmulatedAnswer(const EmulatedAnswer& answer) {
  // Tested first: a login answer also has null rows, so the next line would otherwise encode its
  // default value.
  if (answer.login) return emulatedLoginReply();
  if (!answer.rows) return core::encodeJson(answer.value);
  const core::CatalogueRows& rows = *answer.rows;
  std::string out;
  // About what the rows held as text, plus keys and punctuation.
  out.reserve(rows.memoryBytes() + rows.fieldCount() * 8 + 2);
  out += '[';
  core::RowJsonWriter writer;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The comma goes before each row but the first, so no rows give "[]" and two give "[a,b]".
    if (i) out += ',';
    writer.appendRow(out, rows[i]);
  }
  out += ']';
  return out;
}

core::Task<XtreamHttpClient::LocalAnswer> answerFromPlaylist(sources::CarregadorDaListaM3u& loader,
                                                            std::string accountId,
                                                            std::map<std::string, std::string> params, bool forced) {
  std::optional<std::string> action;
  if (auto it = params.find("action"); it != params.end()) action = it->second;
  // Only a playlist error is turned into a reply; its motivo is copied out here so that the 502
  // body can be built after the handler ends.
  std::optional<sources::MotivoM3u> failed;
  EmulatedAnswer answer;
  try {
    sources::CatalogoM3uPtr index = co_await loader.load(std::move(accountId), forced);
    // The index leaves scope with this block; the answer keeps its list through its own RowsPtr.
    answer = answerEmulatedAction(*index, action, params);
  } catch (const sources::ErroDaListaM3u& e) {
    failed = e.motivo();
  }
  if (failed) {
    std::string body = "{\"error\":";
    core::appendJsonString(body, sources::motivoM3uName(*failed));
    body += '}';
    co_return XtreamHttpClient::LocalAnswer{502, std::move(body)};
  }
  std::string body;
  // Exactly 3000 rows are still encoded here, 3001 go to a worker. The answer is moved there, so
  // it must not be read afterwards. Answers without rows are encoded in place whatever their size.
  if (answer.rows && answer.rows->size() > kEmulatedEncodeOnMainLoop)
    body = co_await core::runInBackground(encodeEmulatedAnswer, std::move(answer));
  else
    body = encodeEmulatedAnswer(answer);
  co_return XtreamHttpClient::LocalAnswer{200, std::move(body)};
}

}  // namespace narvo::catalogue
