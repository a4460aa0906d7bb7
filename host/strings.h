// Strings served by the stand-in host: reference-counted byte strings, counted
// by the host's accounting ("strings") so a leaked reference shows up.
//
// Host entries, as a plug-in calls them (a nil REALstring is the empty string):
//   "REALBuildString"   REALstring (const char* bytes, RBInteger byteCount)  new String, 1 reference
//   "REALLockString"    void (REALstring)                                    adds a reference
//   "REALUnlockString"  void (REALstring)                                    releases a reference
//   "RuntimeAddString"  REALstring (REALstring a, REALstring b)              new String a + b;
//                                                                            a and b keep their references
//   "StringStr"         REALstring (double)                                  as the global "Str" below
// Global method (REALLoadGlobalMethod):
//   "Str(number as Double) as String"   REALstring (double): new String, seven significant digits
//                                      in the general format ("%.7g": 1.5 -> "1.5", 1e20 -> "1e+20")
#pragma once

#include <string>
#include <string_view>

#include "host.h"

namespace kxhost {

// A new String with one reference for the caller.
REALstring NewString(Host& h, std::string_view text);
// The bytes of a live String; "" for nil (a dead one is recorded as a fault).
std::string StringText(Host& h, REALstring s);
void RetainString(Host& h, REALstring s);
void ReleaseString(Host& h, REALstring s);
int64_t StringRefCount(Host& h, REALstring s);   // 0 when not alive
int64_t LiveStrings(Host& h);
// Reads the String a call returned and drops the reference it came with.
std::string TakeString(Host& h, const Value& result);

}  // namespace kxhost
