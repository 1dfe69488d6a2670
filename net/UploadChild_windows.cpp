// SPDX-License-Identifier: GPL-3.0-or-later
#include "UploadChild.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

void UseBinaryStandardStreams()
{
    // The frames are binary: no CR/LF translation, no end of file at ^Z.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}
