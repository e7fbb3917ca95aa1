#pragma once

class QThreadPool;

namespace pole::platform {

// The pool the programs' long jobs run on: exports, backups and restores,
// checks, network calls, port scans, image decoding. Qt hands parts of its
// own image scaling and conversions to its global pool and waits for them,
// on the UI thread while painting too; a job there that waits for other
// threads (which may in turn scale an image) or only runs long would hold
// the window, or never end when that pool has one thread. So jobs stay off
// Qt's global pool and come here. A job here never waits for another job
// queued here, so any size is safe; the default lets a slow network call or
// a scan leave room for the next job on a one-processor device. The Qt
// application waits for it as it ends.
QThreadPool& backgroundJobs();

}  // namespace pole::platform
