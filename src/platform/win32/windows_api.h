#pragma once

// <windows.h> as this layer uses it: without the parts it does not need, and
// without the macros that would rename the file system's own CopyFile and
// DeleteFile (each Win32 function is called by its W name).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winternl.h>

#undef CopyFile
#undef DeleteFile
#undef MoveFile
#undef CreateDirectory
#undef GetUserName
#undef GetComputerName
