#pragma once
// The pool for the application's own background work (parsing, merging,
// writing, decoding). Qt's raster painter splits large fills over Qt's
// global pool and waits for them: work of ours there would hold a frame
// until it ends (on one core, for the whole of a long parse).

class QThreadPool;

QThreadPool *workers();
