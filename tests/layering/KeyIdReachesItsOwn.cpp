// Allowed: what keyid publishes, with the runtime's plain entry-point table that it links.
#include "keyid/KeyIdentification.h"
#include "runtime/KeyRuntimeApi.h"

std::size_t EntryPointsSeenByKeyId() { return kKeyRuntimeEntryPointCount; }
