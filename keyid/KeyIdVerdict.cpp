#include "keyid/KeyIdVerdict.h"

KeyIdVerdict DecideWhatToShow(const KeyIdList& keyIds)
{
    if (keyIds.empty()) {
        return KeyIdVerdict::NoKey;
    }
    return keyIds.size() == 1 ? KeyIdVerdict::OneKey : KeyIdVerdict::SeveralKeys;
}
