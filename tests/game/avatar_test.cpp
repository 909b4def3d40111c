// Downloaded pictures (Facebook avatars, promoted games) against the loopback server:
// cache miss, hit and failures, the cache names, and the shift of downloaded pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "services/HacerPeticion.h"
#include "services/ImagenFB.h"
#include "support/http_settle.h"
#include "support/scripted_server.h"
#include "utilidades_fixture.h"

namespace fs = std::filesystem;

// Gives each test a loopback server of its own and points the photo address at it. Tests script
// the answers by path, load sprites made by avatar(), wait with settleHttp() and then look at the
// sprite, the log and the cache folder.
class AvatarTest : public ServiciosTest {
protected:
    void SetUp() override {
        ServiciosTest::SetUp();
        servidor_ = std::make_unique<ScriptedServer>();
        // Profile addresses are built from this setting, so it has to be set before perfil() is
        // called.
        Despliegue::fijar(Despliegue::SERVIDOR_FOTOS, servidor_->url("/"));
        foto_ = ScratchDir::read(packageDir() + "/img/campo_input.png");  // a real 60 x 50 picture
        ASSERT_FALSE(foto_.empty());
    }
    void TearDown() override {
        // The client goes first, so no request is still talking to the server when that is
        // destroyed. The base class tears down last, in the reverse order of SetUp.
        eng::HttpClient::destroyInstance();
        servidor_.reset();
        ServiciosTest::TearDown();
    }

    ImagenFB* avatar(bool desplazada = false) {
        ImagenFB* a = ImagenFB::crear("user.jpg");
        // An arbitrary spot that the tests compare with later: a sprite that has not been shifted
        // must still be at (85, 38).
        a->setPosition(85, 38);
        a->desplazada = desplazada;
        capa()->addChild(a);
        return a;
    }
    std::string perfil(const std::string& id) { return ImagenFB::direccionFotoPerfil(id); }
    std::size_t pedidas() const { return servidor_->requestCount(); }

    std::unique_ptr<ScriptedServer> servidor_;
    std::string foto_;
};

TEST_F(AvatarTest, AMissDownloadsAndCachesUnderTheIdThenAHitSendsNothing) {
    servidor_->serve("/1234/picture", foto_, "image/png");
    ImagenFB* a = avatar();
    EXPECT_FALSE(a->isVisible());
    a->cargar(perfil("1234"), true, "");
    EXPECT_EQ(a->rutaImagen, writablePath() + "1234.jpg");
    EXPECT_TRUE(logged("nombre imagen = " + writablePath() + "1234.jpg"));
    EXPECT_FALSE(a->isVisible()) << "hidden until the picture is there";
    ASSERT_TRUE(settleHttp());

    ASSERT_EQ(pedidas(), 1u);
    EXPECT_EQ(servidor_->received()[0].method, "GET");
    // The server reports and matches the path without its query, although the profile address
    // carries type, width and height.
    EXPECT_EQ(servidor_->received()[0].path, "/1234/picture");
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->getImagePath(), writablePath() + "1234.jpg");
    EXPECT_EQ(a->getContentSize(), eng::Size(60, 50));
    EXPECT_EQ(ScratchDir::read(writablePath() + "1234.jpg"), foto_);
    EXPECT_TRUE(logged("guarda imagen = " + writablePath() + "1234.jpg"));

    ImagenFB* otra = avatar();
    otra->cargar(perfil("1234"), true, "");
    // Checked before settleHttp() runs, so the picture cannot have come from an answer.
    EXPECT_TRUE(otra->isVisible()) << "read from the cache at once";
    EXPECT_EQ(otra->getImagePath(), writablePath() + "1234.jpg");
    EXPECT_TRUE(logged("carga cache"));
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(pedidas(), 1u);
}

TEST_F(AvatarTest, APictureDoesNotWaitBehindARequestToTheGameServer) {
    // A game-server request the server holds takes the client's one place.
    servidor_->silent("listar_amigos");
    servidor_->serve("/1234/picture", foto_, "image/png");
    HacerPeticion::peticion(R"({"accion":"listar_amigos"})", nullptr);
    ImagenFB* a = avatar();
    a->cargar(perfil("1234"), true, "");
    // Wait for the picture only: the held request is not answered while the test runs.
    for (int i = 0; i < 400 && !a->isVisible(); ++i) settleHttpOnce(0.025);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->getImagePath(), writablePath() + "1234.jpg");
}

