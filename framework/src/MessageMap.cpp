#include "afxwin.h"

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id)
{
    for (; map != nullptr; map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->nSig != AfxSig_end; ++entry) {
            if (entry->nMessage == message && entry->nCode == code && id >= entry->nID && id <= entry->nLastID) {
                return entry;
            }
        }
    }
    return nullptr;
}

// The root of every chain: no entries, no base.
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY noEntries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP messageMap = {nullptr, &noEntries[0]};
    return &messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

BOOL CCmdTarget::DispatchEntry(const AFX_MSGMAP_ENTRY* entry)
{
    if (entry == nullptr) {
        return FALSE;
    }
    (this->*entry->pfn)();
    return TRUE;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode)
{
    return DispatchEntry(AfxFindMessageEntry(GetMessageMap(), WM_COMMAND, static_cast<WORD>(nCode), nID));
}
