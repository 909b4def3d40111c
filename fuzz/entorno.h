#pragma once
// What every fuzz target sets up once for the process: a silent log, the game's package,
// and a writable folder of its own in the temporary folder, removed with everything in it
// when the process ends, so that a run leaves nothing behind. Answers true on the first
// call only, for a target's own once-only set-up.
#include <string>

#include "eng/file_utils.h"
#include "eng/log.h"
#include "eng/settings_store.h"
#include "support/scratch_dir.h"

inline bool prepararEntornoDeFuzz() {
    // Made before the engine's singletons are first touched below, so it goes after them.
    static ScratchDir carpeta;
    static bool hecho = false;
    if (hecho) return false;
    hecho = true;
    eng::Log::setSink([](const std::string&) {});
    eng::FileUtils::instance().setResourceRoot(VORLINDO_PACKAGE_DIR);
    eng::FileUtils::instance().setWritablePath(carpeta.path().empty() ? "/tmp/" : carpeta.path());
    eng::SettingsStore::instance().reload();
    return true;
}
