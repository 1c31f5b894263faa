#pragma once
// Address and size rules of content pictures: which addresses may be fetched or opened, and the
// widths pictures are decoded at. Pure; any thread.
#include <string>
#include <string_view>

namespace narvo::ui_kit {

// True only for an absolute http or https address (scheme in any case) with a host, without user
// information, of at most 2048 characters: the test before a URL goes to a browser or a player.
bool urlHttpSegura(std::string_view url);

// True when a picture address may be loaded: it parses, has a host and is http or https.
bool enderecoDeImagemUtilizavel(std::string_view url);

// The host a picture comes from, in lower case, with its port when the address names one
// ("img.example.com", "127.0.0.1:8080"); "" for an address that is not usable.
std::string hostDaImagem(std::string_view url);

// Fixed mode: largura x pixel ratio, rounded, within 64..2400.
int larguraDeDecodificacaoFixa(double largura, double pixelRatio);

// Layout mode, from the physical width: rounded up to a multiple of 128, within 512..3840.
int larguraDeDecodificacaoNoLayout(double larguraFisica);

// Layout mode's TMDB size for a physical width (w300, w780, w1280, original); other hosts and
// widths <= 0 keep the address.
std::string urlTmdbNoLayout(std::string_view url, double larguraFisica);

}  // namespace narvo::ui_kit
