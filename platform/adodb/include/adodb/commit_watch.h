#pragma once
// When a commit on the embedded engine gives the catalog's write lock back
// (benchmarks): the log on disk holds the commit and other sessions may write;
// the fold of the log into the catalog's file that may follow holds no lock.

namespace adodb {

using CommitWatch = void (*)();
// Called on the committing thread; null for none.
void SetCommitReleaseWatch(CommitWatch watch);

}  // namespace adodb
