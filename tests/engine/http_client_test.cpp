// The engine's HTTP client against the loopback scripted server: what goes out, what
// comes back, on which thread, for whom, and what a failure looks like.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "eng/http_client.h"
#include "eng/main_queue.h"
#include "support/http_settle.h"
#include "support/scripted_server.h"

namespace {

// One record per request, shared by the test and the response callback. The defaults matter: a
// callback that did not run leaves called at false, and that is how the tests prove an answer was
// dropped or is still waiting.
struct Seen {
    bool called = false;
    bool onMainThread = false;
    bool succeeded = false;
    long code = 0;
    std::string body;
    std::string error;
    std::string tag;
};

class HttpClientTest : public ::testing::Test {
protected:
    // The client goes first: turning the hold off while it lived could put its held answers into
    // the main queue. The queue is cleared because leftover callbacks may refer to locals of the
    // finished test body. Hold and time-out override are static, so they would otherwise leak into
    // the next test.
    void TearDown() override {
        eng::HttpClient::destroyInstance();
        eng::HttpClient::holdAnswers(false);
        eng::MainQueue::clear();
        eng::HttpClient::clearTimeoutOverride();
    }

    // Asks for the instance on each call instead of keeping a pointer, so a test that destroys the
    // client gets a new one from the next call.
    eng::HttpClient* client() { return eng::HttpClient::getInstance(); }

    // Sends a request whose answer lands in the returned record.
    std::shared_ptr<Seen> send(eng::HttpRequest::Type type, const std::string& url, const std::string& body = "",
                               const std::string& tag = "", const eng::Ref* owner = nullptr) {
        auto seen = std::make_shared<Seen>();
        // Taken on the test's thread, which also runs the main queue, so the callback can compare
        // it with the thread it runs on.
        auto mainThread = std::this_thread::get_id();
        auto* r = new eng::HttpRequest();
        r->setRequestType(type);
        r->setUrl(url);
        r->setRequestData(body);
        r->setTag(tag);
        // Without an owner the answer is delivered unconditionally; with one, only while that
        // owner is alive.
        if (owner) r->setOwner(owner);
        r->setResponseCallback([seen, mainThread](eng::HttpClient*, eng::HttpResponse* resp) {
            seen->called = true;
            seen->onMainThread = std::this_thread::get_id() == mainThread;
            seen->succeeded = resp->succeeded();
            seen->code = resp->responseCode();
            seen->body = resp->responseText();
            seen->error = resp->errorText();
            seen->tag = resp->request()->tag();
        });
        client()->send(r);
        // Gives up the test's own reference while the answer is still to come, so from send() on
        // the request lives by the client's reference.
        r->release();
        return seen;
    }
    std::shared_ptr<Seen> post(const std::string& url, const std::string& body, const std::string& tag = "") {
        return send(eng::HttpRequest::Type::POST, url, body, tag);
    }

    // Built anew with the fixture for each test, so scripts and counts start empty. It is
    // destroyed after TearDown, when the client is already gone.
    ScriptedServer server;
};

TEST_F(HttpClientTest, PostsTheRawBodyAndDeliversTheAnswerOnTheMainThreadInAFrame) {
    server.on("login", R"({"correcto":"true"})");
    // In a raw literal the backslashes are real bytes of the body. Together with the non-ASCII
    // letter they would show up any re-encoding or escaping on the way to the server.
    const std::string body = R"({"accion":"login","nombre":"Añil \"x\""})";
    auto seen = post(server.url(), body, "t1");

    // Waits for the network side only and does not run the main queue. The answer is therefore in,
    // yet its callback has not run and it still counts as pending.
    ASSERT_TRUE(client()->waitForIdle(10));
    EXPECT_FALSE(seen->called) << "answers wait for the next frame";
    EXPECT_EQ(client()->pending(), 1u);

    ASSERT_TRUE(settleHttp());
    ASSERT_TRUE(seen->called);
    EXPECT_TRUE(seen->onMainThread);
    EXPECT_TRUE(seen->succeeded);
    EXPECT_EQ(seen->code, 200);
    EXPECT_EQ(seen->body, R"({"correcto":"true"})");
    EXPECT_EQ(seen->tag, "t1");
    EXPECT_EQ(client()->pending(), 0u);

    ASSERT_EQ(server.bodies().size(), 1u);
    EXPECT_EQ(server.bodies()[0], body);
    EXPECT_EQ(server.received()[0].path, "/peticion.php");
}