TEST_F(AvatarTest, OnlyADownloadedPictureIsShifted) {
    servidor_->serve("/77/picture", foto_, "image/jpeg");
    struct Caso {
        bool desplazada;
        bool enCache;
        eng::Vec2 esperada;
    };
    // A shift adds 25 on both axes: (85, 38) becomes (110, 63). It takes both the flag and a real
    // download, so the first case alone moves.
    const Caso casos[] = {
        {true, false, {110, 63}},
        {false, false, {85, 38}},
        {true, true, {85, 38}},
        {false, true, {85, 38}},
    };
    for (const Caso& c : casos) {
        // The earlier passes leave 77.jpg behind, which would turn a case meant to download into a
        // cache hit.
        fs::remove(writablePath() + "77.jpg");
        if (c.enCache) std::ofstream(writablePath() + "77.jpg", std::ios::binary) << foto_;
        ImagenFB* a = avatar(c.desplazada);
        a->cargar(perfil("77"), true, "");
        ASSERT_TRUE(settleHttp());
        EXPECT_TRUE(a->isVisible());
        EXPECT_EQ(a->getPosition(), c.esperada) << "desplazada " << c.desplazada << " cache " << c.enCache;
    }
}

TEST_F(AvatarTest, WithoutTheCacheFlagTheCachedFileIsFetchedAgain) {
    servidor_->serve("/5/picture", foto_);
    std::ofstream(writablePath() + "5.jpg", std::ios::binary) << foto_;
    ImagenFB* a = avatar();
    a->cargar(perfil("5"), false, "");
    // The good file on disk must not be shown in the meantime; the sprite waits for the new
    // download.
    EXPECT_FALSE(a->isVisible());
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(pedidas(), 1u);
    EXPECT_TRUE(a->isVisible());
}

TEST_F(AvatarTest, AFailedDownloadIsLoggedAndLeavesThePlaceholderHidden) {
    servidor_->serve("/9/picture", "gone", "text/plain", 404);
    // The body is a valid picture, so the status code alone must make this a failure.
    servidor_->serve("/10/picture", foto_, "image/png", 500);
    const std::pair<const char*, const char*> casos[] = {
        {"9", "Error al cargar imagen FB 404"},
        {"10", "Error al cargar imagen FB 500"},
        {"11", "Error al cargar imagen FB 404"},  // nothing served there
    };
    for (const auto& [id, linea] : casos) {
        ImagenFB* a = avatar();
        a->cargar(perfil(id), true, "");
        ASSERT_TRUE(settleHttp());
        EXPECT_FALSE(a->isVisible()) << id;
        EXPECT_TRUE(logged(linea)) << id;
        EXPECT_FALSE(fs::exists(writablePath() + id + ".jpg")) << id;
    }
    // With the connection refused there is no HTTP status at all, and the log shows 0 in its
    // place.
    servidor_->refuse();
    ImagenFB* a = avatar();
    a->cargar(perfil("12"), true, "");
    ASSERT_TRUE(settleHttp());
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(logged("Error al cargar imagen FB 0"));
}

TEST_F(AvatarTest, AnAnswerThatIsNoPictureShowsTheDefaultAndIsNotCached) {
    // The bodies are text, the first 10 bytes of a real picture, and nothing. All are sent as
    // image/png, so the content type cannot be what decides.
    const std::pair<const char*, std::string> casos[] = {
        {"20", "<html>error</html>"},
        {"21", foto_.substr(0, 10)},
        {"22", ""},
    };
    for (const auto& [id, cuerpo] : casos) {
        servidor_->serve(std::string("/") + id + "/picture", cuerpo, "image/png");
        // Made with the shift on, so the position check below proves that showing the default
        // picture does not count as a download.
        ImagenFB* a = avatar(true);
        a->cargar(perfil(id), true, "");
        ASSERT_TRUE(settleHttp());
        EXPECT_TRUE(a->isVisible()) << id;
        EXPECT_EQ(a->getImageName(), "user.jpg") << id;
        EXPECT_EQ(a->getPosition(), eng::Vec2(85, 38)) << id;
        EXPECT_FALSE(fs::exists(writablePath() + id + ".jpg")) << id;
        // The .descarga name beside the final one must be gone too, or failed downloads would pile
        // up in the folder.
        EXPECT_FALSE(fs::exists(writablePath() + id + ".jpg.descarga")) << id;
    }
}

TEST_F(AvatarTest, ADamagedCacheFileShowsTheDefaultAndIsFetchedAgainNextTime) {
    servidor_->serve("/30/picture", foto_);
    std::ofstream(writablePath() + "30.jpg", std::ios::binary) << "not a picture";
    ImagenFB* a = avatar();
    a->cargar(perfil("30"), true, "");
    // The default appears within the call itself. The damaged file is deleted there, and no
    // request goes out until another sprite asks for the same picture.
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->getImageName(), "user.jpg");
    EXPECT_FALSE(fs::exists(writablePath() + "30.jpg"));
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(pedidas(), 0u);

    ImagenFB* b = avatar();
    b->cargar(perfil("30"), true, "");
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(pedidas(), 1u);
    EXPECT_EQ(b->getImagePath(), writablePath() + "30.jpg");
}

