/*
 * Parses Xojo method declarations and constants with a small cursor over the text.
 * ParseDeclaration reads the name, the parenthesised parameters through ParseParam and an optional
 * "as" return type. It then checks that only the last parameter carries Assigns; every failure
 * gives nullopt, with the reason in *error when a pointer is passed. Keywords match
 * case-insensitively, names are kept as written, and only spaces and tabs count as blanks.
 * ParseXojoInteger reads constant values in decimal or after an &h, &o or &b prefix.
 */
#include "decl.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace kxhost {

// Compares byte by byte through tolower, so only ASCII letters fold. Strings of different length
// never match.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

namespace {

// The read position over the text. Each reader skips spaces and tabs first. Identifier returns an
// empty string, consuming nothing, when no letter or underscore starts there.
struct Cursor {
    std::string_view text;
    size_t pos = 0;

    void SkipBlanks() {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    }
    bool AtEnd() {
        SkipBlanks();
        return pos >= text.size();
    }
    bool Take(char c) {
        SkipBlanks();
        if (pos < text.size() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    std::string Identifier() {
        SkipBlanks();
        size_t start = pos;
        if (pos < text.size() && (std::isalpha(static_cast<unsigned char>(text[pos])) || text[pos] == '_')) {
            ++pos;
            while (pos < text.size() && (std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '_')) ++pos;
        }
        return std::string(text.substr(start, pos - start));
    }
    // Identifier, optionally qualified with dots.
    std::string TypeName() {
        std::string name = Identifier();
        // A dot must follow the previous part directly: "A.B" gives "A.B", while "A .B" stops at
        // "A". A dot with no identifier after it empties the whole name, and callers report that
        // as a missing type.
        while (!name.empty() && pos < text.size() && text[pos] == '.') {
            ++pos;
            std::string part = Identifier();
            if (part.empty()) return {};
            name += '.' + part;
        }
        return name;
    }
    // Matches a whole identifier, so "asx" does not match "as". On no match the position is
    // restored.
    bool Keyword(std::string_view word) {
        SkipBlanks();
        size_t save = pos;
        std::string id = Identifier();
        if (!id.empty() && EqualsIgnoreCase(id, word)) return true;
        pos = save;
        return false;
    }
};

// Stores the reason when asked and returns false, so parse steps can end with "return Fail(...)".
bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

bool ParseParam(Cursor& c, DeclParam& p, std::string* error) {
    // Modifiers may come in any order and may repeat. ByVal is accepted and changes nothing.
    for (;;) {
        if (c.Keyword("ByRef")) p.byRef = true;
        else if (c.Keyword("ByVal")) {}
        else if (c.Keyword("Assigns")) p.assigns = true;
        else if (c.Keyword("ParamArray")) p.paramArray = true;
        else if (c.Keyword("Optional")) p.optional = true;
        else break;
    }
    p.name = c.Identifier();
    if (p.name.empty()) return Fail(error, "parameter name expected");
    // An array mark "()" may follow either the name or the type, and each sets array.
    if (c.Take('(')) {
        if (!c.Take(')')) return Fail(error, "')' expected after array parameter");
        p.array = true;
    }
    if (!c.Keyword("as")) return Fail(error, "'as' expected after parameter " + p.name);
    p.type = c.TypeName();
    if (p.type.empty()) return Fail(error, "type expected for parameter " + p.name);
    if (c.Take('(')) {
        if (!c.Take(')')) return Fail(error, "')' expected after array type");
        p.array = true;
    }
    // The default value is the raw text up to the next ',' or ')', with trailing spaces dropped.
    // For example, "n as Integer = 1 )" gives "1", so a default can never contain a comma or a
    // parenthesis.
    if (c.Take('=')) {
        c.SkipBlanks();
        size_t start = c.pos;
        while (c.pos < c.text.size() && c.text[c.pos] != ',' && c.text[c.pos] != ')') ++c.pos;
        std::string_view v = c.text.substr(start, c.pos - start);
        while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
        if (v.empty()) return Fail(error, "default value expected for parameter " + p.name);
        p.defaultValue = std::string(v);
    }
    return true;
}

}  // namespace

std::optional<Declaration> ParseDeclaration(std::string_view text, std::string* error) {
    Cursor c{text};
    Declaration d;
    d.name = c.Identifier();
    if (d.name.empty()) {
        Fail(error, "method name expected");
        return std::nullopt;
    }
    if (!c.Take('(')) {
        Fail(error, "'(' expected after " + d.name);
        return std::nullopt;
    }
    // An immediate ')' means no parameters. Otherwise each parameter must be followed by ',' or
    // ')'.
    if (!c.Take(')')) {
        for (;;) {
            DeclParam p;
            if (!ParseParam(c, p, error)) return std::nullopt;
            d.params.push_back(std::move(p));
            if (c.Take(')')) break;
            if (!c.Take(',')) {
                Fail(error, "',' or ')' expected");
                return std::nullopt;
            }
        }
    }
    // Any text left after the parameters must be "as" and a type, optionally "()", with nothing
    // after that.
    if (!c.AtEnd()) {
        if (!c.Keyword("as")) {
            Fail(error, "'as' expected before the return type");
            return std::nullopt;
        }
        d.returnType = c.TypeName();
        if (d.returnType.empty()) {
            Fail(error, "return type expected");
            return std::nullopt;
        }
        if (c.Take('(')) {
            if (!c.Take(')')) {
                Fail(error, "')' expected after array return type");
                return std::nullopt;
            }
            d.returnArray = true;
        }
        if (!c.AtEnd()) {
            Fail(error, "unexpected text after the return type");
            return std::nullopt;
        }
    }
    // Rejects Assigns on any parameter but the last one.
    for (size_t i = 0; i < d.params.size(); ++i) {
        if (d.params[i].assigns && i + 1 != d.params.size()) {
            Fail(error, "'assigns' must mark the last parameter");
            return std::nullopt;
        }
    }
    return d;
}

// "Red = &hFF  " gives name "Red" and value "&hFF". The call fails without a name, '=' or value,
// and the outputs are written only on success.
bool ParseConstant(std::string_view text, std::string* name, std::string* value) {
    Cursor c{text};
    std::string n = c.Identifier();
    if (n.empty() || !c.Take('=')) return false;
    c.SkipBlanks();
    std::string_view v = text.substr(c.pos);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    if (v.empty()) return false;
    if (name) *name = n;
    if (value) *value = std::string(v);
    return true;
}

std::optional<long long> ParseXojoInteger(std::string_view text) {
    std::string s(text);
    bool negative = false;
    size_t i = 0;
    // At most one sign is read; a second one is caught by the alphanumeric check below.
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int base = 10;
    // '&' must be followed by h, o or b in either case. Any other letter, as in "&x1", fails.
    if (i + 1 < s.size() && s[i] == '&') {
        char k = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 1])));
        base = k == 'h' ? 16 : k == 'o' ? 8 : k == 'b' ? 2 : 0;
        if (!base) return std::nullopt;
        i += 2;
    }
    // strtoull would also take blanks, a second sign, and wrap or saturate.
    if (i >= s.size() || !std::isalnum(static_cast<unsigned char>(s[i]))) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(s.c_str() + i, &end, base);
    // Rejects trailing text and magnitudes above the unsigned 64-bit range. Values up to that
    // range are cast, so "&hFFFFFFFFFFFFFFFF" gives -1.
    if (*end != '\0' || errno == ERANGE) return std::nullopt;
    // Negated in unsigned arithmetic: "-9223372036854775808" is Int64's least.
    return static_cast<long long>(negative ? 0ull - v : v);
}

}  // namespace kxhost
