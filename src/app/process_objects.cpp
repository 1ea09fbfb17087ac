/*
 * Builds the process-wide objects and, when a worker thread was abandoned, ends the process with
 * the wave files closed but no object destroyed.
 */
#include "app/process_objects.h"

#include <cstdio>
#include <cstdlib>

namespace veltrin {

ProcessObjects::ProcessObjects(ReceiveChainOptions& options, AppState& state)
    : waveRead(std::make_unique<TWaveRead>()),
      waveWrite(std::make_unique<TWaveWrite>()),
      receive(options, state)
{
}

ProcessObjects::~ProcessObjects() = default;

void ProcessObjects::endProcessKeeping(std::unique_ptr<ProcessObjects> objects, int exitCode)
{
    if (objects) {
        objects->waveWrite->Close();
        objects->waveRead->Close();
        objects.release();  // deliberately kept alive for the abandoned thread
    }
    // _Exit runs no destructors or exit handlers, so all output streams are flushed first.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

}  // namespace veltrin
