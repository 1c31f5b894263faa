/*
 * Asks the desktop for a folder and shows files in its file manager. The portal route opens a
 * private bus connection, subscribes to the answers, sends the request and sleeps until a callback
 * wakes it. Callbacks and coroutine meet in one shared wait state, which works without locks
 * because everything runs on the main loop. If the portal route throws, child dialog programs are
 * tried instead. Showing a file uses the same connection helpers and falls back to opening the
 * parent folder.
 */
#include "app/shell/seletor_de_pasta.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "app/core/async/completer.hpp"
#include "app/core/platform/glib_handles.hpp"
#include "app/shell/programa_externo.hpp"

namespace narvo::shell {

namespace {

using Conexao = std::shared_ptr<GDBusConnection>;
using Variante = std::shared_ptr<GVariant>;

Variante guardar(GVariant* v) { return Variante(g_variant_ref_sink(v), g_variant_unref); }

// Takes over erroBruto and copies its message into the exception, so the caller must not use the
// error afterwards. A null error still gives a readable text.
std::runtime_error erroDBus(GError* erroBruto, const std::string& onde) {
  const core::GlibError erro(erroBruto);
  return std::runtime_error(onde + ": " + (erro ? erro->message : "unknown error"));
}

// D-Bus strings must be UTF-8.
std::string utf8(const std::string& texto) {
  if (g_utf8_validate(texto.data(), static_cast<gssize>(texto.size()), nullptr)) return texto;
  // Invalid bytes are replaced, so the result may differ from the input. The text is copied before
  // the temporary GLib string is released.
  return core::GlibText(g_utf8_make_valid(texto.data(), static_cast<gssize>(texto.size()))).get();
}

void aoConectar(GObject*, GAsyncResult* resultado, gpointer dados) {
  std::unique_ptr<core::Completer<Conexao>> pronto(static_cast<core::Completer<Conexao>*>(dados));
  GError* erro = nullptr;
  GDBusConnection* c = g_dbus_connection_new_for_address_finish(resultado, &erro);
  if (!c) {
    pronto->fail(std::make_exception_ptr(erroDBus(erro, "session bus")));
    return;
  }
  // Adopts the reference that the finish call returned, without adding another.
  pronto->complete(Conexao(c, g_object_unref));
}

// A session-bus connection of our own, so closing it touches nobody else and losing the bus
// never ends the process (shared connections exit on close).
core::Task<Conexao> conectarAoBus() {
  GError* erro = nullptr;
  const core::GlibText endereco(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &erro));
  if (!endereco) throw erroDBus(erro, "session bus");
  auto* pronto = new core::Completer<Conexao>();
  core::Task<Conexao> conexao = pronto->task();
  // The message-bus flag makes GIO register with the bus daemon and obtain a unique name, without
  // which calls to named services could not be routed.
  auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  g_dbus_connection_new_for_address(endereco.get(), flags, nullptr, nullptr, aoConectar, pronto);
  co_return co_await conexao;
}

void aoResponder(GObject* origem, GAsyncResult* resultado, gpointer dados) {
  std::unique_ptr<core::Completer<Variante>> pronto(static_cast<core::Completer<Variante>*>(dados));
  GError* erro = nullptr;
  GVariant* resposta = g_dbus_connection_call_finish(G_DBUS_CONNECTION(origem), resultado, &erro);
  if (!resposta) {
    pronto->fail(std::make_exception_ptr(erroDBus(erro, "D-Bus call")));
    return;
  }
  pronto->complete(guardar(resposta));
}

// A floating parametros is consumed; otherwise the caller keeps its reference.
core::Task<Variante> chamar(Conexao conexao, const char* destino, const char* caminho, const char* interface,
                            const char* metodo, GVariant* parametros, const char* tipoDaResposta) {
  auto* pronto = new core::Completer<Variante>();
  core::Task<Variante> resposta = pronto->task();
  // A reply of another type than tipoDaResposta arrives as an error, so callers can unpack it
  // without checking. The -1 selects GIO's default time limit. That limit covers just the method
  // reply, not the time the user spends in the folder dialog, whose result comes later as a
  // signal.
  g_dbus_connection_call(conexao.get(), destino, caminho, interface, metodo, parametros,
                         G_VARIANT_TYPE(tipoDaResposta), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, aoResponder, pronto);
  co_return co_await resposta;
}

// What the portal request has received so far, shared with the bus callbacks.
struct PortalWait {
  struct Sinal {
    std::string caminho;
    Variante parametros;
  };
  // Kept in order of arrival, including answers that came before the request's path was known.
  std::vector<Sinal> recebidos;
  // Empty until OpenFile has replied; until then no stored signal can count as the answer.
  std::optional<std::string> caminhoDoPedido;
  bool portalSumiu = false;
  // Holds a completer just while the coroutine is asleep or about to sleep.
  std::optional<core::Completer<void>> acordar;

