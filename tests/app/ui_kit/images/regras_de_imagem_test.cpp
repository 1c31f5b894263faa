#include "app/ui_kit/images/regras_de_imagem.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/ui_kit/images/image_cache_manager.hpp"
#include "app/ui_kit/images/iniciais_do_conteudo.hpp"

namespace narvo::ui_kit {
namespace {

TEST(RegrasDeImagem, FixedDecodeWidth) {
  struct Case {
    double largura, ratio;
    int expected;
  };
  const Case cases[] = {{36, 1, 64}, {1920, 2, 2400}, {100, 1.5, 150}, {100.4, 1, 100}, {100.5, 1, 101}, {0, 1, 64}};
  for (const auto& c : cases) EXPECT_EQ(larguraDeDecodificacaoFixa(c.largura, c.ratio), c.expected) << c.largura;
}

TEST(RegrasDeImagem, LayoutDecodeWidthAndTmdbSize) {
  const std::string tmdb = "https://image.tmdb.org/t/p/w500/b.jpg";
  struct Case {
    double physical;
    int decode;
    const char* size;
  };
  const Case cases[] = {{300 * 1.25, 512, "w780"}, {330, 512, "w300"}, {820, 896, "w780"},
                        {1360, 1408, "w1280"},    {3000, 3072, "original"}, {5000, 3840, "original"}};
  for (const auto& c : cases) {
    EXPECT_EQ(larguraDeDecodificacaoNoLayout(c.physical), c.decode) << c.physical;
    EXPECT_EQ(urlTmdbNoLayout(tmdb, c.physical), std::string("https://image.tmdb.org/t/p/") + c.size + "/b.jpg");
  }
  EXPECT_EQ(urlTmdbNoLayout(tmdb, std::numeric_limits<double>::quiet_NaN()),
            "https://image.tmdb.org/t/p/original/b.jpg");
  EXPECT_EQ(urlTmdbNoLayout(tmdb, 0), tmdb);
  const std::string other = "https://cdn.example/t/p/w500/b.jpg";
  EXPECT_EQ(urlTmdbNoLayout(other, 375), other);
}

TEST(RegrasDeImagem, UrlHttpSegura) {
  struct Case {
    std::string url;
    bool safe;
  };
  const Case cases[] = {
      {"https://www.youtube.com/watch?v=x", true},
      {"HTTPS://Example.com/a", true},
      {"http://example.com", true},
      {"https://" + std::string(2049 - 12, 'a') + ".com", false},
      {"https://user:secret@example.com/", false},
      {"https://user@example.com/", false},
      {"http:///path", false},
      {"/relative/path", false},
      {"ftp://example.com/f", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  ASSERT_EQ(cases[3].url.size(), 2049u);
  for (const auto& c : cases) EXPECT_EQ(urlHttpSegura(c.url), c.safe) << c.url;
  EXPECT_TRUE(urlHttpSegura("https://" + std::string(2048 - 12, 'a') + ".com"));
}

TEST(RegrasDeImagem, UsableImageAddress) {
  EXPECT_TRUE(enderecoDeImagemUtilizavel("https://cdn.example/p.png"));
  EXPECT_TRUE(enderecoDeImagemUtilizavel("HTTP://cdn.example/p.png"));
  EXPECT_FALSE(enderecoDeImagemUtilizavel(""));
  EXPECT_FALSE(enderecoDeImagemUtilizavel("ftp://cdn.example/p.png"));
  EXPECT_FALSE(enderecoDeImagemUtilizavel("http:///p.png"));
  EXPECT_FALSE(enderecoDeImagemUtilizavel("p.png"));
  EXPECT_FALSE(enderecoDeImagemUtilizavel("http://exa mple.com/p.png"));
}

TEST(RegrasDeImagem, ObjectLimitByProfile) {
  using P = core::DeviceCapacityProfile;
  EXPECT_EQ(imageCacheObjectLimit(P::ultraLow), 1500u);
  EXPECT_EQ(imageCacheObjectLimit(P::lowEnd), 2000u);
  EXPECT_EQ(imageCacheObjectLimit(P::midRange), 3000u);
  EXPECT_EQ(imageCacheObjectLimit(P::highEnd), 6000u);
  EXPECT_EQ(imageCacheObjectLimit(P::flagship), 6000u);
}

TEST(RegrasDeImagem, InitialsPalette) {
  struct Case {
    std::optional<std::string> titulo;
    std::size_t indice;
    std::string inicial;
  };
  const Case cases[] = {
      {std::nullopt, 0, ""},
      {"", 0, ""},
      {"   ", 0, ""},
      {"Matrix", 629 % 6, "M"},       // 77+97+116+114+105+120
      {"  Matrix \t", 629 % 6, "M"},  // trimmed first
      {"B", 66 % 6, "B"},
      {" matrix", (629 + 32) % 6, "M"},  // upper-cased initial, colour of the title as written
      {"\xC3\xA9lite", (233 + 108 + 105 + 116 + 101) % 6, "\xC3\x89"},       // "élite" -> "É"
      {"\xF0\x9F\x98\x80x", (0xD83D + 0xDE00 + 120) % 6, "\xF0\x9F\x98\x80"},  // counted as UTF-16
  };
  for (const auto& c : cases) {
    auto a = aparenciaDasIniciais(c.titulo);
    EXPECT_EQ(a.colorIndex, c.indice) << c.titulo.value_or("(none)");
    EXPECT_EQ(a.initial, c.inicial) << c.titulo.value_or("(none)");
  }
  EXPECT_EQ(paletaDasIniciais[0].first, hex(0x3A1C24));
  EXPECT_EQ(paletaDasIniciais[5].second, hex(0x091214));
}

}  // namespace
}  // namespace narvo::ui_kit
