#pragma once

// The file calls of copies live beside the store, which the setting file and
// the replacement of cd.mdb use too.
#include "data/diskio.h"
