/*
 * Builds the hall's HTML page and its stylesheet as strings, with no state and no access to the
 * store. The caller fills a TableView; tableHtml writes the head, a heading line, the table and
 * the navigation in that order, and calls row for each run. With a name set the view is one
 * player's best run and has no paging; without one it is a page of the whole table. Names go
 * through htmlEscape on their way into the page.
 */
#include "hall/TablePage.h"

#include <cstdio>
#include <ctime>

namespace zendrak::hall {

// Goes over the text once, so the & of an entity just written is not escaped again: "<b>" gives
// "&lt;b&gt;". The single quote is covered as well as the double one.
std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string queryEscape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Without the cast a byte from 0x80 up could be negative where char is signed, and %02X
        // would then print eight digits instead of two.
        const auto u = static_cast<unsigned char>(c);
        // Plain ASCII ranges, so the locale has no say. Bytes of a UTF-8 letter are escaped one by
        // one: C3 A9 becomes "%C3%A9", and a space becomes "%20".
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
            u == '-' || u == '.' || u == '_' || u == '~') {
            out += c;
        } else {
            // Exactly the percent sign, two digits and the closing null.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", u);
            out += hex;
        }
    }
    return out;
}

namespace {

// The date in UTC, so that it does not depend on the server's time zone: 86,400,000,000
// microseconds are 86,400 seconds, which gives 1970-01-02.
std::string day(std::int64_t us) {
    const auto seconds = static_cast<std::time_t>(us / 1'000'000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // Three ints of at most 11 characters, two dashes and the null make 36, so even odd values
    // fit.
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday);
    return text;
}

// 1204 as "1,204".
std::string grouped(std::int64_t n) {
    // The sign is kept apart from the digits, or it would count as one and -123 could come out as
    // "-,123".
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out = n < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits still to come are a multiple of three: 1234567 gets one
        // before index 1 (6 left) and index 4 (3 left). The test on i keeps 123 from starting with
        // a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

void row(std::string& out, const StoredRun& r, std::int64_t place) {
    // The id sits after the #, in the fragment, which a browser keeps to itself and does not send
    // with the request.
    const std::string watch = "/play/#run=" + r.id;
    out += "<tr><td class=\"place\">" + grouped(place) + "</td><td class=\"name\"><a href=\"" +
           watch + "\" title=\"Watch this run\">" + htmlEscape(r.run.name) +
           "</a></td><td class=\"score\">" + std::to_string(r.run.score) +
           "</td><td class=\"level\">" + std::to_string(r.run.level) + "</td><td class=\"speed\">" +
           std::string(1, r.run.speed) + "</td><td class=\"date\">" + day(r.receivedUs) +
           "</td><td class=\"marks\"><abbr class=\"verified\" title=\"verified: the hall played "
           "these keys to this score\">V</abbr>";
    // The V mark is on each row, while T depends on the stored flag.
    if (r.timed) {
        out += "<abbr class=\"timed\" title=\"timed: the game took at least as long as it "
               "claims\">T</abbr>";
    }
    out += "</td></tr>\n";
}

} // namespace

std::string tableHtml(const TableView& view) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Zendrak: the hall of fame</title>\n"
        "<link rel=\"icon\" href=\"/play/icon.svg\" type=\"image/svg+xml\">\n"
        "<link rel=\"stylesheet\" href=\"/hall.css\">\n</head>\n<body>\n"
        "<header><h1>ZENDRAK</h1><p class=\"sub\">The hall of fame</p></header>\n<main>\n";
    if (view.name) {
        out += "<p class=\"what\">The best run of <span class=\"who\">" + htmlEscape(*view.name) +
               "</span></p>\n";
    } else {
        out += "<p class=\"what\">" + grouped(view.total) + (view.total == 1 ? " run" : " runs") +
               "</p>\n";
    }
    if (view.runs.empty()) {
        out += view.name ? "<p class=\"none\">No run has that name.</p>\n"
                         : "<p class=\"none\">No run on this page.</p>\n";
    } else {
        out += "<table>\n<thead><tr><th class=\"place\">#</th><th class=\"name\">Name</th>"
               "<th class=\"score\">Score</th><th class=\"level\" title=\"level\">Lv</th>"
               "<th class=\"speed\" title=\"speed\">Sp</th><th class=\"date\">Date</th>"
               "<th class=\"marks\" title=\"V verified, T timed\">Mk</th></tr></thead>\n<tbody>\n";
        for (std::size_t i = 0; i < view.runs.size(); ++i) {
            // runs and places run in parallel: places must have an entry for each run, as no size
            // is checked here.
            row(out, view.runs[i], view.places[i]);
        }
        out += "</tbody>\n</table>\n";
    }
    out += "<nav>";
    if (!view.name) {
        // Pages count from 1: with 20 runs a page, offset 40 is page 3, so the links lead to pages
        // 2 and 4.
        const std::int64_t page = view.offset / kRunsAPage + 1;
        if (view.offset > 0) {
            out += "<a rel=\"prev\" href=\"/?page=" + std::to_string(page - 1) +
                   "\">&lt; Previous</a>";
        }
        // Strictly less, so a full last page gets no link: at offset 40 a total of 60 shows none,
        // a total of 61 does.
        if (view.offset + kRunsAPage < view.total) {
            out += "<a rel=\"next\" href=\"/?page=" + std::to_string(page + 1) + "\">Next &gt;</a>";
        }
    } else {
        out += "<a href=\"/\">The whole table</a>";
    }
    out += "</nav>\n<p class=\"legend\">V: verified, the hall played the run's keys itself. T: "
           "timed, the game took at least as long as it claims. A name plays its run.</p>\n"
           "<p class=\"legend\"><a href=\"/play/\">Play</a></p>\n</main>\n</body>\n</html>\n";
    return out;
}

