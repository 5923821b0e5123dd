-- The proofs of commits are kept under a key the workstations can no longer
-- write nor reuse (Xt_CommitProof). The old table's rows proved commits of
-- sessions keyed by process alone, which a later session of the same
-- process overwrote; they are a day's at most and needed only seconds
-- after a commit.
DROP TABLE IF EXISTS Xt_CommitMark;
