// HTTP transfers over WinINet. Nothing binds WinINet yet, so releasing it has
// nothing to free.
#include "net/InetHTTP.h"

volatile bool TransferAbort = false;

void ReleaseWinINet() {}
