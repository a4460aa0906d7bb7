/*
 * Drives the registered effects from the command line. RunGallery draws a sample scene and a mask
 * with cairo, then runs every entry over them with its default values, and again with the mask
 * when the entry uses one. It saves each result as a PNG and tiles them all into a contact sheet.
 * RunApply checks every key=value argument against the entry's keys before loading the input, the
 * optional mask and any picture-valued keys. It then runs the entry and saves the result with the
 * input's transparency as fallback. Both commands go through RunEntry, which keeps picture
 * references balanced around the entry's prepare and apply steps, and PrintHelp lists the keys
 * from the same registry.
 */
#include "runner.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>

#include "gallery.h"
#include "host/picture.h"
#include "png_files.h"

namespace kxgallery {

namespace {

constexpr double kPi = 3.141592653589793;

// Draws on the picture's own surface; the host sees the change at once.
template <class Draw>
void DrawOn(kxhost::Host& h, REALobject pic, Draw draw) {
    cairo_surface_t* s = kxhost::PictureSurface(h, pic);
    cairo_t* cr = cairo_create(s);
    draw(cr);
    cairo_destroy(cr);
    // Flushing after the context is destroyed completes cairo's pending drawing before anything
    // else reads the surface's pixels.
    cairo_surface_flush(s);
}

// (x, y) is the left end of the text's baseline, so the glyphs sit above that point.
void Caption(cairo_t* cr, const std::string& text, double x, double y, double size) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

struct Result {
    std::string caption;
    std::string file;
    REALobject picture;  // one reference, or nil when the effect failed
};

// Formats a surface's size as "W x H" for Refusal's messages.
std::string Size(cairo_surface_t* s) {
    return std::to_string(cairo_image_surface_get_width(s)) + " x " + std::to_string(cairo_image_surface_get_height(s));
}

// What the tool can see of why an effect gave nil: a mask or a source that
// the suite refuses; empty when it sees nothing.
std::string Refusal(kxhost::Host& h, const Inputs& in) {
    cairo_surface_t* src = kxhost::PictureSurface(h, in.source);
    cairo_surface_t* mask = in.mask ? kxhost::PictureSurface(h, in.mask) : nullptr;
    auto depth = [&](REALobject p) { return kxhost::Picture(h, p)->depth; };
    // The checks run in this order, and the first one that fails is the answer: source pixels,
    // source depth, mask pixels, mask size, then mask depth.
    if (!src) return "the source has no pixels";
    if (depth(in.source) != 24 && depth(in.source) != 32)
        return "the source is " + std::to_string(depth(in.source)) + " bits deep, not 24 or 32";
    if (in.mask && !mask) return "the mask has no pixels";
    // A mask may be larger than the source in either direction; only a smaller one is reported,
    // for example a 640 x 480 mask on an 800 x 600 source.
    if (mask && (cairo_image_surface_get_width(mask) < cairo_image_surface_get_width(src) ||
                 cairo_image_surface_get_height(mask) < cairo_image_surface_get_height(src)))
        return "the mask, " + Size(mask) + ", is smaller than the picture, " + Size(src);
    if (mask && depth(in.mask) != 24 && depth(in.mask) != 32)
        return "the mask is " + std::to_string(depth(in.mask)) + " bits deep, not 24 or 32";
    return "";
}

// Runs one entry: its prepare step, then its apply, which alone is timed.
// The picture (or nil, with `error` saying why) goes to the caller with its
// reference, with what the entry reports besides it in `report`; `source`
// and `mask` stay the caller's.
REALobject RunEntry(kxhost::Host& h, const Entry& e, REALobject source, REALobject mask, const Values& v,
                    double* millis, std::string* report, std::string* error) {
    *millis = 0;
    // The extra references taken here let prepare replace in.source or in.mask. A replaced picture
    // loses the reference taken here, and whatever `in` holds at the end is released once. So a
    // prepare that swaps in a picture must hand over one reference to it. With no swap, the
    // caller's count of N goes to N+1 after the Retain and back to N after the final Release.
    Inputs in{source, mask};
    if (source) h.Retain(source);
    if (mask) h.Retain(mask);
    const Inputs given = in;
    try {
        if (e.prepare) e.prepare(h, in, v);
    } catch (const std::exception& ex) {
        *error = std::string("preparing: ") + ex.what();
    }
    if (in.source != given.source && given.source) h.Release(given.source);
    if (in.mask != given.mask && given.mask) h.Release(given.mask);
    // A prepare that clears in.source without throwing still produces an error, so apply never
    // receives a nil source.
    if (!in.source && error->empty()) *error = "no picture to work on (the entry could not prepare one)";
    REALobject out = nullptr;
    if (error->empty()) {
        // Only apply is timed, and the time is recorded even when apply throws.
        const auto start = std::chrono::steady_clock::now();
        try {
            out = e.apply(h, in.source, in.mask, v, report);
        } catch (const std::exception& ex) {
            *error = ex.what();
        }
        *millis = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Refusal reads `in`, so it must run before the references are released below. Its finding
        // is appended to an exception's text, or replaces the generic reason when there was no
        // exception.
        if (!out) {
            const std::string seen = Refusal(h, in);
            if (error->empty())
                *error = "no picture (" + (seen.empty() ? "the effect refused its arguments" : seen) + ")";
            else if (!seen.empty())
                *error += ": " + seen;
        }
    }
    if (in.source) h.Release(in.source);
    if (in.mask) h.Release(in.mask);
    return out;
}

// Names the effects there are; returns the exit code of a refused command line.
int UnknownEffect(const std::string& name, std::FILE* log) {
    std::fprintf(log, "unknown effect %s; known:", name.c_str());
    for (const Entry& e : Entries()) std::fprintf(log, " %s", e.name.c_str());
    std::fprintf(log, "\n");
    return 2;
}

// Keeps ASCII letters, digits, '-' and '_' and turns every other byte into '_', so "Blur (fast)"
// becomes "Blur__fast_". The cast keeps bytes above 127 valid input for isalnum.
std::string FileName(std::string name) {
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    return name;
}

// Empty, or why the sheet could not be written.
std::string WriteContactSheet(kxhost::Host& h, const std::vector<Result>& results, const std::string& path) {
    // Each cell is a 320 x 240 thumbnail with a 26-pixel caption strip, 12-pixel gaps, and four
    // cells to a row. For 10 results: rows = 3, columns = 4, width = 12 + 4·332 = 1340, height =
    // 12 + 3·278 = 846.
    constexpr int kThumbW = 320, kThumbH = 240, kCaptionH = 26, kGap = 12, kColumns = 4;
    const int count = static_cast<int>(results.size());
    const int rows = (count + kColumns - 1) / kColumns;
    const int columns = std::min(count, kColumns);
    const int width = kGap + columns * (kThumbW + kGap);
    const int height = kGap + rows * (kThumbH + kCaptionH + kGap);
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(sheet);
    // The sheet is opaque, and this grey fills the gaps and any cell margins that a thumbnail
    // leaves.
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
    cairo_paint(cr);
    for (int i = 0; i < count; ++i) {
        const double x = kGap + (i % kColumns) * (kThumbW + kGap);
        const double y = kGap + (i / kColumns) * (kThumbH + kCaptionH + kGap);
        if (cairo_surface_t* s = results[i].picture ? kxhost::PictureSurface(h, results[i].picture) : nullptr) {
            const double sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
            // Fits the whole picture inside the cell without changing its shape, then centres it.
            // A 1000 x 500 picture gets scale 0.32, giving a 320 x 160 thumbnail placed 40 pixels
            // down.
            const double scale = std::min(kThumbW / sw, kThumbH / sh);
            cairo_save(cr);
            cairo_translate(cr, x + (kThumbW - sw * scale) / 2, y + (kThumbH - sh * scale) / 2);
            cairo_scale(cr, scale, scale);
            cairo_set_source_surface(cr, s, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_paint(cr);
            cairo_restore(cr);
        } else {
            // A nil result, or one with no surface, shows as a dark red cell.
            cairo_set_source_rgb(cr, 0.6, 0.1, 0.1);
            cairo_rectangle(cr, x, y, kThumbW, kThumbH);
            cairo_fill(cr);
        }
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        // The caption's baseline sits 18 pixels into the 26-pixel caption strip.
        Caption(cr, results[i].caption, x + 2, y + kThumbH + 18, 13);
    }
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(sheet, path.c_str());
    cairo_surface_destroy(sheet);
    // Empty on success; otherwise cairo's text for the status.
    return status == CAIRO_STATUS_SUCCESS ? "" : cairo_status_to_string(status);
}

}  // namespace

// The scene mixes smooth gradients, hard edges, thin stripes and text, all painted over an opaque
// sky, so every pixel of the 32-bit picture ends up opaque.
REALobject SamplePicture(kxhost::Host& h, int width, int height) {
    REALobject pic = kxhost::NewPicture(h, width, height, 32);
    if (!pic) return nullptr;
    const double w = width, ht = height;
    DrawOn(h, pic, [&](cairo_t* cr) {
        // Sky: a vertical gradient; a sun with a soft radial glow.
        cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, ht * 0.65);
        cairo_pattern_add_color_stop_rgb(sky, 0, 0.10, 0.25, 0.60);
        cairo_pattern_add_color_stop_rgb(sky, 1, 0.95, 0.70, 0.45);
        cairo_set_source(cr, sky);
        cairo_paint(cr);
        cairo_pattern_destroy(sky);
        // The glow fades to alpha 0 at a radius of 0.22 of the height, so it blends into the sky
        // instead of ending in a hard edge.
        cairo_pattern_t* sun = cairo_pattern_create_radial(w * 0.75, ht * 0.28, 0, w * 0.75, ht * 0.28, ht * 0.22);
        cairo_pattern_add_color_stop_rgba(sun, 0, 1, 0.95, 0.6, 1);
        cairo_pattern_add_color_stop_rgba(sun, 0.35, 1, 0.85, 0.4, 1);
        cairo_pattern_add_color_stop_rgba(sun, 1, 1, 0.7, 0.3, 0);
        cairo_set_source(cr, sun);
        cairo_paint(cr);
        cairo_pattern_destroy(sun);
        // Hills: smooth curves with a green gradient.
        cairo_move_to(cr, 0, ht * 0.62);
        // Uses 65 points across the width: a wave of 1.5 periods and 6% of the height around 60%,
        // plus a 2% ripple about 107 pixels long (2π·17).
        for (int i = 0; i <= 64; ++i) {
            double x = w * i / 64.0;
            cairo_line_to(cr, x, ht * (0.60 + 0.06 * std::sin(x / w * 2 * kPi * 1.5) + 0.02 * std::sin(x / 17.0)));
        }
        cairo_line_to(cr, w, ht);
        cairo_line_to(cr, 0, ht);
        cairo_close_path(cr);
        cairo_pattern_t* grass = cairo_pattern_create_linear(0, ht * 0.55, 0, ht);
        cairo_pattern_add_color_stop_rgb(grass, 0, 0.30, 0.55, 0.20);
        cairo_pattern_add_color_stop_rgb(grass, 1, 0.08, 0.25, 0.05);
        cairo_set_source(cr, grass);
        cairo_fill(cr);
        cairo_pattern_destroy(grass);
        // Hard edges: a chequer board, stripes and a ring.
        const double cell = std::max(4.0, std::floor(ht / 24));
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 8; ++i) {
                if ((i + j) % 2)
                    cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
                else
                    cairo_set_source_rgb(cr, 0.97, 0.97, 0.97);
                cairo_rectangle(cr, w * 0.05 + i * cell, ht * 0.08 + j * cell, cell, cell);
                cairo_fill(cr);
            }
        // Twelve stripes, each 0.6% of the width wide and spaced 1.2% apart, cycling through three
        // colours by i % 3.
        for (int i = 0; i < 12; ++i) {
            cairo_set_source_rgb(cr, i % 3 == 0 ? 0.9 : 0.1, i % 3 == 1 ? 0.8 : 0.1, i % 3 == 2 ? 0.9 : 0.2);
            cairo_rectangle(cr, w * 0.45 + i * w * 0.012, ht * 0.70, w * 0.006, ht * 0.25);
            cairo_fill(cr);
        }
        cairo_set_line_width(cr, ht * 0.02);
        cairo_set_source_rgb(cr, 0.85, 0.1, 0.1);
        cairo_arc(cr, w * 0.22, ht * 0.78, ht * 0.12, 0, 2 * kPi);
        cairo_stroke(cr);
        // Text, large and small.
        cairo_set_source_rgb(cr, 1, 1, 1);
        Caption(cr, "Kx Suite", w * 0.05, ht * 0.50, ht * 0.11);
        cairo_set_source_rgb(cr, 0.05, 0.05, 0.15);
        Caption(cr, "The quick brown fox jumps over the lazy dog 0123456789", w * 0.05, ht * 0.57, ht * 0.035);
    });
    return pic;
}