TEST_F(HttpClientTest, GetBringsBinaryBytesIntactAndAnErrorStatusIsStillAnExchange) {
    // The length is given because the bytes contain zeros: built from the pointer alone, the
    // string would end at the first one, after 8 of the 16 bytes.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    server.serve("/fotos/1.png", png);
    server.serve("/fotos/gone.png", "<html>gone</html>", "text/html", 404);
    auto ok = send(eng::HttpRequest::Type::GET, server.url("/fotos/1.png"));
    auto gone = send(eng::HttpRequest::Type::GET, server.url("/fotos/gone.png"));
    ASSERT_TRUE(settleHttp());

    EXPECT_TRUE(ok->succeeded);
    EXPECT_EQ(ok->code, 200);
    EXPECT_EQ(ok->body, png);
    EXPECT_TRUE(gone->succeeded) << "the status code is for the caller to judge";
    EXPECT_EQ(gone->code, 404);
    EXPECT_EQ(gone->body, "<html>gone</html>");
}

TEST_F(HttpClientTest, EveryFailureIsOneAnswerThatSaysWhy) {
    struct Case {
        const char* name;
        std::string url;
        std::string accion;
        // Looked for as a substring, so the rest of the error's wording may differ.
        const char* errorHas;
    };
    ScriptedServer closed;
    // The address is read before refuse(), so the case has a well-formed URL whose port turns
    // connections away.
    const std::string closedUrl = closed.url();
    closed.refuse();
    server.silent("mudo");
    // Four places for four cases: they fail side by side, and the silent one does not hold up the
    // others.
    client()->setMaxParallel(4);
    // Connect time-out first, then read time-out: the silent server is given up after 0.3 s.
    eng::HttpClient::overrideTimeouts(2.0, 0.3);

    const std::vector<Case> cases = {
        {"refused port", closedUrl, "login", ""},
        {"silent server", server.url(), "mudo", "read time-out"},
        {"not http", "ftp://127.0.0.1/x", "login", ""},
        {"no address", "", "login", ""},
    };
    std::vector<std::shared_ptr<Seen>> seen;
    // The literals close around the name, so "login" becomes {"accion":"login"}. Records are
    // stored in case order, which lets the loop below pair them by index whatever order the
    // failures arrive in.
    for (const auto& c : cases) seen.push_back(post(c.url, R"({"accion":")" + c.accion + R"("})", c.name));
    ASSERT_TRUE(settleHttp());

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // A failure has to come through the callback like a success; without this check the
        // default record would pass some of the expectations below.
        ASSERT_TRUE(seen[i]->called);
        EXPECT_FALSE(seen[i]->succeeded);
        EXPECT_FALSE(seen[i]->error.empty());
        EXPECT_NE(seen[i]->error.find(cases[i].errorHas), std::string::npos) << seen[i]->error;
        EXPECT_TRUE(seen[i]->body.empty());
        EXPECT_EQ(seen[i]->tag, cases[i].name);
    }
}

