#pragma once
// What the dialog shows for the keys of one query: the verdict that KeyvaneDiag reports too.
#include "keyid/KeyEnumeration.h"

// What an identification shows for the identifiers of one query: the number only when the
// answer named exactly one key; the information message for none and for several, also when
// they are the same key named twice.
enum class KeyIdVerdict {
    OneKey,
    NoKey,
    SeveralKeys,
};
KeyIdVerdict DecideWhatToShow(const KeyIdList& keyIds);