REALobject SampleMask(kxhost::Host& h, int width, int height) {
    REALobject pic = kxhost::NewPicture(h, width, height, 32);
    if (!pic) return nullptr;
    DrawOn(h, pic, [&](cairo_t* cr) {
        // Left third black (effect), right third white (source), a ramp
        // between, and a black disc inside the white part.
        cairo_pattern_t* ramp = cairo_pattern_create_linear(width / 3.0, 0, width * 2 / 3.0, 0);
        cairo_pattern_add_color_stop_rgb(ramp, 0, 0, 0, 0);
        cairo_pattern_add_color_stop_rgb(ramp, 1, 1, 1, 1);
        cairo_set_source(cr, ramp);
        cairo_paint(cr);
        cairo_pattern_destroy(ramp);
        cairo_set_source_rgb(cr, 0, 0, 0);
        // The disc is centred at 83% of the width, so it lies in the white third.
        cairo_arc(cr, width * 0.83, height * 0.5, height * 0.15, 0, 2 * kPi);
        cairo_fill(cr);
    });
    return pic;
}

// Returns the number of failures as the exit code: 0 when every entry and the contact sheet were
// written.
int RunGallery(kxhost::Host& h, const std::string& outDir, std::FILE* log) {
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(log, "cannot create %s: %s\n", outDir.c_str(), ec.message().c_str());
        return 1;
    }
    const std::string dir = std::filesystem::absolute(outDir).string();
    kxhost::Ref sample(h, SamplePicture(h));
    kxhost::Ref mask(h, SampleMask(h));
    if (!sample || !mask || !kxhost::SavePNG(h, sample, dir + "/sample.png") ||
        !kxhost::SavePNG(h, mask, dir + "/mask.png")) {
        std::fprintf(log, "cannot write the sample and its mask into %s\n", dir.c_str());
        return 1;
    }
    std::vector<Result> results;
    // `results` owns one reference per picture, so the sample and the mask each get one beyond
    // their Refs. All of these are released after the contact sheet is drawn.
    results.push_back({"sample", "sample.png", (h.Retain(sample), sample.get())});
    results.push_back({"mask", "mask.png", (h.Retain(mask), mask.get())});
    int failures = 0;
    for (const Entry& e : Entries()) {
        const Values v = Defaults(e);
        // Every entry runs once without a mask. Entries with usesMask run a second time with the
        // sample mask, and that output is saved with a -mask suffix.
        for (bool masked : {false, true}) {
            if (masked && !e.usesMask) continue;
            const std::string name = e.name + (masked ? " (mask)" : "");
            const std::string file = FileName(e.name) + (masked ? "-mask" : "") + ".png";
            double millis = 0;
            std::string report, error;
            REALobject out = RunEntry(h, e, sample, masked ? mask.get() : nullptr, v, &millis, &report, &error);
            // A result that exists but could not be saved still counts as a failure, yet it stays
            // in `results` and appears on the contact sheet.
            if (out && kxhost::SavePNG(h, out, dir + "/" + file)) {
                std::fprintf(log, "  %-32s %8.2f ms  %s%s%s\n", name.c_str(), millis, file.c_str(),
                             report.empty() ? "" : "  ", report.c_str());
            } else {
                ++failures;
                std::fprintf(log, "  %-32s FAILED: %s\n", name.c_str(), error.empty() ? "not saved" : error.c_str());
            }
            // Nil results are kept too; they become red cells on the sheet.
            results.push_back({name, file, out});
        }
    }
    const std::string sheetError = WriteContactSheet(h, results, dir + "/contact-sheet.png");
    if (!sheetError.empty()) {
        ++failures;
        std::fprintf(log, "cannot write contact-sheet.png: %s\n", sheetError.c_str());
    }
    for (Result& r : results)
        if (r.picture) h.Release(r.picture);
    // The number printed counts registered entries, not runs, so masked runs are not counted
    // separately.
    std::fprintf(log, "gallery: %zu entries, %d failed; pictures and contact-sheet.png in %s\n", Entries().size(),
                 failures, dir.c_str());
    return failures;
}

