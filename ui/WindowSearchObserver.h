// How a search running inside the Start button's handler reaches the main
// window: yields, the searching state of the controls, the status timer, the
// statistics, the status bar, the results rows and the message boxes.
#pragma once

#include "engine/SearchObserver.h"

#include <QElapsedTimer>
#include <string>

namespace quorvel {

class TMainForm;

class WindowSearchObserver final : public SearchObserver {
  public:
    // Events are processed at most this often; the engine yields after every
    // block it reads, far more often than a person can notice.
    static constexpr int DefaultYieldIntervalMs = 20;

    explicit WindowSearchObserver(TMainForm& form) : form_(form) {}

    // 0 processes events at every yield (tests that must act at a given point).
    void SetYieldInterval(int milliseconds) { yieldIntervalMs_ = milliseconds; }

    void Yield() override;
    void PrepareToStart() override;
    void PrepareToStop() override;
    void SetTimerEnabled(bool enabled) override;
    void SetStatistics(const std::string& totalFiles, const std::string& duplicates,
                       const std::string& diskUsing) override;
    void SetProgress(int percent) override;
    void SetStatus(const std::string& text) override;
    void ClearResults() override;
    void ShowResults(int rowCount) override;
    void ShowRefusal(const std::string& message) override;
    void ShowOutcome(const std::string& message) override;

  private:
    // The labels are painted only when events are processed, so the engine's
    // many updates are kept here and written once per yield (and at the end).
    void Flush();

    TMainForm& form_;
    QElapsedTimer sinceYield_;
    int yieldIntervalMs_ = DefaultYieldIntervalMs;
    bool statisticsPending_ = false;
    std::string totalFiles_, duplicates_, diskUsing_;
    int progress_ = -1;
};

} // namespace quorvel
