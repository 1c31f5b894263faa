#pragma once
#include <gtkmm/container.h>

#include <vector>

#include "app/ui_kit/regras_das_pecas.hpp"

namespace narvo::ui_kit {

struct MetadataRowOptions {
  double spacing = 14;
  double lineSpacing = 8;
  bool centered = true;  // false: lines start at the left edge (the details pages' buttons and chips)
};

// Items wrapped in centred lines, 14 px apart, lines 8 px apart. Takes over managed items.
class LinhaDeMetadados : public Gtk::Container {
 public:
  explicit LinhaDeMetadados(const std::vector<Gtk::Widget*>& itens = {}, MetadataRowOptions opcoes = {});
  ~LinhaDeMetadados() override;

  // Lines at the last allocation.
  int linhas() const { return linhas_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int largura, int& minimo, int& natural) const override;
  void get_preferred_height_vfunc(int& minimo, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int altura, int& minimo, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& alocacao) override;
  void forall_vfunc(gboolean incluirInternos, GtkCallback callback, gpointer dados) override;
  void on_add(Gtk::Widget* filho) override;
  void on_remove(Gtk::Widget* filho) override;
  GType child_type_vfunc() const override;

 private:
  DisposicaoEmLinhas dispor(int largura) const;
  std::vector<Gtk::Widget*> filhos_;
  MetadataRowOptions opcoes_;
  int linhas_ = 0;
};

}  // namespace narvo::ui_kit
