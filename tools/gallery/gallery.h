// The gallery's registry: every effect (or drawing) that the main job shows
// registers one entry from its own file in tools/gallery/.
//
// An entry declares its keys once, in one table: name, type, accepted range,
// default and a line of description. `kxsuite help` lists them, `kxsuite
// apply` checks a command line against them, and the gallery runs every entry
// with their defaults, so the three never disagree. The entry's `apply` gets
// the checked, typed values and parses nothing itself.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"

namespace kxgallery {

enum class KeyType {
    Integer,  // decimal or &h/&o/&b, a whole 64-bit value, within [min, max]
    Number,   // a finite decimal number within [min, max]
    Colour,   // &hRRGGBB, &hTTRRGGBB, #RRGGBB or decimal, as a Xojo Color
    Flag,     // true, false, 1 or 0
    Choice,   // one of the listed words; the entry gets the word's number
    Picture,  // a PNG file, loaded for the entry; nil when not given
};

// One key of an entry. Build it with the helpers below.
struct Key {
    std::string name{};
    KeyType type = KeyType::Integer;
    std::string description{};
    int64_t integerMin = 0, integerMax = 0;                  // Integer
    double numberMin = 0, numberMax = 0;                     // Number
    std::vector<std::pair<std::string, int64_t>> choices{};  // Choice: word, number
    std::string defaultText{};                               // the default, as a user would type it
};

Key IntegerKey(std::string name, int64_t fallback, int64_t min, int64_t max, std::string description);
Key NumberKey(std::string name, double fallback, double min, double max, std::string description);
Key ColourKey(std::string name, uint32_t fallback, std::string description);
Key FlagKey(std::string name, bool fallback, std::string description);
Key ChoiceKey(std::string name, std::vector<std::pair<std::string, int64_t>> choices, std::string fallback,
              std::string description);
Key PictureKey(std::string name, std::string description);

// One checked value.
struct Value {
    KeyType type = KeyType::Integer;
    int64_t integer = 0;           // Integer, Colour, Flag (0/1), Choice
    double number = 0;             // Number
    std::string text{};            // Picture: the file name, empty when not given
    REALobject picture = nullptr;  // Picture: loaded by the runner, nil when not given
};

// The checked values an entry's apply gets, one for each of its keys.
// Reading a key the entry did not declare, or as another type, throws
// std::logic_error (a fault of the entry, reported by the runner).
class Values {
 public:
    int64_t Integer(const std::string& key) const;
    double Number(const std::string& key) const;
    uint32_t Colour(const std::string& key) const;
    bool Flag(const std::string& key) const;
    int64_t Choice(const std::string& key) const;
    REALobject Picture(const std::string& key) const;

    std::map<std::string, Value>& all() { return values_; }
    const std::map<std::string, Value>& all() const { return values_; }

 private:
    const Value& Get(const std::string& key, KeyType type) const;
    std::map<std::string, Value> values_;
};

// The pictures an entry works on, each a reference the runner holds.
struct Inputs {
    REALobject source = nullptr;
    REALobject mask = nullptr;  // nil when none is given
};

struct Entry {
    std::string name{};     // "Wave", "RankOrder.Median" ...: unique, used by `kxsuite apply`
    std::string summary{};  // one line for `kxsuite help`
    std::vector<Key> keys{};
    bool usesMask = true;   // shown once plain and once through the sample mask; apply takes mask=<png>
    std::string maskUse{};  // for help, when not "black: the effect, white: the source, grey between"
    // Optional, run before the timing starts: sets up what the effect works
    // on (a canvas around the source, a mask of its own). It may replace
    // `in.source` or `in.mask` with a picture of one reference, which the
    // runner then holds instead; a nil source stops the run as a failure.
    std::function<void(kxhost::Host& h, Inputs& in, const Values& v)> prepare{};
    // Applies the effect to `source` (through `mask` when not nil) with the
    // checked values; returns a new picture with one reference, or nil. What
    // the effect reports besides its picture (a count, a code) goes in
    // `report`, which the runner prints beside the time.
    std::function<REALobject(kxhost::Host& h, REALobject source, REALobject mask, const Values& v, std::string* report)>
        apply{};
};

// Class-style effects: makes an instance of `className`, runs `call` on it
// and drops it. A nil result throws std::runtime_error with the instance's
// error word, which the runner reports.
REALobject ApplyFilter(kxhost::Host& h, const char* className,
                       const std::function<kxhost::Value(REALobject effect)>& call);

// Registers at static initialisation; see KX_GALLERY_ENTRY.
bool Register(Entry entry);
const std::vector<Entry>& Entries();
const Entry* FindEntry(const std::string& name);

// What `key` accepts, for messages and help: "an integer from 1 to 5",
// "one of min, max" ...
std::string Accepts(const Key& key);
// Checks `text` against `key`; on failure returns nothing and says why.
std::optional<Value> ParseValue(const Key& key, const std::string& text, std::string* why);
// The entry's defaults.
Values Defaults(const Entry& entry);

}  // namespace kxgallery

#define KX_GALLERY_CONCAT2(a, b) a##b
#define KX_GALLERY_CONCAT(a, b) KX_GALLERY_CONCAT2(a, b)
// KX_GALLERY_ENTRY({.name = ..., .summary = ..., .keys = {...}, .apply = ...});
#define KX_GALLERY_ENTRY(...)                                                        \
    [[maybe_unused]] static const bool KX_GALLERY_CONCAT(kxGalleryEntry, __LINE__) = \
        ::kxgallery::Register(::kxgallery::Entry __VA_ARGS__)
