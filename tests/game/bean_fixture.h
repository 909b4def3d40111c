#pragma once
// A small fixture for the bean and request tests: a fresh writable folder and local
// settings, the package's deployment settings, a captured log, and an HTTP client that
// is shut down after each test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eng/file_utils.h"
#include "eng/http_client.h"
#include "eng/log.h"
#include "eng/main_queue.h"
#include "eng/settings_store.h"
#include "model/Constantes.h"
#include "services/BDLocal.h"
#include "services/Despliegue.h"
#include "support/scratch_dir.h"

class BeanTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::FileUtils::instance().setResourceRoot(VORLINDO_PACKAGE_DIR);
        eng::FileUtils::instance().setWritablePath(dir_.path());
        eng::SettingsStore::instance().reload();
        Despliegue::recargar();
        Constantes::reiniciar();
        eng::Log::setSink([this](const std::string& line) { log_.push_back(line); });
    }
    void TearDown() override {
        eng::HttpClient::destroyInstance();
        eng::MainQueue::clear();
        eng::Log::setSink(nullptr);
        eng::FileUtils::instance().setWritablePath(spare_.path());
        eng::SettingsStore::instance().reload();
        Despliegue::recargar();
    }

    bool logged(const std::string& text) const {
        for (const auto& l : log_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    const std::vector<std::string>& logLines() const { return log_; }
    void clearLog() { log_.clear(); }

    ScratchDir dir_;
    ScratchDir spare_;
    std::vector<std::string> log_;
};