// args[0] names the effect, args[1] and args[2] the input and output PNG, and the rest are
// key=value pairs. Returns 2 for a command-line mistake, 1 when a file or the effect fails, and 0
// on success.
int RunApply(kxhost::Host& h, const std::vector<std::string>& args, std::FILE* out, std::FILE* log) {
    if (args.size() < 3) {
        std::fprintf(log, "usage: kxsuite apply <effect> <input.png> <output.png> [key=value ...] [mask=<png>]\n");
        return 2;
    }
    const Entry* entry = FindEntry(args[0]);
    if (!entry) return UnknownEffect(args[0], log);
    // Every argument is checked before any file is touched.
    Values values = Defaults(*entry);
    std::string maskFile;
    std::vector<std::string> seen;
    for (size_t i = 3; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const size_t eq = arg.find('=');
        // A missing '=' or an empty key such as "=5" is refused; an empty value is passed on to
        // ParseValue.
        if (eq == std::string::npos || eq == 0) {
            std::fprintf(log, "%s: expected key=value (kxsuite help %s lists the keys)\n", arg.c_str(),
                         entry->name.c_str());
            return 2;
        }
        const std::string key = arg.substr(0, eq), text = arg.substr(eq + 1);
        // Duplicates are refused for every key, mask included.
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            std::fprintf(log, "%s given twice\n", key.c_str());
            return 2;
        }
        seen.push_back(key);
        // mask is taken as the mask file only for entries that use one. For any other entry it
        // falls through to the key lookup, where Register guarantees that no key has that name, so
        // it is reported as an unknown key.
        if (key == "mask" && entry->usesMask) {
            if (text.empty()) {
                std::fprintf(log, "mask=: no file named; mask takes a PNG file\n");
                return 2;
            }
            maskFile = text;
            continue;
        }
        auto k = std::find_if(entry->keys.begin(), entry->keys.end(), [&](const Key& k) { return k.name == key; });
        if (k == entry->keys.end()) {
            std::fprintf(log, "%s takes no key %s; it takes:", entry->name.c_str(), key.c_str());
            for (const Key& k : entry->keys) std::fprintf(log, " %s", k.name.c_str());
            if (entry->usesMask) std::fprintf(log, " mask");
            if (entry->keys.empty() && !entry->usesMask) std::fprintf(log, " none");
            std::fprintf(log, "\n");
            return 2;
        }
        std::string why;
        auto v = ParseValue(*k, text, &why);
        if (!v) {
            std::fprintf(log, "%s\n", why.c_str());
            return 2;
        }
        // Given values replace the defaults.
        values.all()[key] = *v;
    }
    std::string why;
    Alpha alpha;
    // The input is loaded with its transparency both as a mask and in `alpha`; SavePicture later
    // uses `alpha` as the fallback.
    kxhost::Ref src(h, LoadPicture(h, args[1], true, &alpha, &why));
    if (!src) {
        std::fprintf(log, "cannot read %s: %s\n", args[1].c_str(), why.c_str());
        return 1;
    }
    kxhost::Ref mask;
    if (!maskFile.empty()) {
        mask = kxhost::Ref(h, LoadPicture(h, maskFile, false, nullptr, &why));
        if (!mask) {
            std::fprintf(log, "cannot read mask %s: %s\n", maskFile.c_str(), why.c_str());
            return 1;
        }
    }
    // The Refs in `pictures` keep the picture-key files alive until RunApply returns, and the
    // values only borrow their pointers. A picture key with no file given keeps its default and is
    // not loaded.
    std::vector<kxhost::Ref> pictures;
    for (auto& [key, v] : values.all()) {
        if (v.type != KeyType::Picture || v.text.empty()) continue;
        pictures.emplace_back(h, LoadPicture(h, v.text, true, nullptr, &why));
        if (!pictures.back()) {
            std::fprintf(log, "cannot read %s %s: %s\n", key.c_str(), v.text.c_str(), why.c_str());
            return 1;
        }
        v.picture = pictures.back().get();
    }
    double millis = 0;
    std::string report, error;
    // RunEntry hands back one reference, and `result` takes it over.
    kxhost::Ref result(h, RunEntry(h, *entry, src, mask, values, &millis, &report, &error));
    if (!result) {
        std::fprintf(log, "%s failed: %s\n", entry->name.c_str(), error.c_str());
        return 1;
    }
    if (!SavePicture(h, result, alpha, args[2], &why)) {
        std::fprintf(log, "cannot write %s: %s\n", args[2].c_str(), why.c_str());
        return 1;
    }
    // The entry's report, when there is one, is printed between the time and the name of the
    // written file.
    std::fprintf(out, "%s on %s: %.3f ms; %s%swrote %s\n", entry->name.c_str(), args[1].c_str(), millis, report.c_str(),
                 report.empty() ? "" : "; ", args[2].c_str());
    return 0;
}

