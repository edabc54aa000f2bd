// HTTP transfers over WinINet, bound at run time from the system folder:
// connection test, size query, download into a file or memory with progress,
// the process-wide abort flag and the error-page test.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "net/ZProgBar.h"

// Set by a close request on the main window and when it is torn down; cleared
// by a download's caller before it starts. A running download stops after its
// current chunk and reports "Download Aborted".
extern volatile bool TransferAbort;
void SetTransferAbort(bool on);
bool TransferAborted();

// Frees WinINet once the last call is done (program end); later calls bind it again.
void ReleaseWinINet();
// Whether WinINet could be bound from the system folder.
bool WinINetAvailable();

// The system's connection state; errorText gets the system message when false
// (also when WinINet or the function is missing).
bool IsInternetConnected(std::string& errorText);
bool IsInternetConnected();

// The size the server announces for url; -1 when no request could be made,
// the server answered with an error status or sent no length. When no request
// could be made, errorText (if given) gets the same text a download would.
int32_t HTTP_GetFileSize(const std::string& url, std::string* errorText = nullptr);

// The process-wide progress bar of the downloads: made on first need, never
// freed; its events go to the observer set here (the main window's progress
// display, set by the window's owner), dropped while none is set.
void SetDownloadProgressObserver(ProgressObserver observer);
TProgBar& DownloadProgressBar();

// Downloads url into targetFile (through targetFile + "." + number, renamed
// when the whole announced length arrived) or, with an empty targetFile, onto
// the end of data. window (> 10) is shown when the transfer starts; progressBar
// (may be null) gets a start and a step per chunk. Returns errorText.empty():
//   "Unable to initialize "WinINet.dll""          no internet handle
//   "Unable to open Internet Connection: " + url  no request
//   url + " --- Certificate refused: " + reason   a certificate error (never waived:
//                                                  wrong host name, untrusted authority...)
//   url + " --- No secure connection could be made"  the TLS handshake failed
//   url + " --- File Not Found !"                 length 0, or status 404/410
//   fileName + " --- Error downloading file"...   a read failed, an error status, or
//                                                  the file did not arrive whole
//   "Download Aborted"                            TransferAbort was set
bool HTTP_DownloadFile_Incremental(HWND window, const std::string& url, const std::string& targetFile,
                                   std::string& errorText, TProgBar* progressBar, std::string& data,
                                   const std::string& userName = std::string(),
                                   const std::string& password = std::string());

// The first 1,000 bytes of fileName (when given and present), else of content,
// tested as an HTML error page.
bool IsErrorPage(const std::string& fileName, const std::string& content);
// message = the error-page text when IsErrorPage holds, else fallbackMessage.
void ErrorPageMessage(const std::string& fileName, const std::string& content, const std::string& url,
                      std::string& message, bool iisHint, const char* fallbackMessage);
