// A build without libpq: the PostgreSQL store says how to get it.
#include "hall/Store.h"

namespace zendrak::hall {

std::unique_ptr<Store> openPostgresStore(const std::string&) {
    throw StoreError("this zendrak-hall was built without PostgreSQL (apt-get install libpq-dev)");
}

} // namespace zendrak::hall