// The view points into a literal, so it stays valid for the whole run of the program. The rules
// live in a file of their own because kPagePolicy allows styles from 'self' only, not inline ones.
// pre-wrap keeps the spaces in a name that HTML would otherwise fold, and break-all lets a long
// name wrap rather than widen the table.
std::string_view tableCss() {
    // The text mode's colours (console/Palette.h) on the page's own grounds.
    return R"(html, body { margin: 0; background: #000; color: #aaaaaa;
             font: 15px/1.5 ui-monospace, monospace; }
body { padding: 0 8px; box-sizing: border-box; max-width: 960px; margin: 0 auto; }
header h1 { margin: 8px 0 0; text-align: center; font-size: 20px; color: #ffff55;
            letter-spacing: .1em; }
header .sub { margin: 0 0 8px; text-align: center; color: #55ffff; }
a { color: #55ffff; }
.what { color: #ffffff; }
.who { color: #ffff55; white-space: pre-wrap; }
table { width: 100%; border-collapse: collapse; table-layout: auto; }
th { color: #ffff55; text-align: left; border-bottom: 1px solid #0000aa; font-weight: normal; }
th, td { padding: 2px 6px; }
tbody tr:nth-child(odd) { background: #00002a; }
.place, .score, .level { text-align: right; }
.name { white-space: pre-wrap; overflow-wrap: anywhere; word-break: break-all; }
.name a { color: #55ff55; }
.score { color: #ffffff; }
abbr { text-decoration: none; margin-right: 2px; }
.verified { color: #55ff55; }
.timed { color: #ff55ff; }
nav { display: flex; justify-content: space-between; gap: 8px; margin: 12px 0; }
nav a { padding: 8px 0; }
.legend { font-size: 13px; }
@media (max-width: 520px) {
  html, body { font-size: 12px; }
  body { padding: 0 2px; }
  th, td { padding: 2px 2px; }
}
)";
}

} // namespace zendrak::hall
