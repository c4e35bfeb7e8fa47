#pragma once
// The table as a web page, at the hall's "/": a page of runs with links to the next and the
// previous, each run linked to the page that watches it. Every text from players is escaped.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hall/Store.h"

namespace zendrak::hall {

// The same policy as the web page's, and no framing.
inline constexpr const char* kPagePolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
    "img-src 'self'; connect-src 'self'; worker-src 'self'; manifest-src 'self'; "
    "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

inline constexpr int kRunsAPage = 20;

struct TableView {
    std::vector<StoredRun> runs;      // best first
    std::vector<std::int64_t> places; // each run's place in the whole table
    std::int64_t total = 0;           // the runs the view's filter keeps
    std::int64_t offset = 0;
    std::optional<std::string> name; // a player's best, by name
};

// Text for HTML, in an element or an attribute in double quotes.
std::string htmlEscape(std::string_view text);
// Text for a query string's value (RFC 3986 unreserved kept, the rest %XX).
std::string queryEscape(std::string_view text);
std::string tableHtml(const TableView& view);
// The stylesheet the table's page links to (/hall.css).
std::string_view tableCss();

} // namespace zendrak::hall
