// Draws the 36 avatar pictures: each name gets one simple figure of its own on a dark tile.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The index ties everything together: entry i names the file that figura(cr, i) fills, so a new or
// moved name needs the same change in the switch. The count 36 is repeated in main(), in the loop
// and in the hue step.
const char* const kNomes[36] = {"robot",   "storm",     "astronaut", "dj",      "alien",  "bear",   "blackhole",
                                "camera",  "candy",     "chameleon", "cheetah", "comet",  "cube",   "cyclops",
                                "dark",    "dragon",    "fox",       "galaxy",  "gamer",  "grump",  "headphone",
                                "hipster", "mic",       "mud",       "octopus", "owl",    "retro_robot", "rhino",
                                "robot2",  "saturn",    "shadow",    "slime",   "sun",    "toad",   "volcano",
                                "wave"};

// Splits 0xRRGGBB into cairo's 0 to 1 channels: 0xFF7043 gives 1.0, 0.44 and 0.26. It only sets
// the source, so it can come before or after the path is built, but must precede the fill or
// stroke.
void cor(cairo_t* cr, unsigned rgb, double a = 1) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, a);
}
void disco(cairo_t* cr, double x, double y, double r, unsigned rgb) {
  // Without a new sub-path, cairo_arc would draw a line from any current point to the start of the
  // circle.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, r, 0, 2 * M_PI);
  cor(cr, rgb);
  cairo_fill(cr);
}
void caixa(cairo_t* cr, double x, double y, double w, double h, unsigned rgb) {
  cairo_rectangle(cr, x, y, w, h);
  cor(cr, rgb);
  cairo_fill(cr);
}
// Takes x, y pairs, at least one pair, since the first is read unchecked. The path closes itself,
// so the first corner need not be repeated.
void poligono(cairo_t* cr, std::initializer_list<double> xy, unsigned rgb) {
  const double* p = xy.begin();
  cairo_move_to(cr, p[0], p[1]);
  // The i + 1 bound keeps p[i + 1] inside the list; an odd last value is ignored.
  for (std::size_t i = 2; i + 1 < xy.size(); i += 2) cairo_line_to(cr, p[i], p[i + 1]);
  cairo_close_path(cr);
  cor(cr, rgb);
  cairo_fill(cr);
}
// Places both eyes symmetrically about x = 0.5, afastamento being the distance of each from that
// axis. The pupils are drawn last, at 45% of the eye's radius: r = 0.06 gives 0.027. Passing the
// eye's colour as pupila gives plain eyes without a visible pupil.
void olhos(cairo_t* cr, double y, double afastamento, double r, unsigned rgb, unsigned pupila = 0x111111) {
  disco(cr, 0.5 - afastamento, y, r, rgb);
  disco(cr, 0.5 + afastamento, y, r, rgb);
  disco(cr, 0.5 - afastamento, y, r * 0.45, pupila);
  disco(cr, 0.5 + afastamento, y, r * 0.45, pupila);
}
// An open line through the x, y pairs. Width is in tile units, so 0.03 is 5.76 pixels at size 192,
// and the round caps reach half a width past each end.
void traco(cairo_t* cr, std::initializer_list<double> xy, unsigned rgb, double largura) {
  const double* p = xy.begin();
  cairo_move_to(cr, p[0], p[1]);
  for (std::size_t i = 2; i + 1 < xy.size(); i += 2) cairo_line_to(cr, p[i], p[i + 1]);
  cor(cr, rgb);
  cairo_set_line_width(cr, largura);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
}
// The shared head covers x 0.2 to 0.8 and y 0.25 to 0.85. Callers draw what lies behind it first
// and features such as mouths and glasses after it.
void rosto(cairo_t* cr, unsigned pele, unsigned olho) {
  disco(cr, 0.5, 0.55, 0.3, pele);
  olhos(cr, 0.5, 0.11, 0.06, olho);
}

