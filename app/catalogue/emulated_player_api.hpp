#pragma once
// The player_api of a link account, answered from its playlist index: the JSON a server would
// send for each action, in the same shapes, so the catalogue reads link accounts and server
// accounts through one path.
//
// Threads: answerEmulatedAction and the encoders are pure and run on any thread;
// answerFromPlaylist runs on the main loop.
#include <map>
#include <optional>
#include <string>

#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/catalogue/xtream_http_client.hpp"
#include "app/core/async/task.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::sources {
class CatalogoM3u;
class CarregadorDaListaM3u;
}  // namespace narvo::content

namespace narvo::catalogue {

// Lists longer than this are encoded on the worker pool.
inline constexpr std::size_t kEmulatedEncodeOnMainLoop = 3000;

// The login reply of a link account, as JSON text with its keys in this order:
// {"user_info":{"username":"","password":"","message":"","auth":1,"status":"Active",
// "exp_date":null,"is_trial":"0","active_cons":"0","created_at":"0","max_connections":"1",
// "allowed_output_formats":["m3u8","ts"]},"server_info":{"url":"","port":"","https_port":"",
// "server_protocol":"http","timezone":"UTC"}}
const std::string& emulatedLoginReply();

// What a server would send: a list of rows, or another JSON value, or the login reply.
struct EmulatedAnswer {
  RowsPtr rows;                  // a list (the category lists and stream lists)
  engine::EncodableValue value;  // otherwise, when login is false
  bool login = false;
};

// action absent or empty: the login reply; the category and stream actions ("category_id"
// filters streams; empty means all); "get_vod_info"/"get_series_info" ({} when the index lacks
// the id); "get_short_epg"/"get_simple_data_table" ({"epg_listings": []}); anything else [].
EmulatedAnswer answerEmulatedAction(const sources::CatalogoM3u& index, const std::optional<std::string>& action,
                                    const std::map<std::string, std::string>& params);

// The JSON text of an answer; rows keep their field order.
std::string encodeEmulatedAnswer(const EmulatedAnswer& answer);

// The pseudo host's answer for one request: the account's index from the loader (forced: a
// new load), the action's JSON (lists above 3000 rows encoded on the worker pool), status 200;
// a playlist that cannot be loaded gives 502 and {"error": "<motivo>"}. Other failures are
// thrown. The loader must outlive the task.
core::Task<XtreamHttpClient::LocalAnswer> answerFromPlaylist(sources::CarregadorDaListaM3u& loader,
                                                            std::string accountId,
                                                            std::map<std::string, std::string> params, bool forced);

}  // namespace narvo::catalogue