TEST_F(HttpClientTest, ReadTimeOutCountsSilenceNotTheWholeExchange) {
    // Pieces every 0.15 s for about 0.9 s in all: longer than the 0.6 s read time-out,
    // but never silent for that long.
    ScriptedServer::Answer trickle;
    trickle.body = std::string(600, 'x');
    trickle.pieces = 6;
    trickle.pauseBetweenPieces = 0.15;
    server.on("lento", trickle);
    // The counterpart to the slow answer: it shows that the 0.6 s limit is in force, so the slow
    // one did not succeed merely for lack of a time-out.
    server.silent("mudo");
    eng::HttpClient::overrideTimeouts(2.0, 0.6);
    client()->setMaxParallel(2);

    auto slowButAlive = post(server.url(), R"({"accion":"lento"})");
    auto silentTooLong = post(server.url(), R"({"accion":"mudo"})");
    ASSERT_TRUE(settleHttp());

    EXPECT_TRUE(slowButAlive->succeeded) << slowButAlive->error;
    EXPECT_EQ(slowButAlive->body, std::string(600, 'x'));
    EXPECT_FALSE(silentTooLong->succeeded);
    EXPECT_NE(silentTooLong->error.find("read time-out"), std::string::npos) << silentTooLong->error;
}

TEST_F(HttpClientTest, AnAnswerTooLargeFails) {
    server.on("grande", std::string(4096, 'a'));
    // The answer of 4096 bytes is four times this limit. Unlike an error status, which is left to
    // the caller, too large a body turns the exchange into a failure.
    client()->setMaxResponseBytes(1024);
    auto seen = post(server.url(), R"({"accion":"grande"})");
    ASSERT_TRUE(settleHttp());
    EXPECT_FALSE(seen->succeeded);
    EXPECT_EQ(seen->error, "answer too large");
}

TEST_F(HttpClientTest, AnswersForAReleasedOwnerAreDroppedButTheRequestStillGoesOut) {
    server.on("mandar_estaditicas", R"({"correcto":"true"})");
    auto* owner = new eng::Ref();
    auto* keeper = new eng::Ref();
    auto forGone = send(eng::HttpRequest::Type::POST, server.url(), R"({"accion":"mandar_estaditicas"})", "", owner);
    auto forLive = send(eng::HttpRequest::Type::POST, server.url(), R"({"accion":"mandar_estaditicas"})", "", keeper);
    auto forNobody = post(server.url(), R"({"accion":"mandar_estaditicas"})");
    // Drops the only reference the test holds. The request must not keep its owner alive, or the
    // owner would survive this and its answer would be delivered.
    owner->release();  // the screen goes before the answer arrives

    ASSERT_TRUE(settleHttp());
    EXPECT_FALSE(forGone->called);
    EXPECT_TRUE(forLive->called);
    EXPECT_TRUE(forNobody->called);
    EXPECT_EQ(server.count("mandar_estaditicas"), 3u);
    // Three requests went out and two callbacks ran; the dropped answer must leave the pending
    // count as well.
    EXPECT_EQ(client()->pending(), 0u);
    // Released only after settling, so that the answer for keeper found its owner alive.
    keeper->release();
}

TEST_F(HttpClientTest, OneAfterAnotherTheAnswersComeInTheOrderSent) {
    // The first answer takes 0.2 s and the second is ready at once. Nothing here raises the
    // parallel limit, so the order holds only if the second request waits for the first to finish.
    server.slow("primero", 0.2, R"({"n":1})");
    server.on("segundo", R"({"n":2})");
    std::vector<std::string> order;
    for (const char* accion : {"primero", "segundo"}) {
        auto* r = new eng::HttpRequest();
        r->setRequestType(eng::HttpRequest::Type::POST);
        r->setUrl(server.url());
        r->setRequestData(std::string(R"({"accion":")") + accion + "\"}");
        r->setResponseCallback([&order, accion](eng::HttpClient*, eng::HttpResponse*) { order.push_back(accion); });
        client()->send(r);
        r->release();
    }
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(order, (std::vector<std::string>{"primero", "segundo"}));
}

