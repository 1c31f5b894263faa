#pragma once
// What the profile picker, its tiles and the source editor share: their texts, the expired test
// and the icon at a given size. Main thread only.
#include <gtkmm/label.h>

#include <string>

#include "app/catalogue/xtream_account.hpp"
#include "app/ui_kit/cores.hpp"

namespace narvo::settings {

// The texts of the picker, the editor and the confirmations.
struct TextosDasFontes {
  std::string tituloDoSair, mensagemDoSair, sair;
  std::string tituloDoEditor, subtituloDoEditor, nome, usuario, senha, endereco, tituloDaPrevia, descricaoDaPrevia,
      rotuloDaCor, semCor, remover, cancelar, salvar, salvo;
  std::string tituloDoRemover, removido, confirmarRemover;
  std::string tituloDaTela, subtituloDaTela, dicaDeGestao, gerenciar, concluir, adicionar, vencida, seloVencida, abrir,
      editar, validaAte;
};
TextosDasFontes textosDasFontes();

// fonteVencida now: past its expiration date.
bool contaVencida(const catalogue::XtreamAccount& c);

// A Material icon `tamanho` logical px high in `cor`.
Gtk::Label* iconeDasFontes(const std::string& nome, double tamanho, ui_kit::Cor cor);

}  // namespace narvo::settings