namespace {

// Prints the summary, then one line per key: name=default (or <png> for picture keys), what it
// accepts, and its description. The mask line uses the entry's maskUse text, or the default
// black/white wording when that is empty.
void PrintEntry(const Entry& e, std::FILE* out) {
    std::fprintf(out, "  %s\n      %s\n", e.name.c_str(), e.summary.c_str());
    for (const Key& k : e.keys) {
        const std::string left = k.name + "=" + (k.type == KeyType::Picture ? "<png>" : k.defaultText);
        std::fprintf(out, "      %-24s %s; %s\n", left.c_str(), Accepts(k).c_str(), k.description.c_str());
    }
    if (e.usesMask)
        std::fprintf(out, "      %-24s a PNG file at least the picture's size; %s\n", "mask=<png>",
                     e.maskUse.empty() ? "black: the effect, white: the source, grey between" : e.maskUse.c_str());
}

}  // namespace

// With an effect name, prints only that entry, or the list of known effects with exit code 2 if
// the name is unknown. With no name, prints every entry.
int PrintHelp(const std::string& effect, std::FILE* out, std::FILE* log) {
    if (!effect.empty()) {
        const Entry* e = FindEntry(effect);
        if (!e) return UnknownEffect(effect, log);
        std::fprintf(out, "kxsuite apply %s <in.png> <out.png> [key=value ...]\n", e->name.c_str());
        PrintEntry(*e, out);
        return 0;
    }
    std::fprintf(out,
                 "effects and their keys (key=default, what it accepts; kxsuite help <effect> for one).\n"
                 "Quote values with & or # for the shell: 'backColor=&h203040'.\n");
    for (const Entry& e : Entries()) PrintEntry(e, out);
    return 0;
}

}  // namespace kxgallery