TEST_F(HttpClientTest, AnImmediateRequestGoesAheadOfTheQueueAndPastTheLimit) {
    // One request held by the server fills the only place; one more waits behind it.
    server.silent("mudo");
    server.on("detras", "{}");
    server.serve("/fotos/1.png", "png");
    client()->setMaxParallel(1);
    auto held = post(server.url(), R"({"accion":"mudo"})");
    auto behind = post(server.url(), R"({"accion":"detras"})");

    std::vector<std::string> order;
    // Only the first path is served. The callbacks note the path without looking at the outcome,
    // so the second counts whatever answer it gets.
    for (const char* path : {"/fotos/1.png", "/fotos/2.png"}) {
        auto* r = new eng::HttpRequest();
        r->setUrl(server.url(path));
        r->setResponseCallback([&order, path](eng::HttpClient*, eng::HttpResponse*) { order.push_back(path); });
        client()->sendImmediate(r);
        r->release();
    }
    // Wait for the two pictures only: the held request never answers while the test runs.
    for (int i = 0; i < 400 && order.size() < 2; ++i) {
        // The held request keeps the client from becoming idle, so this call serves as a pause of
        // up to 25 ms between runs of the queue. With 400 rounds the loop gives up after about 10
        // s.
        client()->waitForIdle(0.025);
        eng::MainQueue::runPending();
    }
    std::sort(order.begin(), order.end());  // both move at once: either may finish first
    EXPECT_EQ(order, (std::vector<std::string>{"/fotos/1.png", "/fotos/2.png"}));
    EXPECT_FALSE(held->called);
    EXPECT_FALSE(behind->called);
    EXPECT_EQ(server.count("detras"), 0u) << "the queued request still waits for its place";
}

TEST_F(HttpClientTest, TimeOutsOfTheClientAreCopiedIntoEachRequestAtSend) {
    server.on("x", "{}");
    std::vector<std::pair<double, double>> asked;
    // Reads the time-outs back from the request itself, which shows what was stored in it and not
    // what the client holds by then.
    auto callback = [&asked](eng::HttpClient*, eng::HttpResponse* resp) {
        asked.emplace_back(resp->request()->connectTimeout(), resp->request()->readTimeout());
    };
    for (double connect : {20.0, 10.0}) {
        client()->setTimeoutForConnect(connect);
        // The first round gives 20 and 30, the second 10 and 15. The client's values change before
        // the first answer is delivered, so a request that read them late would report the second
        // pair twice.
        client()->setTimeoutForRead(connect * 1.5);
        auto* r = new eng::HttpRequest();
        r->setRequestType(eng::HttpRequest::Type::POST);
        r->setUrl(server.url());
        r->setRequestData(R"({"accion":"x"})");
        r->setResponseCallback(callback);
        client()->send(r);
        r->release();
    }
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(asked, (std::vector<std::pair<double, double>>{{20.0, 30.0}, {10.0, 15.0}}));
}

TEST_F(HttpClientTest, AFailureAnsweredWithoutTheNetworkArrivesLikeAnyOther) {
    auto seen = std::make_shared<Seen>();
    auto* r = new eng::HttpRequest();
    r->setUrl("http://192.0.2.1/");
    r->setResponseCallback([seen](eng::HttpClient*, eng::HttpResponse* resp) {
        seen->called = true;
        seen->error = resp->errorText();
    });
    // The failure is made without sending, but the callback does not run inside this call: the
    // answer is pending until the main queue runs, so callers see the same order of events as with
    // a real request.
    client()->answerWithFailure(r, "not sent");
    r->release();
    EXPECT_FALSE(seen->called);
    EXPECT_EQ(client()->pending(), 1u);
    ASSERT_TRUE(settleHttp());
    EXPECT_TRUE(seen->called);
    EXPECT_EQ(seen->error, "not sent");
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HttpClientTest, ShuttingDownWithRequestsInFlightJoinsAndRunsNoCallback) {
    server.silent("mudo");
    client()->setMaxParallel(1);
    auto inFlight = post(server.url(), R"({"accion":"mudo"})");
    auto queued = post(server.url(), R"({"accion":"mudo"})");
    // The silent server keeps the first request open, so the wait runs out and returns false.
    EXPECT_FALSE(client()->waitForIdle(0.2));
    // Counts the request waiting for a place too: one is on the wire and one is queued behind the
    // limit of 1.
    EXPECT_EQ(client()->inFlight(), 2u);

    eng::HttpClient::destroyInstance();
    // Asked through hasInstance() because client() would create a new instance.
    EXPECT_FALSE(eng::HttpClient::hasInstance());
    // Run after the shutdown so that a callback left in the queue would show itself.
    eng::MainQueue::runPending();
    EXPECT_FALSE(inFlight->called);
    EXPECT_FALSE(queued->called);

    // A fresh client works afterwards.
    server.on("despues", R"({"ok":1})");
    auto after = post(server.url(), R"({"accion":"despues"})");
    ASSERT_TRUE(settleHttp());
    EXPECT_TRUE(after->succeeded);
}

