// How a search running inside the Start button's handler reaches the main
// window: yields, the searching state of the controls, the status timer, the
// statistics, the status bar, the results rows and the message boxes.
#pragma once

#include "engine/SearchObserver.h"

#include <QElapsedTimer>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QWidget;

namespace quorvel {

class ResultsList;

// What a search asks of the window beyond its widgets.
class SearchWindow {
  public:
    virtual void PrepareToStart() = 0;
    virtual void PrepareToStop() = 0;
    virtual void SetStatusTimerEnabled(bool enabled) = 0;
    // The user asked to close while the search ran.
    virtual bool ClosePending() const = 0;

  protected:
    ~SearchWindow() = default;
};

// The widgets a search writes its figures into, and the parent of its boxes.
struct SearchDisplays {
    QWidget* Window = nullptr;
    QLineEdit* TotalFiles = nullptr;
    QLineEdit* Duplicates = nullptr;
    QLineEdit* DiskUsing = nullptr;
    QProgressBar* Progress = nullptr;
    QLabel* Status = nullptr;
};

class WindowSearchObserver final : public SearchObserver {
  public:
    // Events are processed at most this often; the engine yields after every
    // block it reads, far more often than a person can notice.
    static constexpr int DefaultYieldIntervalMs = 20;

    WindowSearchObserver(SearchWindow& window, const SearchDisplays& displays, ResultsList& list)
        : window_(window), displays_(displays), list_(list) {}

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

    SearchWindow& window_;
    const SearchDisplays displays_;
    ResultsList& list_;
    QElapsedTimer sinceYield_;
    int yieldIntervalMs_ = DefaultYieldIntervalMs;
    bool statisticsPending_ = false;
    std::string totalFiles_, duplicates_, diskUsing_;
    int progress_ = -1;
};

} // namespace quorvel
