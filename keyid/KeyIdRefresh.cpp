#include "keyid/KeyIdRefresh.h"

#include "keyid/KeyIdConversion.h"
#include "keyid/KeyIdVerdict.h"

std::wstring WidenDigits(const std::string& digits)
{
    return std::wstring(digits.begin(), digits.end());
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
