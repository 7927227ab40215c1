#pragma once
// Key identification: the runtime's answer turned into what the dialog shows.
#include "keyid/InsertOneKeyMessage.h"
#include "keyid/KeyEnumeration.h"
#include "keyid/KeyIdConversion.h"
#include "keyid/KeyIdRefresh.h"
#include "keyid/KeyIdVerdict.h"
#include "keyid/KeyQuery.h"
#include "keyid/TextOps.h"
#include "keyid/VendorCode.h"
