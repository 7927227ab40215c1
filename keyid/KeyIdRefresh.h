#pragma once
// What the identifier field and the information message show after one identification.
#include <string>

#include "keyid/InsertOneKeyMessage.h"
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

// The decimal digits of an identifier as the view's window texts hold them.
using DigitsWidener = std::wstring (*)(const std::string& digits);

// Empties the field, enumerates the attached keys into a new list (EnumerateKeyIds), and shows
// the single key's identifier, widened by widen, or the information message.
void RefreshKeyInfoOn(KeyIdView& view, DigitsWidener widen);
