// An observer that writes down what the engine tells it, and can request a
// stop at a chosen yield.
#pragma once

#include "engine/SearchObserver.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace quorvel::test {

// Counts yields and keeps the latest value the engine reported through each setter. The ordered
// log in events holds only the lifecycle, timer, status, results, refusal and outcome calls, so
// tests can check their order.
class RecordingObserver : public SearchObserver {
  public:
    std::vector<std::string> events;
    std::string total, duplicates, diskUsing, status, refusal, outcome;
    int progress = -1;
    int yields = 0;
    // Takes effect only when stopped points at a flag, and yields start at 1, so the default -1
    // never matches.
    int stopAtYield = -1; // request a stop at this yield (1-based)
    std::atomic<bool>* stopped = nullptr;
    std::function<void(int)> onYield;

    // The count goes up before the hook runs, so the hook sees 1 on the first yield, and the
    // planned stop is set after it.
    void Yield() override {
        ++yields;
        if (onYield) onYield(yields);
        if (stopped && yields == stopAtYield) *stopped = true;
    }
    void PrepareToStart() override { events.push_back("PrepareToStart"); }
    void PrepareToStop() override { events.push_back("PrepareToStop"); }
    void SetTimerEnabled(bool enabled) override { events.push_back(enabled ? "TimerOn" : "TimerOff"); }
    // Overwritten on each call and never logged, so only the last statistics remain.
    void SetStatistics(const std::string& t, const std::string& d, const std::string& u) override {
        total = t;
        duplicates = d;
        diskUsing = u;
    }
    // Holds only the last percent; -1 means no progress was ever reported.
    void SetProgress(int percent) override { progress = percent; }
    // Kept as the latest text and also logged, so its order among the other events can be checked.
    void SetStatus(const std::string& text) override {
        status = text;
        events.push_back("Status:" + text);
    }
    void ClearResults() override { events.push_back("ClearResults"); }
    void ShowResults(int rows) override { events.push_back("ShowResults:" + std::to_string(rows)); }
    void ShowRefusal(const std::string& message) override {
        refusal = message;
        events.push_back("Refusal");
    }
    void ShowOutcome(const std::string& message) override {
        outcome = message;
        events.push_back("Outcome");
    }
};

} // namespace quorvel::test
