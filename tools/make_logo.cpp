// Draws the Narvo logo: a dark disc, a violet-to-coral ring and a play mark.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [SIZE]\n", argv[0]);
    return 2;
  }
  const int size = argc > 2 ? std::atoi(argv[2]) : 256;
  const double s = size;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);

  // A round dark disc filling the square: the interface shows the logo clipped to a circle.
  cairo_arc(cr, s / 2, s / 2, s / 2, 0, 2 * M_PI);
  cairo_pattern_t* tile = cairo_pattern_create_linear(0, 0, 0, s);
  cairo_pattern_add_color_stop_rgb(tile, 0, 0.10, 0.10, 0.14);
  cairo_pattern_add_color_stop_rgb(tile, 1, 0.04, 0.04, 0.06);
  cairo_set_source(cr, tile);
  cairo_fill(cr);
  cairo_pattern_destroy(tile);

  // Ring.
  cairo_pattern_t* ring = cairo_pattern_create_linear(s * 0.2, s * 0.2, s * 0.8, s * 0.8);
  cairo_pattern_add_color_stop_rgb(ring, 0, 0.49, 0.36, 0.98);
  cairo_pattern_add_color_stop_rgb(ring, 1, 0.98, 0.42, 0.42);
  cairo_set_source(cr, ring);
  cairo_set_line_width(cr, s * 0.07);
  cairo_arc(cr, s / 2, s / 2, s * 0.30, 0, 2 * M_PI);
  cairo_stroke(cr);

  // Play mark, optically centred.
  cairo_move_to(cr, s * 0.43, s * 0.36);
  cairo_line_to(cr, s * 0.64, s * 0.50);
  cairo_line_to(cr, s * 0.43, s * 0.64);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.96, 0.96, 0.98);
  cairo_fill(cr);

  cairo_destroy(cr);
  cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "make_logo: cannot write %s: %s\n", argv[1], cairo_status_to_string(status));
    return 1;
  }
  return 0;
}
