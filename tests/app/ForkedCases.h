#pragma once
#include <QByteArray>

#include <functional>
#include <optional>
#include <string>

// Cases of one test, each in a process of its own, forked from the test's
// process once that holds what every case starts from (its account set,
// its windows registered, its session): a crash, a hang or a failed
// expectation is that case's failure, and nothing a case leaves in its
// process (windows, connections, the session, messages) reaches the next.
// What a case commits to the database stays: a case puts back what it
// changes, and its caller mends what a case that died could not.
//
// A case must leave the connections it inherits alone (their sessions are
// the parent's): it opens its own (see the fixture's freshStation()).
//
// The test's own process shows no window: a process that painted holds the
// threads of the painting's pool, which a forked process lacks (and would
// wait for). What a case needs to know of a window comes from another
// case's process (`produce`).
class ForkedCase {
public:
    // Runs `check` in a child process and waits for it to end, at most
    // `limitSeconds`; true when it ended of itself with nothing failed. The
    // child's failures are written to stderr under `name`.
    static bool run(const std::string &name, const std::function<void()> &check, int limitSeconds = 120);
    // The same for a child that hands back what `produce` gives; nothing
    // when it failed.
    static std::optional<QByteArray> produce(const std::string &name, const std::function<QByteArray()> &produce,
                                             int limitSeconds = 120);
};
