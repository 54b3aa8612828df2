// Making the program's own folder the current directory, so that "sounds/" and the
// ranking file are found beside the program wherever it was started from.
#pragma once

#include "kit/kit.h"

// Cuts a zero-terminated module path in `path` (a buffer of `size` units) to its folder:
// a zero replaces the last `separator`; a path without one is left whole. A separator
// at index 0 (a program in the root folder) is kept, so the root stays reachable.
// Never reads past `size` units.
void cutToFolderWide(WCHAR* path, int size, WCHAR separator);

// The same over a code-page-932 byte string: a byte from 0x80 up is taken as the first
// of a two-byte character and the byte after it is not examined, so a second byte equal
// to the separator never cuts the path.
void cutToFolderAnsi(char* path, int size, char separator);