  // Does nothing when nobody waits. The completer is moved out and the member cleared before
  // completing, so a coroutine that resumes inside complete() can put a new one there without
  // losing it.
  void despertar() {
    if (!acordar) return;
    core::Completer<void> c = std::move(*acordar);
    acordar.reset();
    c.complete();
  }
  // The pointer leads into recebidos, so it is valid only until another signal is stored.
  const Sinal* resposta() const {
    if (!caminhoDoPedido) return nullptr;
    for (const auto& s : recebidos)
      if (s.caminho == *caminhoDoPedido) return &s;
    return nullptr;
  }
};
using Espera = std::shared_ptr<PortalWait>;

// Runs when GIO drops a subscription or watch. Each registration owns a heap-allocated shared
// pointer of its own, so the wait state outlives any callback that can still reach it.
void liberarEspera(gpointer dados) { delete static_cast<Espera*>(dados); }

void aoSinal(GDBusConnection*, const gchar*, const gchar* caminho, const gchar*, const gchar*, GVariant* parametros,
             gpointer dados) {
  PortalWait& e = **static_cast<Espera*>(dados);
  // The parameters are lent for the duration of the callback; the added reference keeps them
  // readable afterwards.
  e.recebidos.push_back({caminho, Variante(g_variant_ref(parametros), g_variant_unref)});
  // Before the path is known the signal is just stored, and the loop in escolherPastaPeloPortal
  // finds it on its first check.
  if (e.caminhoDoPedido && *e.caminhoDoPedido == caminho) e.despertar();
}

// GIO also calls this when the watch starts and the name has no owner, so a portal that left
// before the watch began is noticed too.
void aoSumir(GDBusConnection*, const gchar*, gpointer dados) {
  PortalWait& e = **static_cast<Espera*>(dados);
  e.portalSumiu = true;
  e.despertar();
}

// Ends the subscription and the name watch and closes the connection, however the request ends.
class BusSession {
 public:
  explicit BusSession(Conexao conexao) : conexao_(std::move(conexao)) {}
  // An id of 0 means nothing was registered, as when a session is used just to make a call. Both
  // registrations end before the connection that carries them is closed.
  ~BusSession() {
    if (assinatura_) g_dbus_connection_signal_unsubscribe(conexao_.get(), assinatura_);
    if (vigia_) g_bus_unwatch_name(vigia_);
    g_dbus_connection_close(conexao_.get(), nullptr, nullptr, nullptr);
  }
  // A copy would end the same subscription and watch twice.
  BusSession(const BusSession&) = delete;
  BusSession& operator=(const BusSession&) = delete;

  void assinarRespostas(const Espera& espera) {
    // The two nulls leave object path and first argument unfiltered: the request's path is not
    // known yet. Picking the right request is left to PortalWait::resposta().
    assinatura_ = g_dbus_connection_signal_subscribe(conexao_.get(), kPortalDestino, kPortalPedido, "Response",
                                                     nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, aoSinal,
                                                     new Espera(espera), liberarEspera);
  }
  void vigiarPortal(const Espera& espera) {
    vigia_ = g_bus_watch_name_on_connection(conexao_.get(), kPortalDestino, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                                            aoSumir, new Espera(espera), liberarEspera);
  }

