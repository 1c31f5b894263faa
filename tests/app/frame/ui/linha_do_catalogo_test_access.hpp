#pragma once
// What the tests read of LinhaDoCatalogo: test support, outside the product class.
#include "app/frame/ui/linha_do_catalogo.hpp"

namespace narvo::frame::test {

struct LinhaDoCatalogoTestAccess {
  static std::string countText(const LinhaDoCatalogo& t) { return t.contagem_.get_visible() ? t.contagem_.get_text() : ""; }
  static int repaints(const LinhaDoCatalogo& t) { return t.repinturas_; }
};

}  // namespace narvo::frame::test
