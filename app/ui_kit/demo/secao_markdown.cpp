// The Markdown view on a sample with inline HTML, and the three legal dialogs.
// --documento=termos|privacidade|direitos_autorais opens that dialog at start.
#include <glibmm/main.h>
#include <gtkmm/box.h>

#include "app/ui_kit/demo/secoes.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/dialogo_de_documento_legal.hpp"
#include "app/ui_kit/ui/visao_de_markdown.hpp"

namespace narvo::ui_kit::demo {

namespace {

// A raw string, so quotes, backticks and line breaks stand as written. The text must not contain a
// closing parenthesis followed directly by a double quote, which would end the literal early.
const char* kAmostra = R"(# Amostra do documento

Um parágrafo com **negrito**, *itálico*, `código` e um [link](https://narvoplayer.app).
Uma quebra de linha e <strong>HTML forte</strong>, um <b>b que só agrupa</b> e um <!-- comentário -->fim.

## Título de nível 2 na cor de destaque

- item simples
- item com <em>ênfase em HTML</em>
  1. aninhado
  2. outro

> Uma citação curta.

| Coluna | Valor |
|:--|--:|
| Um | 1 |
| Dois | 2 |

<table><tr><th>HTML</th><th>Tabela</th></tr><tr><td>a</td><td>b</td></tr></table>

```
código em bloco <sem html>
```
)";

}  // namespace

Gtk::Widget* secaoMarkdown(DesktopNavigator& nav, const std::vector<std::string>& argumentos) {
  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  coluna->pack_start(*tituloDaSecao("MARKDOWN"), Gtk::PACK_SHRINK);
  auto* visao = Gtk::manage(new VisaoDeMarkdown(kAmostra, MarkdownSpacing::all(22), hex(0x38BDF8)));
  visao->set_size_request(760, 560);
  coluna->pack_start(*visao, true, true);

  auto* botoes = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  struct Entrada {
    const char* rotulo;
    DocumentoLegal documento;
  };
  for (Entrada e : {Entrada{"Termos", DocumentoLegal::termos}, Entrada{"Privacidade", DocumentoLegal::privacidade},
                    Entrada{"Direitos autorais", DocumentoLegal::direitosAutorais}}) {
    ButtonOptions o;
    o.label = e.rotulo;
    o.variant = VarianteDoBotao::secundario;
    // The document is captured by value because `e` ends with each loop pass. `coluna` contains
    // the button, so it still exists when a click arrives.
    o.onPressed = [coluna, d = e.documento] { core::detach(mostrarDocumentoLegal(coluna, d), "demo"); };
    botoes->pack_start(*Gtk::manage(new BotaoDesktop(o)), Gtk::PACK_SHRINK);
  }
  coluna->pack_start(*botoes, Gtk::PACK_SHRINK);

  for (const auto& a : argumentos) {
    if (!a.starts_with("--documento=")) continue;
    // The prefix is 12 characters long, so "--documento=termos" leaves "termos". Changing the
    // prefix means changing this number too.
    std::string nome = a.substr(12);
    for (DocumentoLegal d : {DocumentoLegal::termos, DocumentoLegal::privacidade, DocumentoLegal::direitosAutorais}) {
      // The name is compared with each document's resource name. An unknown one matches nothing
      // and opens no dialog, without an error.
      if (nomeDoRecurso(d) != nome) continue;
      // Opening waits 150 ms in the main loop, so `coluna` has been returned and can be in a
      // window by then. The captures are copies, since the loop variables are gone when the timer
      // fires.
      Glib::signal_timeout().connect_once([coluna, d] { core::detach(mostrarDocumentoLegal(coluna, d), "demo"); },
                                          150);
    }
  }
  (void)nav;
  return coluna;
}

}  // namespace narvo::ui_kit::demo
