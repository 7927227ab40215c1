#pragma once
// What the identifier field and the information message show after one identification.
#include <string>

#include "keyid/KeyEnumeration.h"

// The two things an identification needs of the dialog.
class KeyIdView {
public:
    virtual void SetKeyIdText(const std::wstring& text) = 0;
    // A narrow-text message box owned by the view's window.
    virtual void ShowOwnedMessage(const char* text, const char* caption, unsigned type) = 0;

protected:
    ~KeyIdView() = default;
};

// "请插入（仅插入一只）岚拓加密锁\n\n注意：此工具不适用于加密狗壳上已经有编号的狗" in GBK (76 bytes).
extern const char kInsertOneKeyMessage[77];
inline constexpr unsigned kInsertOneKeyMessageSize = 76;
inline constexpr char kInsertOneKeyCaption[] = "";
inline constexpr unsigned kMessageIconInformation = 0x40; // MB_ICONINFORMATION

// ASCII digits to UTF-16 byte by byte: what any code page's conversion gives for digits.
std::wstring WidenDigits(const std::string& digits);

// What an identification shows for the identifiers of one query: the number only when the
// answer named exactly one key; the information message for none and for several, also when
// they are the same key named twice.
enum class KeyIdVerdict {
    OneKey,
    NoKey,
    SeveralKeys,
};
KeyIdVerdict DecideWhatToShow(const KeyIdList& keyIds);

using KeyIdEnumerator = void (*)(KeyIdList& keyIds);
using DigitsWidener = std::wstring (*)(const std::string& digits);

// Empties the field, has the attached keys enumerated into a new list, and shows the single
// key's identifier, widened by widen, or the information message.
void RefreshKeyInfoOn(KeyIdView& view, KeyIdEnumerator enumerateKeyIds, DigitsWidener widen = &WidenDigits);
