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

// Connections. Each has this many seconds, from its opening or its last answer, to
// deliver a whole request (headers and body): a slow or silent client is closed then,
// and a kept-alive one that stays idle as long. Past the soft limit the oldest ones not
// being answered are closed to make room for new ones; the library refuses any past the
// hard one. Each holds at most its header buffer and one body.
constexpr int REQUEST_SECONDS = 10;
constexpr std::size_t SOFT_CONNECTIONS = 900;
constexpr std::size_t MAX_CONNECTIONS = 1000;
constexpr std::size_t CONNECTION_MEMORY = 16 * 1024;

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
// One statistics upload carries the counters gathered since the game's previous upload,
// which it sends after every life lost and at the end of each duel or solo run: at most
// one duel decided (won, lost, a ladder of ten completed), the prize of that one duel
// (the biggest of the ladder's prizes), and the questions of one stretch of play. A
// question takes at least the board's 3.1 s pause, so the bound on questions is about an
// hour without a life lost; a solo run of three lives reports the sum of its stretches.
// No total grows past what the game reads as an int.
constexpr std::int64_t MAX_UPLOAD_DUELS = 1;
constexpr std::int64_t MAX_UPLOAD_POINTS = 5000;
constexpr std::int64_t MAX_UPLOAD_QUESTIONS = 1000;
constexpr std::int64_t MAX_SOLO_HITS = MAX_LIVES * MAX_UPLOAD_QUESTIONS;
constexpr std::int64_t MAX_TOTAL = 2147483647;

// What a client may start without a session (or that makes rows of its own), counted
// per address and per account over a window of time; past it the request is refused
// with "demasiadas_peticiones" until the window ends. The server serves loopback only,
// so an address is, in practice, every game of this machine: the bounds leave room for
// many players and tests at once and still stop a flood.
struct Bound {
    int count;             // requests in one window
    std::int64_t seconds;  // the window
};
constexpr Bound GUESTS_PER_ADDRESS = {100, 3600};
constexpr Bound MAILS_PER_ACCOUNT = {5, 24 * 3600};
constexpr Bound MAILS_PER_ADDRESS = {20, 3600};
// New matches: a duel's or solo run's first batch of questions. A duel takes minutes.
constexpr Bound MATCHES_PER_ACCOUNT = {60, 3600};
constexpr Bound MATCHES_PER_ADDRESS = {600, 3600};
// Keys (addresses, accounts) each table of counts keeps at most; the oldest go first.
constexpr std::size_t MAX_COUNTED_KEYS = 10000;

// Failed log-ins, per account name and per address. The first failures are free (the
// game sends a refused log-in again 20 times on its own: one wrong password typed is 21
// failures); each one after them closes the door for a delay that doubles from the
// first one up to the longest, refused with "demasiados_intentos" without checking the
// password. Failures are forgotten after a quiet time; a log-in that succeeds forgets
// its account's. An address's failures are those of every player of this machine, so
// it has many more free ones.
struct Backoff {
    int freeFailures;
    std::int64_t firstDelaySeconds;
    std::int64_t maxDelaySeconds;
    std::int64_t forgetSeconds;
};
constexpr Backoff LOGIN_PER_ACCOUNT = {25, 2, 15 * 60, 3600};
constexpr Backoff LOGIN_PER_ADDRESS = {200, 2, 15 * 60, 3600};

// Password hashes that run at the same time (each takes 64 MiB at the interactive cost);
// the others wait their turn.
constexpr int MAX_PARALLEL_HASHES = 2;

}  // namespace gameserver::limits
