#pragma once

#include <cstdio>

#include "host/host.h"

namespace kxtools {

// Every built plug-in's registered API, one declaration a line.
void PrintApi(kxhost::Host& h, std::FILE* out);

}  // namespace kxtools
