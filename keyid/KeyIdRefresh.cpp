#include "keyid/KeyIdRefresh.h"

#include "keyid/KeyIdConversion.h"

const char kInsertOneKeyMessage[77] =
    "\xC7\xEB\xB2\xE5\xC8\xEB\xA3\xA8\xBD\xF6\xB2\xE5\xC8\xEB\xD2\xBB\xD6\xBB\xA3\xA9\xE1\xB0\xCD\xD8\xBC\xD3\xC3\xDC\xCB\xF8"
    "\x0A\x0A"
    "\xD7\xA2\xD2\xE2\xA3\xBA\xB4\xCB\xB9\xA4\xBE\xDF\xB2\xBB\xCA\xCA\xD3\xC3\xD3\xDA\xBC\xD3\xC3\xDC\xB9\xB7\xBF\xC7"
    "\xC9\xCF\xD2\xD1\xBE\xAD\xD3\xD0\xB1\xE0\xBA\xC5\xB5\xC4\xB9\xB7";

std::wstring WidenDigits(const std::string& digits)
{
    return std::wstring(digits.begin(), digits.end());
}

KeyIdVerdict DecideWhatToShow(const KeyIdList& keyIds)
{
    if (keyIds.empty()) {
        return KeyIdVerdict::NoKey;
    }
    return keyIds.size() == 1 ? KeyIdVerdict::OneKey : KeyIdVerdict::SeveralKeys;
}

void RefreshKeyInfoOn(KeyIdView& view, KeyIdEnumerator enumerateKeyIds, DigitsWidener widen)
{
    view.SetKeyIdText(std::wstring());
    KeyIdList keyIds;
    enumerateKeyIds(keyIds);
    if (DecideWhatToShow(keyIds) == KeyIdVerdict::OneKey) {
        view.SetKeyIdText(widen(UIntToText(keyIds.front())));
        return;
    }
    view.ShowOwnedMessage(kInsertOneKeyMessage, kInsertOneKeyCaption, kMessageIconInformation);
}
