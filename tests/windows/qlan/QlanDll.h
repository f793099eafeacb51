// QLAN.dll as a Windows host loads it (QlanLibrary.h, whose Windows part
// QlanDll.cpp is), and what only a Windows host has: threads that own
// windows, the diagnostics windows the library shows, their texts.
#pragma once

#include "QlanLibrary.h"
#include "support/Helpers.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace qlantest {

// Runs `body` on a thread of its own. With a host window, the thread first
// makes a window of its own, as a program with a message loop has, and
// destroys it at the end; otherwise the thread owns no window at all.
void onThread(bool hostWindow, const std::function<void()> &body);
// The host window of the calling thread, made by onThread; null elsewhere.
HWND hostWindow();
// Messages the host window has handled, by message number.
int hostHandled(UINT message);

// The diagnostics windows a thread owns.
std::vector<HWND> monitorWindows(DWORD thread = GetCurrentThreadId());
// The text of a window or of the child control with this ID.
std::wstring text(HWND window);
std::wstring label(HWND monitor, int id);

using wintest::wide;

} // namespace qlantest
