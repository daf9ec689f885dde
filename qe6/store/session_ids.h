// The session ids of the statistics files: a saved game takes the id after
// the newest of them. The sessions file is read whole once, then only what
// was appended since (kept in the state, and in the fold's cache between
// runs); the other files only at their last rows, where ids only grow.

#ifndef QE6_STORE_SESSION_IDS_H_
#define QE6_STORE_SESSION_IDS_H_

#include <cstdint>
#include <string>

#include "qe6/store/qe6types.h"
#include "qe6/text/result.h"

namespace qe6 {

// The largest session id in the last rows of the statistics file `path`
// (the second field of every one; rows whose id cannot be read are passed
// over), or -1.
int64_t StatisticsNewestSessionId(const std::string& path);

// The newest session id of the statistics files: every id of the sessions
// file (read on from where the state last read it; with `recall`, a state
// that has read nothing yet starts where the fold's cache says an earlier
// run left off), and those of the last rows of the others. An error, naming
// the file, when it is the last id there is.
Result<int64_t> StatisticsNewestId(ApplicationStateT& state, bool recall);

}  // namespace qe6

#endif  // QE6_STORE_SESSION_IDS_H_
