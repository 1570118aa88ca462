#pragma once

// The program's load, close and exit moved to base/program; this name is kept while other branches still include it.
#include "base/program/ProgramLifecycle.h"
