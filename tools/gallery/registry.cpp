/*
 * Keeps the table of gallery entries and the typed keys each one declares, and turns command-line
 * text into checked values. The key builders store each default as text; Register parses every
 * default once and aborts the program on a malformed table, so Defaults can later parse the same
 * text without checking. ParseValue validates text against a key's type and range. Values hands
 * the parsed values to an entry, and throws when the entry reads a key it did not declare or reads
 * it as another type. ApplyFilter runs one effect class and turns a nil result into an exception
 * that names the effect's error word.
 */
#include <strings.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "common/mp_image_filter.h"
#include "gallery.h"

namespace kxgallery {

namespace {

// Constructed on first call, so a Register call made during static initialisation still finds the
// vector ready, whatever order the translation units start in.
std::vector<Entry>& Storage() {
    static std::vector<Entry> entries;
    return entries;
}

// Shortest text that reads back as the same double.
std::string NumberText(double v) {
    char buf[32];
    // to_chars without a format gives the shortest text that reads back exactly, such as 0.1 as
    // "0.1"; "?" appears only if the 32 bytes were too few.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

std::string HexColour(uint32_t v) {
    char buf[16];
    // Values with an alpha byte keep all eight hex digits and the rest keep six: 0x203040 gives
    // "&h203040" and 0x80203040 gives "&h80203040". Both read back through the Colour case of
    // ParseValue.
    std::snprintf(buf, sizeof buf, v > 0xFFFFFF ? "&h%08X" : "&h%06X", v);
    return buf;
}

// Names a type for the messages that Values::Get throws.
const char* TypeName(KeyType type) {
    switch (type) {
        case KeyType::Integer:
            return "integer";
        case KeyType::Number:
            return "number";
        case KeyType::Colour:
            return "colour";
        case KeyType::Flag:
            return "flag";
        case KeyType::Choice:
            return "choice";
        case KeyType::Picture:
            return "picture";
    }
    return "?";
}

}  // namespace

// Only the text of the default is kept. Register parses it, so a fallback outside min..max aborts
// at start-up instead of reaching an entry.
Key IntegerKey(std::string name, int64_t fallback, int64_t min, int64_t max, std::string description) {
    return {.name = std::move(name),
            .type = KeyType::Integer,
            .description = std::move(description),
            .integerMin = min,
            .integerMax = max,
            .defaultText = std::to_string(fallback)};
}

Key NumberKey(std::string name, double fallback, double min, double max, std::string description) {
    return {.name = std::move(name),
            .type = KeyType::Number,
            .description = std::move(description),
            .numberMin = min,
            .numberMax = max,
            .defaultText = NumberText(fallback)};
}

Key ColourKey(std::string name, uint32_t fallback, std::string description) {
    return {.name = std::move(name),
            .type = KeyType::Colour,
            .description = std::move(description),
            .defaultText = HexColour(fallback)};
}

Key FlagKey(std::string name, bool fallback, std::string description) {
    return {.name = std::move(name),
            .type = KeyType::Flag,
            .description = std::move(description),
            .defaultText = fallback ? "true" : "false"};
}

// The fallback must be one of the choice words (in any case), because Register parses it like user
// input.
Key ChoiceKey(std::string name, std::vector<std::pair<std::string, int64_t>> choices, std::string fallback,
              std::string description) {
    return {.name = std::move(name),
            .type = KeyType::Choice,
            .description = std::move(description),
            .choices = std::move(choices),
            .defaultText = std::move(fallback)};
}

// A picture key has no default text. Register and Defaults skip parsing it, and only a file given
// on the command line is loaded for it.
Key PictureKey(std::string name, std::string description) {
    return {.name = std::move(name), .type = KeyType::Picture, .description = std::move(description)};
}

// Both throws report a mistake in the entry's own code, not in user input. When they are raised
// inside an entry's prepare or apply, RunEntry catches them and reports them as the entry's error.
const Value& Values::Get(const std::string& key, KeyType type) const {
    auto it = values_.find(key);
    if (it == values_.end()) throw std::logic_error("the entry reads an undeclared key " + key);
    if (it->second.type != type)
        throw std::logic_error("the entry reads " + key + " as a " + TypeName(type) + ", declared " +
                               TypeName(it->second.type));
    return it->second;
}

int64_t Values::Integer(const std::string& key) const { return Get(key, KeyType::Integer).integer; }
double Values::Number(const std::string& key) const { return Get(key, KeyType::Number).number; }
// ParseValue limits colours to 0..0xFFFFFFFF, so the cast keeps every bit.
uint32_t Values::Colour(const std::string& key) const {
    return static_cast<uint32_t>(Get(key, KeyType::Colour).integer);
}
bool Values::Flag(const std::string& key) const { return Get(key, KeyType::Flag).integer != 0; }
int64_t Values::Choice(const std::string& key) const { return Get(key, KeyType::Choice).integer; }
REALobject Values::Picture(const std::string& key) const { return Get(key, KeyType::Picture).picture; }

// The effect instance is held by a Ref for the whole call, so it is released whether `call`
// returns or throws. A non-nil result is returned as given. For nil, the FilterError word is read
// from the instance's MPImageFilter data (0 when there is none), and the known codes get a short
// meaning in the thrown message.
REALobject ApplyFilter(kxhost::Host& h, const char* className,
                       const std::function<kxhost::Value(REALobject effect)>& call) {
    kxhost::Ref effect(h, h.NewInstance(className));
    if (!effect) throw std::runtime_error(std::string("no class ") + className + " (plug-in not loaded?)");
    REALobject result = call(effect).Object();
    if (result) return result;
    const MPImageFilterData* data = h.DataAs<MPImageFilterData>(effect, "MPImageFilter");
    const intptr_t error = data ? data->FilterError : 0;
    const char* meaning = error == kFilterErrorArgument  ? " (an argument it refuses)"
                          : error == kFilterErrorPicture ? " (a picture it cannot use)"
                          : error == kFilterErrorMask    ? " (a mask it cannot use)"
                                                         : "";
    throw std::runtime_error(std::string(className) + " gave no picture, error word " + std::to_string(error) +
                             meaning);
}

// Checks the whole entry before storing it; every failure aborts the program, so the result is
// always true.
bool Register(Entry entry) {
    // A broken table is a fault of the entry's file: stop at start-up.
    auto broken = [&](const std::string& why) {
        std::fprintf(stderr, "gallery entry %s: %s\n", entry.name.c_str(), why.c_str());
        std::abort();
    };
    // FindEntry runs before the push, so a second entry with the same name is refused.
    if (entry.name.empty() || FindEntry(entry.name)) broken("no name, or a name taken");
    for (size_t i = 0; i < entry.keys.size(); ++i) {
        const Key& k = entry.keys[i];
        std::string why;
        // "mask" is reserved for RunApply's mask=<png> argument, which is matched before the
        // entry's own keys.
        if (k.name.empty() || k.name == "mask") broken("key named \"" + k.name + "\"");
        for (size_t j = 0; j < i; ++j)
            if (entry.keys[j].name == k.name) broken("key " + k.name + " twice");
        // Parsing each default here is what lets Defaults dereference ParseValue's result without
        // checking it.
        if (k.type != KeyType::Picture && !ParseValue(k, k.defaultText, &why)) broken("default of " + why);
    }
    Storage().push_back(std::move(entry));
    return true;
}

const std::vector<Entry>& Entries() { return Storage(); }

// Linear search. The returned pointer points into the registry's vector, so a later Register that
// grows the vector can move the entry and leave the pointer dangling.
const Entry* FindEntry(const std::string& name) {
    for (const Entry& e : Storage())
        if (e.name == name) return &e;
    return nullptr;
}

// Says what a key accepts, for ParseValue's error messages and for the help listing.
std::string Accepts(const Key& key) {
    switch (key.type) {
        case KeyType::Integer:
            return "an integer from " + std::to_string(key.integerMin) + " to " + std::to_string(key.integerMax);
        case KeyType::Number:
            return "a number from " + NumberText(key.numberMin) + " to " + NumberText(key.numberMax);
        case KeyType::Colour:
            return "a colour (&hRRGGBB, &hTTRRGGBB, #RRGGBB or decimal)";
        case KeyType::Flag:
            return "a flag (true, false, 1 or 0)";
        case KeyType::Choice: {
            std::string text = "one of";
            for (size_t i = 0; i < key.choices.size(); ++i) text += (i ? ", " : " ") + key.choices[i].first;
            return text;
        }
        case KeyType::Picture:
            return "a PNG file";
    }
    return "";
}

// Returns the parsed value, or nullopt with `why` holding the offending key=text, the reason, and
// what the key accepts.
std::optional<Value> ParseValue(const Key& key, const std::string& text, std::string* why) {
    Value v{.type = key.type};
    auto fail = [&](const std::string& what) -> std::optional<Value> {
        *why = key.name + "=" + text + ": " + what + "; " + key.name + " takes " + Accepts(key);
        return std::nullopt;
    };
    switch (key.type) {
        case KeyType::Integer: {
            auto n = kxhost::ParseXojoInteger(text);
            // &h, &o and &b take all 64 bits, as in Xojo; a decimal must fit as it stands.
            const size_t digits = text.find_first_not_of("+-") == 1 ? 1 : 0;
            const bool decimal =
                text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos;
            if (decimal && (!n || (*n != 0 && (*n < 0) != (text[0] == '-')))) return fail("out of range");
            if (!n) return fail("not an integer");
            // The range applies to the parsed 64-bit value, so &h, &o and &b forms must also lie
            // within integerMin..integerMax.
            if (*n < key.integerMin || *n > key.integerMax) return fail("out of range");
            v.integer = *n;
            return v;
        }
        case KeyType::Number: {
            // strtod alone would take leading blanks, hex floats, nan and inf.
            if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos)
                return fail("not a number");
            char* end = nullptr;
            errno = 0;
            const double d = std::strtod(text.c_str(), &end);
            // The parse must reach the terminator, so "1.5e" and "1-2", which pass the character
            // check, are still refused.
            if (end == text.c_str() || *end != '\0') return fail("not a number");
            // Overflow such as "1e999" gives infinity and is reported as out of range.
            if (!std::isfinite(d) || d < key.numberMin || d > key.numberMax) return fail("out of range");
            v.number = d;
            return v;
        }
        case KeyType::Colour: {
            // "#RRGGBB" is accepted only with exactly six digits and is rewritten as "&hRRGGBB";
            // any other text goes to the Xojo parser. So "#12345" is not a colour.
            std::optional<long long> n =
                !text.empty() && text[0] == '#'
                    ? (text.size() == 7 ? kxhost::ParseXojoInteger("&h" + text.substr(1)) : std::nullopt)
                    : kxhost::ParseXojoInteger(text);
            if (!n) return fail("not a colour");
            // Negative results such as "-1" are refused rather than wrapped to 0xFFFFFFFF.
            if (*n < 0 || *n > 0xFFFFFFFFll) return fail("out of range");
            v.integer = *n;
            return v;
        }
        case KeyType::Flag:
            // The words match in any case (TRUE, False); the digits match only as exactly 1 or 0.
            if (!strcasecmp(text.c_str(), "true") || text == "1")
                v.integer = 1;
            else if (!strcasecmp(text.c_str(), "false") || text == "0")
                v.integer = 0;
            else
                return fail("not a flag");
            return v;
        case KeyType::Choice:
            // Matching ignores case, and the first matching word gives its number.
            for (const auto& [word, number] : key.choices)
                if (!strcasecmp(text.c_str(), word.c_str())) {
                    v.integer = number;
                    return v;
                }
            return fail("not a choice");
        case KeyType::Picture:
            // Only the file name is kept; RunApply loads the file once all arguments are checked.
            if (text.empty()) return fail("no file named");
            v.text = text;
            return v;
    }
    return fail("unknown type");
}

// Builds the values an entry sees before any user argument is applied. The unchecked dereference
// relies on Register having parsed every default. Picture keys get a value with only their type
// set and no file name.
Values Defaults(const Entry& entry) {
    Values values;
    for (const Key& k : entry.keys) {
        std::string why;
        Value v{.type = k.type};
        if (k.type != KeyType::Picture) v = *ParseValue(k, k.defaultText, &why);
        values.all()[k.name] = v;
    }
    return values;
}

}  // namespace kxgallery