// Figures in the unit square (the tile is scaled to it).
void figura(cairo_t* cr, int i) {
  // Later shapes cover earlier ones, so the order of the calls within a case is part of the
  // picture. As y grows downwards, a smaller y is higher on the tile.
  switch (i) {
    case 0: caixa(cr, 0.25, 0.3, 0.5, 0.45, 0x90A4AE); olhos(cr, 0.48, 0.11, 0.06, 0x00E5FF); traco(cr, {0.5, 0.3, 0.5, 0.18}, 0x90A4AE, 0.03); disco(cr, 0.5, 0.17, 0.04, 0xFF1744); break;
    case 1: disco(cr, 0.42, 0.4, 0.17, 0xB0BEC5); disco(cr, 0.6, 0.42, 0.15, 0xCFD8DC); poligono(cr, {0.52, 0.52, 0.42, 0.72, 0.5, 0.7, 0.44, 0.88, 0.62, 0.62, 0.54, 0.64}, 0xFFD600); break;
    case 2: disco(cr, 0.5, 0.5, 0.3, 0xECEFF1); disco(cr, 0.5, 0.5, 0.2, 0x263238); disco(cr, 0.44, 0.44, 0.05, 0x80DEEA); break;
    case 3: rosto(cr, 0xFFCC80, 0xFFFFFF); traco(cr, {0.2, 0.55, 0.2, 0.3, 0.8, 0.3, 0.8, 0.55}, 0x212121, 0.05); caixa(cr, 0.34, 0.62, 0.32, 0.05, 0xE91E63); break;
    // Dark eyes with pupils in the skin colour, the reverse of the default.
    case 4: disco(cr, 0.5, 0.55, 0.28, 0x76FF03); olhos(cr, 0.5, 0.12, 0.09, 0x111111, 0x76FF03); traco(cr, {0.35, 0.3, 0.28, 0.12}, 0x76FF03, 0.03); traco(cr, {0.65, 0.3, 0.72, 0.12}, 0x76FF03, 0.03); break;
    // The ears come before the face, which hides their inner parts.
    case 5: disco(cr, 0.3, 0.3, 0.1, 0x8D6E63); disco(cr, 0.7, 0.3, 0.1, 0x8D6E63); rosto(cr, 0x8D6E63, 0xFFFFFF); disco(cr, 0.5, 0.65, 0.08, 0xD7CCC8); break;
    // Concentric discs have to go from largest to smallest, or the big one would hide the rest.
    case 6: disco(cr, 0.5, 0.5, 0.34, 0x7C4DFF); disco(cr, 0.5, 0.5, 0.24, 0x311B92); disco(cr, 0.5, 0.5, 0.14, 0x000000); break;
    case 7: caixa(cr, 0.2, 0.35, 0.6, 0.4, 0x424242); disco(cr, 0.5, 0.55, 0.14, 0x90CAF9); disco(cr, 0.5, 0.55, 0.07, 0x0D47A1); caixa(cr, 0.3, 0.28, 0.15, 0.07, 0x424242); break;
    // The wrapper triangles touch the sweet exactly: its left edge is 0.5 - 0.18 = 0.32, its right
    // edge 0.68.
    case 8: disco(cr, 0.5, 0.5, 0.18, 0xFF4081); poligono(cr, {0.32, 0.5, 0.15, 0.35, 0.15, 0.65}, 0xFF80AB); poligono(cr, {0.68, 0.5, 0.85, 0.35, 0.85, 0.65}, 0xFF80AB); break;
    case 9: disco(cr, 0.5, 0.55, 0.3, 0x66BB6A); olhos(cr, 0.42, 0.2, 0.09, 0xFFEB3B); traco(cr, {0.32, 0.7, 0.5, 0.76, 0.68, 0.7}, 0x1B5E20, 0.03); break;
    case 10: rosto(cr, 0xFFB300, 0xFFF59D); for (double x : {0.35, 0.5, 0.65}) disco(cr, x, 0.72, 0.03, 0x3E2723); break;
    // The blunt end of the tail lies inside the head, drawn after it: its corners are about 0.11
    // and 0.12 from the centre, against a radius of 0.14.
    case 11: poligono(cr, {0.15, 0.2, 0.6, 0.52, 0.52, 0.62}, 0x80D8FF); disco(cr, 0.64, 0.62, 0.14, 0xFFFFFF); break;
    // The three faces share the corner (0.5, 0.5); three shades of blue, lightest on top, give the
    // depth.
    case 12: poligono(cr, {0.5, 0.2, 0.8, 0.35, 0.5, 0.5, 0.2, 0.35}, 0x4FC3F7); poligono(cr, {0.2, 0.35, 0.5, 0.5, 0.5, 0.82, 0.2, 0.66}, 0x0288D1); poligono(cr, {0.8, 0.35, 0.5, 0.5, 0.5, 0.82, 0.8, 0.66}, 0x01579B); break;
    // The skin-coloured discs share their centres with the two eyes from rosto and are larger,
    // 0.07 against 0.06, so they hide them. They also trim the sides of the single middle eye, so
    // they must come last.
    case 13: rosto(cr, 0xAED581, 0xFFFFFF); disco(cr, 0.5, 0.48, 0.12, 0xFFFFFF); disco(cr, 0.5, 0.48, 0.06, 0x1A237E); disco(cr, 0.39, 0.5, 0.07, 0xAED581); disco(cr, 0.61, 0.5, 0.07, 0xAED581); break;
    case 14: disco(cr, 0.5, 0.55, 0.3, 0x212121); olhos(cr, 0.5, 0.11, 0.05, 0xFF1744, 0xFF1744); break;
    case 15: poligono(cr, {0.2, 0.75, 0.5, 0.2, 0.8, 0.75}, 0xD32F2F); poligono(cr, {0.3, 0.3, 0.38, 0.12, 0.45, 0.3}, 0xFFCA28); poligono(cr, {0.55, 0.3, 0.62, 0.12, 0.7, 0.3}, 0xFFCA28); olhos(cr, 0.5, 0.1, 0.05, 0xFFEB3B); break;
    case 16: poligono(cr, {0.2, 0.2, 0.38, 0.4, 0.62, 0.4, 0.8, 0.2, 0.8, 0.55, 0.5, 0.85, 0.2, 0.55}, 0xFF7043); poligono(cr, {0.35, 0.6, 0.5, 0.85, 0.65, 0.6}, 0xFFFFFF); olhos(cr, 0.52, 0.12, 0.04, 0x212121); break;
    // A spiral of 12 dots: each step turns 0.9 radians, moves 0.025 outwards and grows by 0.004.
    // The last, k = 11, is 0.275 from the centre with radius 0.084, so it stays inside the tile.
    // The white core covers the first two dots.
    case 17: for (int k = 0; k < 12; ++k) disco(cr, 0.5 + 0.3 * std::cos(k * 0.9) * k / 12, 0.5 + 0.3 * std::sin(k * 0.9) * k / 12, 0.04 + 0.004 * k, 0xE1BEE7); disco(cr, 0.5, 0.5, 0.08, 0xFFFFFF); break;
    case 18: caixa(cr, 0.18, 0.4, 0.64, 0.26, 0x37474F); traco(cr, {0.3, 0.53, 0.4, 0.53}, 0xFFFFFF, 0.04); traco(cr, {0.35, 0.48, 0.35, 0.58}, 0xFFFFFF, 0.04); disco(cr, 0.64, 0.5, 0.03, 0xFF1744); disco(cr, 0.7, 0.56, 0.03, 0x2979FF); break;
    // The mouth's middle point is higher than its ends (0.68 against 0.74), which makes it a
    // frown.
    case 19: rosto(cr, 0x90A4AE, 0xFFFFFF); traco(cr, {0.3, 0.38, 0.45, 0.44}, 0x263238, 0.04); traco(cr, {0.7, 0.38, 0.55, 0.44}, 0x263238, 0.04); traco(cr, {0.38, 0.74, 0.5, 0.68, 0.62, 0.74}, 0x263238, 0.03); break;
    // Angles from pi to 2 pi trace the upper half, because y points down. The band ends at x =
    // 0.23 and 0.77, the middles of the two cushions drawn over it.
    case 20: traco(cr, {0.25, 0.6, 0.25, 0.45}, 0xFFFFFF, 0.02); cairo_arc(cr, 0.5, 0.55, 0.27, M_PI, 2 * M_PI); cor(cr, 0xECEFF1); cairo_set_line_width(cr, 0.06); cairo_stroke(cr); caixa(cr, 0.17, 0.52, 0.12, 0.22, 0xFF4081); caixa(cr, 0.71, 0.52, 0.12, 0.22, 0xFF4081); break;
    case 21: rosto(cr, 0xFFCCBC, 0xFFFFFF); caixa(cr, 0.3, 0.45, 0.16, 0.1, 0x212121); caixa(cr, 0.54, 0.45, 0.16, 0.1, 0x212121); poligono(cr, {0.35, 0.7, 0.5, 0.78, 0.65, 0.7, 0.5, 0.74}, 0x5D4037); break;
    case 22: disco(cr, 0.5, 0.35, 0.15, 0xB0BEC5); caixa(cr, 0.46, 0.5, 0.08, 0.3, 0x616161); caixa(cr, 0.36, 0.78, 0.28, 0.05, 0x616161); break;
    case 23: disco(cr, 0.5, 0.62, 0.3, 0x6D4C41); disco(cr, 0.35, 0.5, 0.12, 0x795548); disco(cr, 0.66, 0.48, 0.1, 0x5D4037); olhos(cr, 0.6, 0.1, 0.05, 0xFFFFFF); break;
    case 24: disco(cr, 0.5, 0.4, 0.22, 0xBA68C8); for (double x : {0.3, 0.43, 0.57, 0.7}) traco(cr, {x, 0.55, x - 0.05, 0.85}, 0xBA68C8, 0.06); olhos(cr, 0.4, 0.09, 0.05, 0xFFFFFF); break;
    case 25: disco(cr, 0.5, 0.55, 0.3, 0x8D6E63); olhos(cr, 0.48, 0.12, 0.1, 0xFFF176); poligono(cr, {0.45, 0.6, 0.55, 0.6, 0.5, 0.7}, 0xFFA000); poligono(cr, {0.25, 0.3, 0.3, 0.15, 0.4, 0.3}, 0x8D6E63); poligono(cr, {0.6, 0.3, 0.7, 0.15, 0.75, 0.3}, 0x8D6E63); break;
    case 26: caixa(cr, 0.25, 0.25, 0.5, 0.5, 0xFF8F00); caixa(cr, 0.32, 0.38, 0.12, 0.1, 0x212121); caixa(cr, 0.56, 0.38, 0.12, 0.1, 0x212121); caixa(cr, 0.34, 0.6, 0.32, 0.06, 0x212121); caixa(cr, 0.18, 0.4, 0.07, 0.2, 0xFF8F00); caixa(cr, 0.75, 0.4, 0.07, 0.2, 0xFF8F00); break;
    case 27: disco(cr, 0.5, 0.58, 0.28, 0x78909C); poligono(cr, {0.45, 0.4, 0.5, 0.12, 0.57, 0.4}, 0xECEFF1); olhos(cr, 0.55, 0.14, 0.04, 0x212121); break;
    case 28: disco(cr, 0.5, 0.5, 0.3, 0xCFD8DC); caixa(cr, 0.3, 0.44, 0.4, 0.1, 0x263238); caixa(cr, 0.34, 0.47, 0.32, 0.04, 0xFF1744); break;
    // The squash applies only while the arc is built, giving half-axes of 0.38 and 0.114.
    // Restoring before the stroke keeps the line equally thick all round; cairo_restore leaves the
    // path in place. The planet then covers the middle of the ring.
    case 29: cairo_save(cr); cairo_translate(cr, 0.5, 0.5); cairo_scale(cr, 1, 0.3); cairo_arc(cr, 0, 0, 0.38, 0, 2 * M_PI); cairo_restore(cr); cor(cr, 0xFFE0B2); cairo_set_line_width(cr, 0.04); cairo_stroke(cr); disco(cr, 0.5, 0.5, 0.2, 0xFFB74D); break;
    // The second disc, shifted right and up, leaves a lighter crescent of the first one at the
    // left.
    case 30: disco(cr, 0.5, 0.55, 0.3, 0x37474F); disco(cr, 0.58, 0.5, 0.3, 0x263238); olhos(cr, 0.5, 0.1, 0.04, 0xB0BEC5, 0xB0BEC5); break;
    case 31: poligono(cr, {0.2, 0.8, 0.25, 0.45, 0.4, 0.3, 0.6, 0.3, 0.75, 0.45, 0.8, 0.8}, 0x64DD17); olhos(cr, 0.5, 0.12, 0.07, 0xFFFFFF); break;
    // Eight rays, 45 degrees apart, run from radius 0.22 to 0.36. With caps of 0.025 they begin at
    // 0.195, just clear of the disc's 0.18.
    case 32: for (int k = 0; k < 8; ++k) traco(cr, {0.5 + 0.22 * std::cos(k * M_PI / 4), 0.5 + 0.22 * std::sin(k * M_PI / 4), 0.5 + 0.36 * std::cos(k * M_PI / 4), 0.5 + 0.36 * std::sin(k * M_PI / 4)}, 0xFFCA28, 0.05); disco(cr, 0.5, 0.5, 0.18, 0xFFB300); break;
    // The eyes sit on the two bumps: 0.5 - 0.14 = 0.36 and 0.5 + 0.14 = 0.64.
    case 33: disco(cr, 0.5, 0.6, 0.3, 0x558B2F); disco(cr, 0.36, 0.36, 0.1, 0x558B2F); disco(cr, 0.64, 0.36, 0.1, 0x558B2F); olhos(cr, 0.36, 0.14, 0.06, 0xFFEE58); traco(cr, {0.3, 0.68, 0.7, 0.68}, 0x33691E, 0.03); break;
    case 34: poligono(cr, {0.15, 0.85, 0.4, 0.35, 0.6, 0.35, 0.85, 0.85}, 0x5D4037); poligono(cr, {0.4, 0.35, 0.5, 0.5, 0.6, 0.35}, 0xFF3D00); disco(cr, 0.45, 0.22, 0.07, 0x9E9E9E); disco(cr, 0.56, 0.16, 0.06, 0xBDBDBD); break;
    // Index 35, the last name; any index without a case of its own would land here too.
    default: traco(cr, {0.12, 0.6, 0.25, 0.45, 0.38, 0.6, 0.5, 0.45, 0.62, 0.6, 0.75, 0.45, 0.88, 0.6}, 0x40C4FF, 0.06); traco(cr, {0.12, 0.75, 0.25, 0.6, 0.38, 0.75, 0.5, 0.6, 0.62, 0.75, 0.75, 0.6, 0.88, 0.75}, 0x0091EA, 0.05); break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [SIZE]\n", argv[0]);
    return 2;
  }
  const int lado = argc > 2 ? std::atoi(argv[2]) : 192;
  for (int i = 0; i < 36; ++i) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, lado, lado);
    cairo_t* cr = cairo_create(s);
    // From here on the tile is 1 by 1, whatever its size in pixels. The scale must be set before
    // the gradient becomes the source, as its 0 to 1 line is read in these units.
    cairo_scale(cr, lado, lado);
    // A dark tile whose hue turns with the index, so neighbours differ at a glance.
    cairo_pattern_t* fundo = cairo_pattern_create_linear(0, 0, 1, 1);
    // Dividing by 36.0 avoids integer division, which would give 0 for every i. One step is 10
    // degrees; i = 9 gives pi / 2.
    const double h = i / 36.0 * 2 * M_PI;
    // The channels follow one cosine, about a third of a turn apart. For i = 9 they are 0.16, 0.09
    // and 0.27, a dark blue. Red and green stay within 0.08 to 0.24 and blue within 0.12 to 0.28,
    // so the tile remains dark.
    cairo_pattern_add_color_stop_rgb(fundo, 0, 0.16 + 0.08 * std::cos(h), 0.16 + 0.08 * std::cos(h + 2.1), 0.2 + 0.08 * std::cos(h + 4.2));
    cairo_pattern_add_color_stop_rgb(fundo, 1, 0.06, 0.06, 0.09);
    cairo_rectangle(cr, 0, 0, 1, 1);
    cairo_set_source(cr, fundo);
    cairo_fill(cr);
    // Drops only this reference; the context keeps its own while the pattern is its source.
    cairo_pattern_destroy(fundo);
    figura(cr, i);
    cairo_destroy(cr);
    const std::string caminho = std::string(argv[1]) + "/" + kNomes[i] + ".png";
    // Also reports a surface that could not be created, since cairo returns an error object then
    // and drawing on it does nothing. The folder must already exist.
    const cairo_status_t estado = cairo_surface_write_to_png(s, caminho.c_str());
    cairo_surface_destroy(s);
    // Stops at the first failure; pictures already written stay in the folder.
    if (estado != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "make_avatars: cannot write %s: %s\n", caminho.c_str(), cairo_status_to_string(estado));
      return 1;
    }
  }
  return 0;
}
