#include "Platform/BackgroundJobs.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace pole::platform {

namespace {

// Most jobs wait (for the network, a port, the disk or threads of their
// own) rather than compute.
constexpr int leastThreads = 4;

QThreadPool* madePool() {
    static QThreadPool pool;
    pool.setObjectName(QStringLiteral("background jobs"));
    pool.setMaxThreadCount(std::max(leastThreads, QThread::idealThreadCount()));
    return &pool;
}

}  // namespace

QThreadPool& backgroundJobs() {
    static QThreadPool* const pool = madePool();
    return *pool;
}

}  // namespace pole::platform
