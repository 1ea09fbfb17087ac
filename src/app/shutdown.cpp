/*
 * Runs the shutdown sequence once. It asks each started worker thread to stop, then waits for the
 * GPS thread and then the network thread against one shared round budget, handling pending
 * messages between rounds. The time that remains goes to the gateway workers. Ports and the raw
 * log are closed last, after answered threads are joined and silent ones abandoned.
 */
#include "app/shutdown.h"

#include <algorithm>
#include <thread>

#include "config/app_state.h"
#include "app/worker_threads.h"

namespace veltrin {

namespace {

void run(const std::function<void()>& step)
{
    if (step)
        step();
}

// Waits until the thread answers, counting rounds against the shared total.
bool waitForAnswer(const WorkerThread& thread, const ShutdownSteps& steps, const WaitBudget& budget, int& spent)
{
    // The GPS wait spends rounds first and the network wait gets only what remains: 100 rounds on
    // GPS leave at most 250 of 350.
    while (!thread.answered() && spent < budget.iterations) {
        run(steps.processPendingMessages);
        std::this_thread::sleep_for(budget.step);
        ++spent;
    }
    return thread.answered();
}

void collect(WorkerThread& thread, bool answered)
{
    if (answered)
        thread.join();
    else
        thread.abandon();
}

}  // namespace

ShutdownOutcome shutDown(AppState& state, const ShutdownThreads& threads, const ShutdownSteps& steps,
                         const WaitBudget& budget)
{
    ShutdownOutcome outcome;
    if (state.shuttingDown)
        return outcome;
    state.shuttingDown = true;
    outcome.ran = true;

    // A thread that was never started has nothing to answer.
    if (threads.gps.started())
        threads.gps.requestStop();
    if (threads.network.started())
        threads.network.requestStop();
    run(steps.disableTimer);
    run(steps.closeCapture);
    std::this_thread::sleep_for(budget.step);

    int spent = 0;
    outcome.gpsAnswered = !threads.gps.started() || waitForAnswer(threads.gps, steps, budget, spent);
    outcome.networkAnswered = !threads.network.started() || waitForAnswer(threads.network, steps, budget, spent);
    outcome.iterationsSpent = spent;

    if (steps.stopGateways) {
        // With 350 rounds of 30 ms and 100 spent, the gateways get 250 x 30 ms = 7.5 s; std::max
        // keeps an overspent budget at zero, not negative.
        const auto left = budget.step * std::max(budget.iterations - spent, 0);
        outcome.gatewaysAnswered =
            steps.stopGateways(std::chrono::steady_clock::now() + left, outcome.networkAnswered);
        // Their last lines (what was left unsent) reach the receive window.
        run(steps.processPendingMessages);
    }
    run(steps.closeOutlets);

    run(steps.closeKeyingPort);
    run(steps.closeGpsPort);
    // An unanswered thread is abandoned, not joined, so this call never blocks on it.
    collect(threads.gps, outcome.gpsAnswered);
    collect(threads.network, outcome.networkAnswered);
    run(steps.closeRawLog);
    return outcome;
}

}  // namespace veltrin
