// A private Wine prefix for a test, in a scratch folder: made once (wineboot) with Wine's
// notes silenced and the Mono and Gecko installers skipped, so that no dialog can appear.
// The prefix's wineserver, and with it every Windows program still running in the prefix,
// is ended when the object goes.
#pragma once

#include "scratch_dir.h"

#include <map>
#include <string>

class WinePrefix {
public:
    // Runs "wineboot -i" on `display` (an X display for Wine's desktop), waiting up to
    // `seconds`; a boot that takes longer is ended and the prefix is not ok.
    explicit WinePrefix(const std::string& display, double seconds = 240.0);
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    bool ok() const { return ok_; }
    const std::string& path() const { return prefix_; }
    // WINEPREFIX, WINEDEBUG, WINEDLLOVERRIDES and WINEARCH for programs run in this prefix.
    std::map<std::string, std::string> environment() const;

private:
    ScratchDir dir_;
    std::string prefix_;
    bool ok_ = false;
    void killServer() const;
};
