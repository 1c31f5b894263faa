#pragma once
// Which widgets a screen built are still alive: a screen that rebuilds a part of itself must free
// the old part too, not only what shows when it closes.
#include <glib-object.h>
#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <string>

namespace narvo::ui_kit::test {

// Every widget given a parent while it lives, and those of them not finalized yet.
class WidgetsCriados {
 public:
  WidgetsCriados() : estado_(std::make_shared<Estado>()) {
    sinal_ = g_signal_lookup("parent-set", GTK_TYPE_WIDGET);
    gancho_ = g_signal_add_emission_hook(sinal_, 0, &WidgetsCriados::aoGanharPai, new std::shared_ptr<Estado>(estado_),
                                         [](gpointer p) { delete static_cast<std::shared_ptr<Estado>*>(p); });
  }
  ~WidgetsCriados() { g_signal_remove_emission_hook(sinal_, gancho_); }
  WidgetsCriados(const WidgetsCriados&) = delete;
  WidgetsCriados& operator=(const WidgetsCriados&) = delete;

  // Type name and count of the live ones.
  std::map<std::string, int> vivos() const {
    std::map<std::string, int> r;
    for (auto& [tipo, n] : estado_->vivos)
      if (n) r[tipo] = n;
    return r;
  }
  // How many were tracked in all, the finalized ones included.
  int criados() const { return estado_->criados; }

 private:
  struct Estado {
    std::map<std::string, int> vivos;
    int criados = 0;
  };
  struct Marca {
    std::shared_ptr<Estado> estado;
    std::string tipo;
  };
  static gboolean aoGanharPai(GSignalInvocationHint*, guint, const GValue* valores, gpointer dados) {
    static const GQuark chave = g_quark_from_static_string("nv-teste-criado");
    GObject* o = G_OBJECT(g_value_get_object(&valores[0]));
    if (g_object_get_qdata(o, chave)) return TRUE;
    auto& estado = *static_cast<std::shared_ptr<Estado>*>(dados);
    auto* marca = new Marca{estado, G_OBJECT_TYPE_NAME(o)};
    ++estado->vivos[marca->tipo];
    ++estado->criados;
    // Qualified data goes at finalization, not at dispose as weak pointers do.
    g_object_set_qdata_full(o, chave, marca, [](gpointer p) {
      auto* m = static_cast<Marca*>(p);
      --m->estado->vivos[m->tipo];
      delete m;
    });
    return TRUE;
  }

  std::shared_ptr<Estado> estado_;
  guint sinal_ = 0;
  gulong gancho_ = 0;
};

// True once `o` is finalized.
inline std::shared_ptr<bool> finalizacaoDe(GObject* o) {
  auto feito = std::make_shared<bool>(false);
  g_object_set_qdata_full(o, g_quark_from_static_string("nv-teste-final"), new std::shared_ptr<bool>(feito),
                          [](gpointer p) {
                            auto* f = static_cast<std::shared_ptr<bool>*>(p);
                            **f = true;
                            delete f;
                          });
  return feito;
}

// " Type xN" for each live type, for a failure message.
inline std::string listar(const std::map<std::string, int>& vivos) {
  std::string r;
  for (auto& [tipo, n] : vivos) r += " " + tipo + " x" + std::to_string(n);
  return r;
}

}  // namespace narvo::ui_kit::test
