#pragma once

// A text helper that reaches up into the rounds: what include_layers_upward expects the layer check to refuse.
#include "base/checking/MailChecker.h"