TEST_F(AvatarTest, AFacebookIdThatIsNotAllDigitsIsNeverRequestedNorUsedAsAName) {
    // The last id is all digits but 33 long, so length is limited as well. An empty address is how
    // a refusal is reported.
    for (const char* id : {"", "12a", "../../settings", "1/2", "%2e%2e", " 12", "123456789012345678901234567890123"})
        EXPECT_EQ(perfil(id), "") << "[" << id << "]";
    EXPECT_EQ(perfil("100004"), servidor_->url("/") + "100004/picture?type=square&width=100&height=100");

    // These skip perfil() and go straight to cargar(), which has to check for itself: two bad ids
    // on the right server, a scheme other than HTTP and a string with no scheme.
    for (const std::string& direccion : {servidor_->url("/") + "..%2Fx/picture?type=square&width=100&height=100",
                                         servidor_->url("/") + "abc/picture?type=square&width=100&height=100",
                                         std::string("ftp://host/1/picture"), std::string("1234")}) {
        ImagenFB* a = avatar();
        a->cargar(direccion, true, "");
        EXPECT_TRUE(a->isVisible()) << direccion;
        EXPECT_EQ(a->getImageName(), "user.jpg") << direccion;
        EXPECT_TRUE(a->rutaImagen.empty()) << direccion;
    }
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(pedidas(), 0u);
    for (const auto& f : fs::directory_iterator(writablePath()))
        EXPECT_NE(f.path().extension(), ".jpg") << f.path();
}

TEST_F(AvatarTest, CacheNamesComeFromTheWholeAddress) {
    const std::string foto = servidor_->url("/");
    struct Caso {
        std::string a, b;
        std::string nombreA, nombreB;
        bool iguales;
    };
    std::vector<Caso> casos = {
        // Two promoted games whose addresses share the piece the old rule used.
        {"https://a.example/juegos/x.png", "https://b.example/juegos/x.png", "", "", false},
        {"https://a.example/juegos/x.png", "https://a.example/otros/x.png", "", "", false},
        {"https://a.example/juegos/x.png", "https://a.example/juegos/x.png", "", "", true},
        // The same id on another host is another picture.
        {perfil("42"), "https://otra.example/42/picture?type=square&width=100&height=100", "", "", false},
        // Short addresses have no piece 3 or 4 to read.
        {"https://a.example", "https://a.example/", "", "", false},
    };
    for (const Caso& c : casos) {
        // Both parameters get the same address, as a promoted game's load does. An empty second
        // one, used further down, is the form for profile pictures.
        std::string na = ImagenFB::nombreCache(c.a, c.a), nb = ImagenFB::nombreCache(c.b, c.b);
        EXPECT_FALSE(na.empty()) << c.a;
        EXPECT_FALSE(nb.empty()) << c.b;
        EXPECT_EQ(na == nb, c.iguales) << c.a << " / " << c.b;
        // A slash would make the name a path and take the file out of the cache folder.
        EXPECT_EQ(na.find('/'), std::string::npos);
    }
    // The short form made of the id is kept for the configured photo server; the same path on
    // another host must get a different name.
    EXPECT_EQ(ImagenFB::nombreCache(perfil("42"), ""), "42.jpg");
    EXPECT_NE(ImagenFB::nombreCache("https://otra.example/42/picture?type=square&width=100&height=100", ""),
              "42.jpg");
    EXPECT_EQ(ImagenFB::nombreCache("https://x", ""), ImagenFB::nombreCache("https://x", "")) << "stable";
    // An empty name means that there is nothing to cache under. A lone slash gives the same result
    // as an empty address.
    EXPECT_EQ(ImagenFB::nombreCache("", ""), "");
    EXPECT_EQ(ImagenFB::nombreCache("/", "/"), "");
}

TEST_F(AvatarTest, APromotedGamePictureIsCachedUnderItsAddress) {
    servidor_->serve("/juegos/nuevo.png", foto_);
    std::string direccion = servidor_->url("/juegos/nuevo.png");
    ImagenFB* a = avatar();
    // The address is passed twice: first as the place to download from, then as the text from
    // which the cache name is made.
    a->cargar(direccion, true, direccion);
    ASSERT_TRUE(settleHttp());
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->rutaImagen, writablePath() + ImagenFB::nombreCache(direccion, direccion));
    EXPECT_EQ(ScratchDir::read(a->rutaImagen), foto_);
}

TEST_F(AvatarTest, TheRequestKeepsAnOrphanSpriteAliveUntilItsAnswer) {
    servidor_->serve("/60/picture", foto_);
    ImagenFB* a = ImagenFB::crear("user.jpg");  // autoreleased, in no tree
    a->cargar(perfil("60"), true, "");
    // Draining drops the pool's reference. If the request did not hold one of its own, the answer
    // would arrive at a destroyed sprite. From here on the test does not touch the pointer and
    // judges by the file and the log.
    eng::AutoreleasePool::drain();  // its only owner now is the request
    ASSERT_TRUE(settleHttp());
    EXPECT_EQ(ScratchDir::read(writablePath() + "60.jpg"), foto_);
    EXPECT_TRUE(logged("guarda imagen"));
}