 private:
  Conexao conexao_;
  guint assinatura_ = 0;
  guint vigia_ = 0;
};

// Returns a floating variant, which the D-Bus call consumes. The random token helps the portal
// name the request object, but the path is later taken from the reply, not computed from the
// token.
GVariant* argumentosDoOpenFile(const std::string& titulo) {
  static std::mt19937 gerador{std::random_device{}()};
  std::uniform_int_distribution<std::int64_t> sorteio(0, 2147483647);
  std::string token = "narvo" + std::to_string(sorteio(gerador));
  GVariantBuilder opcoes;
  g_variant_builder_init(&opcoes, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&opcoes, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&opcoes, "{sv}", "directory", g_variant_new_boolean(TRUE));
  g_variant_builder_add(&opcoes, "{sv}", "modal", g_variant_new_boolean(TRUE));
  g_variant_builder_add(&opcoes, "{sv}", "multiple", g_variant_new_boolean(FALSE));
  // Building the tuple also consumes the option builder. The temporary title text lives until the
  // end of this expression, by which time it has been copied.
  return g_variant_new("(ssa{sv})", "", utf8(titulo).c_str(), &opcoes);
}

// The folder a Response signal carries; empty for a cancel or an unusable answer.
std::string pastaDaResposta(GVariant* parametros) {
  if (g_variant_n_children(parametros) < 2) return "";
  Variante codigo(g_variant_get_child_value(parametros, 0), g_variant_unref);
  // Code 0 means the user confirmed; other codes end as an empty text. The type is checked first
  // because reading a number from another variant type is an error in GLib.
  if (!g_variant_is_of_type(codigo.get(), G_VARIANT_TYPE_UINT32) || g_variant_get_uint32(codigo.get()) != 0) return "";
  Variante resultados(g_variant_get_child_value(parametros, 1), g_variant_unref);
  if (!g_variant_is_of_type(resultados.get(), G_VARIANT_TYPE_VARDICT)) return "";
  GVariant* uris = g_variant_lookup_value(resultados.get(), "uris", G_VARIANT_TYPE_STRING_ARRAY);
  if (!uris) return "";
  Variante dono(uris, g_variant_unref);
  if (g_variant_n_children(uris) == 0) return "";
  const gchar* primeira = nullptr;
  // The "&s" format lends a pointer into the array, so dono has to live until the path has been
  // extracted.
  g_variant_get_child(uris, 0, "&s", &primeira);
  // One entry is enough, since the request asked for a single folder.
  return caminhoDaUriDeArquivo(primeira).value_or("");
}

}  // namespace

std::optional<std::string> caminhoDaUriDeArquivo(const std::string& uri) {
  GUri* analisada = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!analisada) return std::nullopt;
  bool arquivoLocal = g_strcmp0(g_uri_get_scheme(analisada), "file") == 0;
  const char* host = g_uri_get_host(analisada);
  arquivoLocal = arquivoLocal && (!host || !*host);
  // Scheme and host belong to the parsed URI, so both are examined before it is released.
  g_uri_unref(analisada);
  if (!arquivoLocal) return std::nullopt;
  const core::GlibText caminho(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
  if (!caminho) return std::nullopt;
  std::string texto = caminho.get();
  if (texto.empty() || texto[0] != '/') return std::nullopt;
  return texto;
}

// The order matters: subscribe, call, record the path, watch the name, then wait. The session
// object sits in the coroutine's frame, so leaving by return or exception ends the registrations
// and closes the connection.
core::Task<std::string> escolherPastaPeloPortal(std::string titulo) {
  Conexao conexao = co_await conectarAoBus();
  BusSession sessao(conexao);
  auto espera = std::make_shared<PortalWait>();
  // Subscribed before the call, so an answer that comes before the call's reply is kept.
  sessao.assinarRespostas(espera);
  Variante resposta = co_await chamar(conexao, kPortalDestino, kPortalCaminho, kPortalSeletor, "OpenFile",
                                      argumentosDoOpenFile(titulo), "(o)");
  const gchar* caminho = nullptr;
  g_variant_get(resposta.get(), "(&o)", &caminho);
  // Copied into the wait state, since caminho points into the reply.
  espera->caminhoDoPedido = caminho;
  sessao.vigiarPortal(espera);

  // The answer is tested before the portal's disappearance, so an answer already received still
  // counts if the portal then leaves. No callback can slip in between these tests and the new
  // completer, because the main loop does not run until the co_await.
  while (!espera->resposta()) {
    if (espera->portalSumiu) throw std::runtime_error("the desktop portal left the bus before answering");
    // The only copy is the one the callbacks complete: a second, never completed copy would
    // fail as abandoned when it goes and be reported as an uncaught error.
    espera->acordar.emplace();
    core::Task<void> acordado = espera->acordar->task();
    co_await acordado;
  }
  co_return pastaDaResposta(espera->resposta()->parametros.get());
}

