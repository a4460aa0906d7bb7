#include <cstdlib>
#include <sstream>

#include "gallery.h"

namespace kxgallery {

static std::vector<Entry>& Storage() {
    static std::vector<Entry> entries;
    return entries;
}

bool Register(Entry entry) {
    Storage().push_back(std::move(entry));
    return true;
}

const std::vector<Entry>& Entries() { return Storage(); }

Params ParseParams(const std::string& text, Params base) {
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) {
        size_t eq = pair.find('=');
        if (eq == std::string::npos) continue;
        base[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
    return base;
}

double Number(const Params& p, const std::string& key, double fallback) {
    auto it = p.find(key);
    return it == p.end() ? fallback : std::strtod(it->second.c_str(), nullptr);
}

int64_t Integer(const Params& p, const std::string& key, int64_t fallback) {
    auto it = p.find(key);
    if (it == p.end()) return fallback;
    if (auto v = kxhost::ParseXojoInteger(it->second)) return *v;
    return static_cast<int64_t>(std::strtod(it->second.c_str(), nullptr));
}

uint32_t Color(const Params& p, const std::string& key, uint32_t fallback) {
    auto it = p.find(key);
    if (it == p.end()) return fallback;
    const std::string& v = it->second;
    if (!v.empty() && v[0] == '#') return static_cast<uint32_t>(std::strtoul(v.c_str() + 1, nullptr, 16));
    if (auto n = kxhost::ParseXojoInteger(v)) return static_cast<uint32_t>(*n);
    return fallback;
}

bool Flag(const Params& p, const std::string& key, bool fallback) {
    auto it = p.find(key);
    if (it == p.end()) return fallback;
    return it->second == "true" || it->second == "1" || it->second == "True";
}

}  // namespace kxgallery
