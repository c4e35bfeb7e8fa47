#pragma once

#include <string>

#include "hall/Store.h"

namespace zendrak::hall {

// Writes the whole table (the replays and their runs, not the secret nor the tokens used) as
// a new SQLite file at path, in place of what was there once it is whole. Throws StoreError.
void exportTable(Store& source, const std::string& path);

} // namespace zendrak::hall
