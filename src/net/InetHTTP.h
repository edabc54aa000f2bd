// HTTP transfers over WinINet (bound at run time) and the process-wide abort flag.
#pragma once

extern volatile bool TransferAbort;  // set by a close request; a running download stops after its chunk
void ReleaseWinINet();
