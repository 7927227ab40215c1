#include "keyid/KeyIdRefresh.h"

#include "keyid/KeyIdConversion.h"
#include "keyid/KeyIdVerdict.h"

void RefreshKeyInfoOn(KeyIdView& view, DigitsWidener widen)
{
    view.SetKeyIdText(std::wstring());
    KeyIdList keyIds;
    EnumerateKeyIds(keyIds);
    if (DecideWhatToShow(keyIds) == KeyIdVerdict::OneKey) {
        view.SetKeyIdText(widen(UIntToText(keyIds.front())));
        return;
    }
    view.ShowOwnedMessage(kInsertOneKeyMessage, kInsertOneKeyCaption, kMessageIconInformation);
}
