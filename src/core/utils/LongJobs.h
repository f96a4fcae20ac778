#pragma once

class QThreadPool;

// The threads long jobs run on: a document drawn or copied, a sync, a backup,
// a media repair. Not Qt's shared pool: the window's painting hands its large
// fills to that pool and waits for them, so a long job holding its last
// thread (the only one on a one-core machine, or two beside each other)
// would freeze the window until it ends. Any thread.
QThreadPool *longJobThreads();
