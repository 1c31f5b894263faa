#pragma once
// The live TV page's rules, headless: which folder the page shows, the folder a channel belongs
// to, the locked folders, the folder list's entries, the zap step, the reveal offset of the
// channel list, the column widths, the keys, and the watching and back rules over the navigation
// state. Main loop.
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/browse/regras_do_catalogo.hpp"
#include "app/browse/teste_adulto_memorizado.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/catalogue/favorites.hpp"
#include "app/catalogue/key_set.hpp"

namespace narvo::browse {

// The folder keys that are not live section keys.
inline constexpr std::string_view kPastaRaiz = "__raiz__";
inline constexpr std::string_view kPastaFavoritas = "__favoritas__";
// Fixed item extents of the side panel's lists (logical px), so offsets come from indexes.
inline constexpr double kExtensaoDaPasta = 58;
inline constexpr double kExtensaoDoCanal = 66;

// Category names unlocked with the PIN while the page lives.
using PastasDesbloqueadas = std::set<std::string, std::less<>>;

// The live section with that key, or none.
const catalogue::CategorySection* secaoDaPasta(const std::vector<catalogue::CategorySection>& secoes,
                                               std::string_view chave);
// The folder shown for pastaAtual: favourites, an existing live section's key, else the root
// (a key that vanished with a catalogue change shows as the root).
std::string_view pastaEfetiva(std::string_view pastaAtual, const std::vector<catalogue::CategorySection>& secoes);
// The side panel shows the folder list: the root with an empty (trimmed) filter.
bool mostraListaDePastas(std::string_view pastaEfetiva, std::string_view filtro);

// Locked: a PIN exists, the name is adult under the current switches and it is not unlocked.
bool pastaBloqueada(TesteAdultoMemorizado& adultos, std::string_view nome, const PastasDesbloqueadas& desbloqueadas);
// The key of the first live section named like the channel's category when it is not locked,
// otherwise the root.
std::string pastaDoCanal(const catalogue::ContentItem& canal, const std::vector<catalogue::CategorySection>& secoes,
                         TesteAdultoMemorizado& adultos, const PastasDesbloqueadas& desbloqueadas);

// One entry of the folder list.
struct EntradaDaPasta {
  std::string chave;   // kPastaFavoritas or a section key
  std::string titulo;  // the caption shown
  std::string nome;    // the section's name (empty for favourites)
  std::size_t contagem = 0;
  bool favoritas = false;
  bool bloqueada = false;
  bool tocandoAqui = false;
};
// Favourites first when there are any, then every live section with channels in index order.
// favoritaSelecionada: the selected channel is a favourite.
std::vector<EntradaDaPasta> entradasDasPastas(const l10n::AppLocalizations* textos,
                                              const std::vector<catalogue::CategorySection>& secoes,
                                              std::size_t favoritas, const catalogue::ContentItem* selecionado,
                                              bool favoritaSelecionada, TesteAdultoMemorizado& adultos,
                                              const PastasDesbloqueadas& desbloqueadas);

// The index to play for a zap step (+1 or -1) from the selected channel (by id), or none for an
// empty list. With nothing selected (or not in the list) the position counts as -1, so -1 lands
// on n - 2: kept as the page has always stepped.
std::optional<std::size_t> alvoDoZap(const std::vector<catalogue::ContentItem>& lista,
                                     const catalogue::ContentItem* selecionado, int passo);
// The position of a channel (by id) in a list.
std::optional<std::size_t> posicaoDoCanal(const std::vector<catalogue::ContentItem>& lista,
                                          const catalogue::ContentItem& canal);

// The scroll offset that shows the channel at index: index x 66 - viewport / 3, clamped to
// 0 .. maxExtent.
double liveListScrollOffset(std::size_t indice, double alturaDaJanela, double extensaoMaxima);
// Side panel width of the page width W (logical px).
double larguraDoPainelAoVivo(double largura);
// The page's width outside its two columns (logical px).
inline constexpr double kMargemDaColunaAoVivo = 56;
// Width of the right column's content: clamp(W - side - 56, 0, max(1100, 1.17 x H)).
double larguraDaColunaAoVivo(double largura, double altura, double lateral);

// The page is the one looked at: section aoVivo, nothing pushed over it, no player open.
bool paginaAoVivoVisivel(bool secaoAoVivo, bool semPaginas, int playersAbertos);
// Watching: a channel selected, playing, and the page visible.
bool assistindoAoVivo(bool temCanal, bool tocando, bool visivel);
// The page takes the back step while visible inside a folder.
bool interceptaVoltarAoVivo(bool visivel, std::string_view pastaEfetiva);

// The full-screen view's list and start index: the selected channel's place, or the channel put
// in front. None without a selected channel.
struct InicioDaTelaCheia {
  std::vector<catalogue::ContentItem> canais;
  std::size_t indice = 0;
};
std::optional<InicioDaTelaCheia> inicioDaTelaCheia(const std::vector<catalogue::ContentItem>& lista,
                                                   const catalogue::ContentItem* selecionado);

// The page's keys as its focus wrapper sees them.
enum class TeclaAoVivo { pageUp, pageDown, escape, f, m, outra };
enum class AcaoAoVivo { nada, zaparMais, zaparMenos, voltarParaRaiz, telaCheia, alternarMudo };
// Releases and keys typed into a text field are never handled; only Page Up/Down on repeat;
// Escape only away from the root.
AcaoAoVivo acaoDaTeclaAoVivo(TeclaAoVivo tecla, bool soltura, bool repeticao, bool noCampoDeTexto, bool naRaiz);

}  // namespace narvo::browse
