#pragma once

class QThreadPool;

// The threads long jobs run on: a document drawn or copied, a sync, a backup,
// a media repair. Not Qt's shared pool: the window's painting hands its large
// fills to that pool and waits for them, so a long job holding its last
// thread (the only one on a one-core machine, or two beside each other)
// would freeze the window until it ends. Any thread.
QThreadPool *longJobThreads();

// Tells the long jobs that the program is ending, so each stops at its next
// step, and waits until every one has ended, those started meanwhile
// included. The UI thread's events keep running meanwhile: a job may be
// waiting on them (a sync's cloud calls are answered there). The program calls it once the window is gone and before
// anything a job uses goes (the database worker, the cloud client, Qt's own
// objects). UI thread.
void endLongJobs();

// Whether the program is ending: a long job stops at its next step. Any thread.
bool longJobsEnding();

// A long job's step (a document's row or page, a list's slice): throws
// AppError ("The program is closing.") once the program is ending, so the
// end waits for one step, not the whole job. Any thread.
void stopIfEnding();
