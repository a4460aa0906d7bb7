// The gallery's registry: every effect (or drawing) that the main job shows
// registers one entry from its own file in tools/gallery/.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"

namespace kxgallery {

using Params = std::map<std::string, std::string>;

struct Entry {
    std::string name;       // "Wave", "RankOrder.Median" ...: unique, used by `kxsuite apply`
    std::string defaults;   // representative parameters, "key=value key=value"
    bool usesMask = true;   // shown once plain and once through the sample mask
    // Applies the effect to `source` (through `mask` when not nil) with the
    // parameters; returns a new picture with one reference, or nil.
    std::function<REALobject(kxhost::Host& h, REALobject source, REALobject mask, const Params& p)> apply;
};

// Registers at static initialisation; see KX_GALLERY_ENTRY.
bool Register(Entry entry);
const std::vector<Entry>& Entries();

// "a=1 b=&hFF0000" -> map; later pairs override earlier ones.
Params ParseParams(const std::string& text, Params base = {});
double Number(const Params& p, const std::string& key, double fallback);
int64_t Integer(const Params& p, const std::string& key, int64_t fallback);
uint32_t Color(const Params& p, const std::string& key, uint32_t fallback);  // &hRRGGBB, #RRGGBB or decimal
bool Flag(const Params& p, const std::string& key, bool fallback);           // true/false/1/0

}  // namespace kxgallery

#define KX_GALLERY_CONCAT2(a, b) a##b
#define KX_GALLERY_CONCAT(a, b) KX_GALLERY_CONCAT2(a, b)
// KX_GALLERY_ENTRY({.name = ..., .defaults = ..., .apply = ...});
#define KX_GALLERY_ENTRY(...) \
    static const bool KX_GALLERY_CONCAT(kxGalleryEntry, __LINE__) = ::kxgallery::Register(::kxgallery::Entry __VA_ARGS__)
