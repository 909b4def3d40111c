// The host's --store option: the game runs as that store's build, as a player sees it on
// the main screen. Only the amazon build has the solo mode, and its button leads to the
// solo entry screen.
#include <gtest/gtest.h>

#include <ostream>

#include "support/host_process.h"
#include "support/local_game_server.h"
#include "support/scratch_dir.h"

namespace {

struct StoreCase {
    const char* store;  // --store's value; nullptr: the option left out
    bool solo;          // the main screen has the solo button
};

void PrintTo(const StoreCase& c, std::ostream* os) { *os << (c.store ? c.store : "(no --store)"); }

class HostStoreBuild : public ::testing::TestWithParam<StoreCase> {};

TEST_P(HostStoreBuild, TheSoloModeIsOnTheMainScreenOfTheAmazonBuildOnly) {
    const StoreCase& c = GetParam();
    ScratchDir scratch;
    LocalGameServer server;
    ASSERT_TRUE(server.ready()) << server.log();
    HostProcess::Options o;
    o.dataDir = scratch.file("game");
    o.server = server.url("");
    o.language = "en";
    if (c.store) o.args = {"--store", c.store};
    HostProcess host(o);

    ASSERT_TRUE(host.waitForScreen("PantallaEntrada"));
    ASSERT_TRUE(host.tapImage("ico_guest.png"));
    // The main screen once its menu row shows: everything of its layout is on by then.
    auto main = host.waitFor("the main screen", [](const HostScreen& s) {
        return s.name == "PantallaPrincipal" && s.image("ico_ajustes_portada.png");
    });
    ASSERT_TRUE(main);
    ASSERT_EQ(main->image("bt_solo.png") != nullptr, c.solo) << main->describe();
    if (!c.solo) return;

    ASSERT_TRUE(host.tapImage("bt_solo.png"));
    EXPECT_TRUE(host.waitForScreen("PantallaJugarSolo"));
}

INSTANTIATE_TEST_SUITE_P(Stores, HostStoreBuild,
                         ::testing::Values(StoreCase{nullptr, false}, StoreCase{"android", false},
                                           StoreCase{"amazon", true}),
                         [](const ::testing::TestParamInfo<StoreCase>& c) { return std::string(c.param.store ? c.param.store : "none"); });

}  // namespace
