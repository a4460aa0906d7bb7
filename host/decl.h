// Xojo declarations as the host reads them: "Name(a as T, ByRef b as U = 1) as R".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kxhost {

struct DeclParam {
    std::string name;
    std::string type;           // as written, possibly qualified ("RawBitmap.RawBitmapFormat")
    bool byRef = false;
    bool assigns = false;
    bool array = false;         // "name() as T"
    bool paramArray = false;
    bool optional = false;
    std::string defaultValue;   // empty when none
};

struct Declaration {
    std::string name;
    std::vector<DeclParam> params;
    std::string returnType;     // empty for none
    bool returnArray = false;
};

// Parses one method declaration; nullopt with a reason on malformed text.
std::optional<Declaration> ParseDeclaration(std::string_view text, std::string* error = nullptr);

// Parses a constant "Name = value" (also used for enum fields "Name = 3").
bool ParseConstant(std::string_view text, std::string* name, std::string* value);

// Value of a constant written as Xojo source: decimal, &h hex, &o, &b.
std::optional<long long> ParseXojoInteger(std::string_view text);

bool EqualsIgnoreCase(std::string_view a, std::string_view b);
std::string Lower(std::string_view s);

}  // namespace kxhost
