/*
 * Gives tests direct reads of a MovieDetailsScreen's members, with no copy of the state kept here.
 * Non-public members can be reached this way only if the screen names this struct a friend, so its
 * name and namespace must match that declaration.
 */
#pragma once
// The movie page's state and buttons as the window tests reach them: test support, outside the
// product class.
#include <gtkmm/label.h>

#include <cstddef>
#include <optional>

#include "app/browse/ui/movie_details_screen.hpp"

namespace narvo::browse::test {

struct MovieDetailsScreenTestAccess {
  using Screen = MovieDetailsScreen;
  // The reference points into the screen: it shows later changes to the item and must not be used
  // after the screen is destroyed.
  static const catalogue::ContentItem& item(const Screen& s) { return s.item_; }
  static bool loading(const Screen& s) { return s.loading_; }
  static const std::optional<engine::EncodableMap>& info(const Screen& s) { return s.info_; }
  static const ValoresDoCabecalho& headerValues(const Screen& s) { return s.valores_; }
  static bool resumable(const Screen& s) { return s.resumable_; }
  static std::size_t similarCount(const Screen& s) { return s.semelhantes_; }
  static ui_kit::BotaoDesktop* mainButton(Screen& s) { return s.principal_; }
  static ui_kit::BotaoDesktop* startOverButton(Screen& s) { return s.recomecar_; }
  static ui_kit::BotaoDesktop* favouriteButton(Screen& s) { return s.favorito_; }
  static ui_kit::BotaoDesktop* watchedButton(Screen& s) { return s.assistido_; }
  static ui_kit::BotaoDesktop* trailerButton(Screen& s) { return s.trailer_; }
  static const Gtk::Label* remainingLine(const Screen& s) { return s.restante_; }
};

}  // namespace narvo::browse::test
