// (filled in by the service's own change)
#include "host.h"

namespace kxhost {

void InstallArraysService(Host&) {}

}  // namespace kxhost
