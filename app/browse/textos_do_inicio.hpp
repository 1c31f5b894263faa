#pragma once
// The start page's texts.
#include <cstdint>
#include <string>

namespace narvo::browse {

// The row captions (the current message set, else Portuguese).
struct TextosDoInicio {
  std::string continuar, canaisRecentes, recentesFilmes, recentesSeries, melhoresFilmes, melhoresSeries, verTudo,
      filmes, series, vazioTitulo, adicionarLista, recarregar, reproduzir, maisInformacoes, anterior, proximo;
  std::string mensagemDaConta(const std::string& nomeDaConta) const;
  std::string temporadas(std::int64_t n) const;
};

}  // namespace narvo::browse
