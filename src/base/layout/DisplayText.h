#pragma once

// The display texts moved to base/text; this name is kept while other branches still include it.
#include "base/text/DisplayText.h"
