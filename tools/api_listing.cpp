/*
 * Prints each built plug-in's registered classes, modules and interfaces, one indented declaration
 * a line under a "plug-in" heading. Each registration string is split into a kind and a name. The
 * name is then looked up in the host again to reach its definition and the members collected for
 * it.
 */
#include "api_listing.h"

#include <cstdio>

namespace kxtools {

using kxhost::Host;

void PrintApi(Host& h, std::FILE* out) {
    for (const std::string& plugin : Host::BuiltPlugins()) {
        std::fprintf(out, "plug-in %s\n", plugin.c_str());
        for (const std::string& what : h.Registrations(plugin)) {
            // Kind is the text before the first space and name is the rest. With no space, find
            // gives npos, so kind is the whole string, and npos + 1 wraps to 0, which makes name
            // the whole string too.
            std::string kind = what.substr(0, what.find(' '));
            std::string name = what.substr(what.find(' ') + 1);
            // Any kind other than "class" or "module" is printed as an interface.
            if (kind == "class") {
                const kxhost::ClassInfo* c = h.FindClass(name);
                std::fprintf(out, "  class %s", name.c_str());
                // Ancestry and interfaces are printed only when they are present and non-empty.
                if (c->def->superName && *c->def->superName) std::fprintf(out, " inherits %s", c->def->superName);
                if (c->def->interfaces && *c->def->interfaces)
                    std::fprintf(out, " implements %s", c->def->interfaces);
                std::fprintf(out, "\n");
                for (const auto& e : c->enums) {
                    std::fprintf(out, "    enum %s as %s\n", e.name.c_str(), e.type.c_str());
                    for (const auto& [n, v] : e.fields) std::fprintf(out, "      %s = %s\n", n.c_str(), v.c_str());
                }
                for (uint32_t i = 0; i < c->def->constantCount; ++i)
                    std::fprintf(out, "    const %s\n", c->def->constants[i].declaration);
                for (const auto& p : c->properties)
                    std::fprintf(out, "    property %s as %s%s\n", p.def->name, p.def->type,
                                 !p.def->setter ? " (read-only)" : !p.def->getter ? " (write-only)" : "");
                for (const auto& m : c->methods)
                    std::fprintf(out, "    method %s%s\n", m.def->declaration,
                                 m.def->setterFunction ? " (assignable)" : "");
                for (const auto& m : c->sharedMethods) std::fprintf(out, "    shared %s\n", m.def->declaration);
            } else if (kind == "module") {
                const kxhost::ModuleInfo* m = h.FindModule(name);
                std::fprintf(out, "  module %s\n", name.c_str());
                for (uint32_t i = 0; i < m->def->constantCount; ++i)
                    std::fprintf(out, "    const %s\n", m->def->constants[i].declaration);
                for (const auto& meth : m->methods) std::fprintf(out, "    method %s\n", meth.def->declaration);
            } else {
                const kxhost::InterfaceInfo* i = h.FindInterface(name);
                std::fprintf(out, "  interface %s\n", name.c_str());
                for (const auto& meth : i->methods) std::fprintf(out, "    method %s\n", meth.def->declaration);
            }
        }
    }
}

}  // namespace kxtools
