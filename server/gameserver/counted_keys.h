#pragma once
// Room for one more key in a table of counts that keeps at most limits::MAX_COUNTED_KEYS
// keys (the log-in throttle's, the quotas'): when a new key finds the table full, the
// entries that no longer count go, and when none did, the oldest one.
//
//   makeRoomFor(book, key, [&](const Entry& e) { return now - e.last >= forget; },
//               [](const Entry& e) { return e.last; });
//   Entry& e = book[key];
#include <algorithm>
#include <iterator>
#include <string>

#include "gameserver/limits.h"

namespace gameserver {

// `stale(entry)`: whether it counts no more; `since(entry)`: when it began, for its age.
template <class Book, class Stale, class Since>
void makeRoomFor(Book& book, const std::string& key, Stale stale, Since since) {
    if (book.size() < limits::MAX_COUNTED_KEYS || book.count(key)) return;
    for (auto it = book.begin(); it != book.end();) it = stale(it->second) ? book.erase(it) : std::next(it);
    if (book.size() < limits::MAX_COUNTED_KEYS) return;
    book.erase(std::min_element(book.begin(), book.end(),
                                [&](const auto& x, const auto& y) { return since(x.second) < since(y.second); }));
}

}  // namespace gameserver
