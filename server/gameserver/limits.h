#pragma once
// What a client may send, in one place: every request passes these bounds before any
// handler sees it, and every text or number a handler stores stays inside them.
#include <cstddef>
#include <cstdint>

namespace gameserver::limits {

// The whole request body. A real request is a few hundred bytes.
constexpr std::size_t MAX_BODY = 64 * 1024;
// Requests are flat objects; anything nested this deep is refused outright.
constexpr int MAX_DEPTH = 4;
// Members of the top-level object.
constexpr std::size_t MAX_MEMBERS = 64;

// Bytes of any text value unless its key says less.
constexpr std::size_t MAX_TEXT = 256;
constexpr std::size_t MAX_TOKEN = 128;
// The game's password box holds 50 characters, of up to 4 bytes each.
constexpr std::size_t MAX_PASSWORD = 256;
constexpr std::size_t MAX_MAIL = 254;
constexpr std::size_t MAX_ID_FB = 64;  // a Facebook or player-network id
constexpr std::size_t MAX_LANGUAGE = 8;

// A user name: at least 3 bytes, as the game counts before it sends one (so "ña" will
// do), at most 13 characters (the game's name box holds 13), no control characters and
// no comma (the ladder keeps names in comma-separated lists).
constexpr std::size_t NAME_MIN_BYTES = 3;
constexpr std::size_t NAME_MAX_CHARS = 13;
constexpr std::size_t NAME_MAX_BYTES = NAME_MAX_CHARS * 4;

// A user search needs this many bytes of text.
constexpr std::size_t SEARCH_MIN_BYTES = 3;
// Rows of one search answer, of one friends list, of one ranking.
constexpr int SEARCH_ROWS = 20;
constexpr int FRIEND_ROWS = 200;
constexpr int RANKING_ROWS = 10;

// User and match ids the server ever hands out fit a JSON integer the game reads as int.
constexpr std::int64_t MAX_ID = 2147483647;
// Question batches of one match ("peticion"), and lives of a new duel or solo run.
constexpr std::int64_t MAX_BATCH = 10000;
constexpr std::int64_t MAX_LIVES = 3;
// One statistics upload carries the counters of one duel or one solo run; this bounds
// each counter of one upload, and no total grows past what the game reads as an int.
constexpr std::int64_t MAX_COUNTER = 100000;
constexpr std::int64_t MAX_TOTAL = 2147483647;

}  // namespace gameserver::limits
