// The system's ANSI code page for the text files that are written in it.
#pragma once

#include "output/save_files.h"

namespace output::win {

AnsiCodePage SystemAnsiCodePage();

}  // namespace output::win
