#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/KeyRuntimeApi.h"

// Identifiers in the order the answer names them; never 0; a key named twice is held twice.
using KeyIdList = std::vector<std::uint32_t>;

// Appends the identifiers that one answer text names.
void AppendKeyIdsOfAnswer(std::string_view answer, KeyIdList& keyIds);

// One query through the given entry points; appends what the answer names and releases the
// answer. Without a runtime, or without its query or release entry, nothing is asked or appended.
void EnumerateKeyIdsWith(const KeyRuntimeApi* runtime, KeyIdList& keyIds);
