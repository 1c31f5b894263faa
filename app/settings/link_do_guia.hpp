#pragma once
// The guide link as the guide tab's field holds it. No GTK.
#include <string>
#include <string_view>

namespace narvo::settings {

// The guide link field: the real link stays here; the field shows only its masked form.
class LinkDoGuia {
 public:
  // The trimmed link becomes the hidden value; answers the text to show (sanitizeForLog).
  std::string definir(std::string_view link);
  // The trimmed field text, or the hidden link while the text is the unedited masked form.
  std::string valorReal(std::string_view textoDoCampo) const;
  bool temValorOculto() const { return !real_.empty(); }

 private:
  std::string real_;
};

}  // namespace narvo::settings
