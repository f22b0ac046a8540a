// The only road from the engine back to whoever runs it (the window, the CLI,
// a test). Every method has a do-nothing default so a test overrides only what
// it watches. All calls arrive on the thread that runs the search.
#pragma once

#include <string>

namespace quorvel {

class SearchObserver {
  public:
    virtual ~SearchObserver() = default;

    // Lets the caller process pending events (Stop button, status timer,
    // painting, a close request). May set Stopped; must not touch the lists.
    virtual void Yield() {}

    // The window disables / re-enables its inputs (captions, pauses included).
    virtual void PrepareToStart() {}
    virtual void PrepareToStop() {}

    // The status timer runs only while the search wants status texts written.
    virtual void SetTimerEnabled(bool /*enabled*/) {}

    // Statistics labels: files collected, "groups + copies", "originals + duplicates".
    virtual void SetStatistics(const std::string& /*totalFiles*/, const std::string& /*duplicates*/,
                               const std::string& /*diskUsing*/) {}
    virtual void SetProgress(int /*percent*/) {}

    // Status panel 2 (" Status: ...").
    virtual void SetStatus(const std::string& /*text*/) {}

    // The results list: emptied at the start of a search, given its rows at the end.
    virtual void ClearResults() {}
    virtual void ShowResults(int /*rowCount*/) {}

    // Modal boxes: an error box for a refused search, an information box for the outcome.
    virtual void ShowRefusal(const std::string& /*message*/) {}
    virtual void ShowOutcome(const std::string& /*message*/) {}
};

} // namespace quorvel
