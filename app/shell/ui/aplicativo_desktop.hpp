#pragma once
// The application root once the services are up.
#include <gtkmm/box.h>

#include <memory>

#include "app/core/bootstrap/bootstrap.hpp"

namespace narvo::shell {

class AplicativoDesktop : public Gtk::Box {
 public:
  explicit AplicativoDesktop(std::shared_ptr<core::AppServices> servicos);
  const core::AppServices& servicos() const { return *servicos_; }

 private:
  std::shared_ptr<core::AppServices> servicos_;
};

}  // namespace narvo::shell
