// Must not compile: the framework reaching the program's own dialog.
#include "afxwin.h"
#include "app/KeyvaneDlg.h"
