#pragma once
// A folder of files built once and shared by every test process of a run (each Google Test case
// runs in its own process under CTest, so a per-process template would be rebuilt hundreds of times).
#include <QString>
#include <functional>

namespace qvtest {

// Returns a folder named after `key` under the run's cache ($QV_TEST_CACHE, else test-cache in the build
// folder). The first caller builds it with `build(folder)` while holding a lock; the others wait and
// reuse it. Put a hash of the inputs in `key` so a change of inputs builds a new folder.
// A build that throws leaves no folder behind and rethrows.
QString cachedFolder(const QString &key, const std::function<void(const QString &folder)> &build);

// Hex SHA-1 of the contents of every file under `dir` (recursive, in name order); for cache keys.
QString hashOfTree(const QString &dir);

} // namespace qvtest
