#pragma once

// The one place that includes the Firebird client's header; it raises
// warnings of its own that are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#pragma GCC diagnostic ignored "-Wextra"
#include <firebird/Interface.h>
#include <iberror.h>
#include <ibase.h>
#pragma GCC diagnostic pop
