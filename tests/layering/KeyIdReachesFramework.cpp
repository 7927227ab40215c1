// Must not compile: keyid/ reaching the framework.
#include "keyid/KeyIdentification.h"
#include "afxwin.h"
