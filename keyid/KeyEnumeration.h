#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/KeyRuntimeApi.h"

// Identifiers in the order the answer names them; never 0; a key named twice is held twice.
using KeyIdList = std::vector<std::uint32_t>;

// Appends the identifiers that one answer text names. Returns the number of key pieces: the
// pieces cut off in front of each key separator, one per key element; the text behind the last
// separator is not one. 0 when the answer holds no opening marker, since it is not cut then.
std::size_t AppendKeyIdsOfAnswer(std::string_view answer, KeyIdList& keyIds);

// What one query through the runtime's entry points did.
struct KeyQueryOutcome {
    bool asked = false;           // false without a runtime, or without its query or release entry
    HaspStatus status = 0;        // what hasp_get_info returned; 0 when not asked
    bool answered = false;        // the answer pointer was not null afterwards
    std::size_t answerLength = 0; // bytes of the answer up to its first NUL
    std::size_t keyPieces = 0;    // as AppendKeyIdsOfAnswer counts them
    KeyIdList keyIds;             // what the answer names, in order
};

// One query through the given entry points: asks, reads what the answer names and releases the
// answer once. Without a runtime, or without its query or release entry, nothing is asked.
KeyQueryOutcome QueryKeyIds(const KeyRuntimeApi* runtime);

// One query through g_pKeyRuntime, the table that LoadKeyRuntime bound; appends what the answer
// names to the list, which the caller hands in empty.
void EnumerateKeyIds(KeyIdList& keyIds);
