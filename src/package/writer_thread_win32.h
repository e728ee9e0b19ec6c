// The writer of extraction on Windows: a thread that carries out the write
// queue's steps and owns nothing but the files they open, so that the files
// are written while the GUI thread inflates the next ones and keeps the
// window's messages running.
#pragma once

#include <memory>

#include "package/step_player.h"
#include "package/write_queue.h"

// Starts the thread; nullptr when the system gives none (the caller then
// writes on its own thread).
std::unique_ptr<package::WriteRunner> StartWriterThread(package::WriteQueue& queue,
                                                        package::StepPlayer& player);