TEST_F(HttpClientTest, HeldAnswersWaitForTheirReleaseAndComeInTheOrderTheyCame) {
    struct Case {
        const char* name;
        bool destroyHeld;  // the client goes while the answers are held
        bool unhold;       // the hold is turned off instead of released
    };
    const Case cases[] = {
        {"released", false, false},
        {"hold turned off", false, true},
        {"client destroyed", true, false},
    };
    server.on("uno", R"({"n":1})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before anything is sent, so that neither answer can slip into the main queue.
        eng::HttpClient::holdAnswers(true);
        std::vector<std::string> order;
        auto* failed = new eng::HttpRequest();
        // Has no URL because it is only handed to answerWithFailure().
        failed->setResponseCallback([&order](eng::HttpClient*, eng::HttpResponse*) { order.push_back("refused"); });
        auto* sent = new eng::HttpRequest();
        sent->setRequestType(eng::HttpRequest::Type::POST);
        sent->setUrl(server.url());
        sent->setRequestData(R"({"accion":"uno"})");
        sent->setResponseCallback([&order](eng::HttpClient*, eng::HttpResponse* r) { order.push_back(r->responseText()); });
        client()->send(sent);
        // The server's answer has to be in before the failure is made; this fixes the expected
        // order as the answer first, then "refused".
        ASSERT_TRUE(client()->waitForIdle(10));
        client()->answerWithFailure(failed, "not sent");
        failed->release();
        sent->release();

        eng::MainQueue::runPending();
        EXPECT_TRUE(order.empty()) << "held answers are not in the main queue";
        EXPECT_EQ(client()->pending(), 2u);
        if (c.destroyHeld) {
            eng::HttpClient::destroyInstance();
            eng::HttpClient::holdAnswers(false);
            eng::MainQueue::runPending();
            EXPECT_TRUE(order.empty()) << "answers held by a destroyed client never run";
            // The rest of the round would call client() and so create a new client that holds
            // nothing.
            continue;
        }
        if (c.unhold) {
            eng::HttpClient::holdAnswers(false);
        } else {
            // Returns how many answers it moved to the main queue. The second call gives 0 because
            // the first emptied the store; the callbacks themselves wait for runPending().
            EXPECT_EQ(client()->releaseHeldAnswers(), 2u);
            EXPECT_EQ(client()->releaseHeldAnswers(), 0u);
        }
        eng::MainQueue::runPending();
        EXPECT_EQ(order, (std::vector<std::string>{R"({"n":1})", "refused"}));
        EXPECT_EQ(client()->pending(), 0u);
        eng::HttpClient::holdAnswers(false);
    }
}

TEST_F(HttpClientTest, AnAnswerDroppedFromTheQueueStopsCountingAsPending) {
    server.on("x", "{}");
    auto seen = post(server.url(), R"({"accion":"x"})");
    ASSERT_TRUE(client()->waitForIdle(10));
    EXPECT_EQ(client()->pending(), 1u);
    // Throws the answer away without running it. A count lowered only by the callback would stay
    // at 1 from here on.
    eng::MainQueue::clear();
    EXPECT_EQ(client()->pending(), 0u);
    EXPECT_FALSE(seen->called);
}

}  // namespace
