#pragma once
// Owners of the GLib values that logic code would otherwise free by hand: a GObject reference,
// a GVariant reference, a GError, GBytes and a string GLib allocated. Each frees its value once;
// none is copied. Header only: the user links GLib or GIO itself.
#include <glib-object.h>

#include <memory>

namespace narvo::core {

namespace detail {
struct GlibObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GlibVariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
struct GlibErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct GlibBytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
struct GlibFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
}  // namespace detail

// Takes over one reference (a *_new or *_finish result, or g_object_ref's).
template <class T>
using GlibObject = std::unique_ptr<T, detail::GlibObjectUnref>;
// Takes over one reference; a floating variant is sunk first (g_variant_ref_sink) by the caller.
using GlibVariant = std::unique_ptr<GVariant, detail::GlibVariantUnref>;
using GlibError = std::unique_ptr<GError, detail::GlibErrorFree>;
using GlibBytes = std::unique_ptr<GBytes, detail::GlibBytesUnref>;
using GlibText = std::unique_ptr<gchar, detail::GlibFree>;

}  // namespace narvo::core