// Arguments go to the program as a list, without a shell, so the title needs no quoting. A start
// failure other than a missing program leaves as an exception.
core::Task<std::optional<std::string>> escolherPastaPeloDialogo(std::string titulo) {
  const char* home = std::getenv("HOME");
  std::vector<std::vector<std::string>> programas = {
      {"kdialog", "--title", titulo, "--getexistingdirectory", home ? home : "/"},
      {"zenity", "--file-selection", "--directory", "--title=" + titulo},
  };
  for (auto& argv : programas) {
    std::optional<ProgramExit> fim = co_await executarPrograma(argv, true);
    if (!fim) continue;  // not installed
    // The dialog did run, so this is taken as the user's decision and the next program is not
    // opened.
    if (fim->code != 0) co_return std::nullopt;
    std::string saida = fim->output;
    // The unsigned parameter matters: isspace is undefined for negative char values, which bytes
    // of non-ASCII paths can be.
    auto espaco = [](unsigned char c) { return std::isspace(c) != 0; };
    saida.erase(saida.begin(), std::find_if_not(saida.begin(), saida.end(), espaco));
    // Removes the line end the program prints after the path: "/home/ana/Videos\n" becomes
    // "/home/ana/Videos".
    saida.erase(std::find_if_not(saida.rbegin(), saida.rend(), espaco).base(), saida.end());
    if (saida.empty() || saida[0] != '/') co_return std::nullopt;
    co_return saida;
  }
  co_return std::nullopt;
}

core::Task<std::optional<std::string>> escolherPasta(std::string titulo) {
  // A flag is needed because C++ does not allow co_await inside a catch handler.
  bool portalFalhou = false;
  std::string escolhida;
  try {
    escolhida = co_await escolherPastaPeloPortal(titulo);
  } catch (...) {
    portalFalhou = true;
  }
  if (portalFalhou) co_return co_await escolherPastaPeloDialogo(titulo);
  if (escolhida.empty()) co_return std::nullopt;
  co_return escolhida;
}

core::Task<bool> mostrarNoGerenciadorDeArquivos(std::string caminho) {
  core::GlibText uri(g_filename_to_uri(caminho.c_str(), nullptr, nullptr));
  if (!uri) co_return false;  // not an absolute path
  // A real string array: no separator inside a path can split it.
  const gchar* itens[] = {uri.get(), nullptr};
  // The "^as" format copies the strings, which is why the URI can be released on the next line.
  GVariant* argumentos = g_variant_new("(^ass)", itens, "");
  uri.reset();
  // Turns the floating reference into an owned one. The arguments are then released by dono even
  // if connecting fails before the call could consume them.
  g_variant_ref_sink(argumentos);
  Variante dono(argumentos, g_variant_unref);
  try {
    Conexao conexao = co_await conectarAoBus();
    BusSession sessao(conexao);  // closes the connection afterwards
    co_await chamar(conexao, kGerenciadorDestino, kGerenciadorCaminho, kGerenciadorDestino, "ShowItems",
                    argumentos, "()");
    co_return true;
  } catch (...) {
    co_return false;
  }
}

core::Task<void> abrirPastaDoArquivo(std::string caminho) {
  try {
    bool mostrado = co_await mostrarNoGerenciadorDeArquivos(caminho);
    if (mostrado) co_return;
    // For "/a/b.mkv" this is "/a". A bare "b.mkv" has no parent and nothing is opened.
    std::string pasta = std::filesystem::path(caminho).parent_path().string();
    if (pasta.empty()) co_return;
    std::vector<std::string> argv = {"xdg-open", pasta};
    // The exit code is not looked at, and exceptions end in the handler below, so callers get no
    // sign of failure.
    co_await executarPrograma(std::move(argv), false);
  } catch (...) {
  }
}

}  // namespace narvo::shell
