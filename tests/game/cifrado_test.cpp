// The local-settings cipher: XXTEA with the appended length word, then base64.
#include <gtest/gtest.h>

#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "eng/crypto.h"
#include "services/Despliegue.h"
#include "services/Utilidades.h"
#include "support/game_test.h"

namespace {

// A test key of 32 letters and digits, so the vectors do not depend on the shipped file.
const char* const kClave = "0123456789abcdefghijABCDEFGHIJ99";

// Each test here starts with kClave as the settings key, so the output of Utilidades::encriptar
// can be compared with fixed vectors. A test that swaps the key needs no clean-up, since SetUp
// sets it again for the next one.
class Cifrado : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Despliegue::fijar(Despliegue::CLAVE_AJUSTES, kClave);
    }
};

struct CasoTexto {
    const char* nombre;
    std::string texto;
    // Text bytes rounded up to whole words, plus one: the 5 bytes of "abcde" take 2 data words and
    // the length word, so 3. The empty text is the exception with 0, as it gets no length word.
    std::size_t palabras;      // N: data words plus the length word
    // Four characters for each started group of 3 bytes: 5 words are 20 bytes, 7 groups, 28
    // characters.
    std::size_t largoBase64;
    // The stored form under kClave, computed once with a separate Python implementation
    // of the same cipher (struct-packed words, its own btea loop, base64 module); empty
    // where the case only checks lengths and the round trip.
    const char* esperado;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CasoTexto. Failures then show the case name instead of the raw bytes of the struct.
void PrintTo(const CasoTexto& c, std::ostream* os) { *os << c.nombre; }


const std::vector<CasoTexto>& casosTexto() {
    // The utf8 literal is split before its "a" because a hex escape takes in all the hex digits
    // that follow, and a is one. Its 15 bytes fill 4 data words, hence 5 with the length word.
    static const std::vector<CasoTexto> casos = {
        {"vacio", "", 0, 0, ""},
        {"un_byte", "a", 2, 12, "WyGLdHPu7LY="},
        {"cuatro_bytes", "abcd", 2, 12, "T4mbBx4gNns="},
        {"cinco_bytes", "abcde", 3, 16, "iYu2OYGspxiQRY94"},
        {"utf8", "Espa\xc3\xb1" "a \xc2\xbfqu\xc3\xa9?", 5, 28, "BoJcWyV6Ai1ADKRuWdno+aI7RJI="},
        {"verdadero", "true", 2, 12, "oRPC+jH6nDU="},
        {"menos_uno", "-1", 2, 12, "lowo0JLm/oU="},
        {"nombre_de_clave", "BD_LOCAL_ID_USUARIO", 6, 32, "eXO8KH1cEWGWNQGBSUuwsMwkg9fy17Kl"},
        {"ocho_bytes", "12345678", 3, 16, nullptr},
    };
    return casos;
}

class CifradoTabla : public Cifrado, public ::testing::WithParamInterface<CasoTexto> {};

TEST_P(CifradoTabla, WordsBase64LengthVectorAndRoundTrip) {
    const CasoTexto& c = GetParam();
    const std::string cifrado = Utilidades::encriptar(c.texto);
    EXPECT_EQ(cifrado.size(), c.largoBase64);
    std::string bytes;
    ASSERT_TRUE(eng::Base64::decode(cifrado, bytes));
    EXPECT_EQ(bytes.size(), 4 * c.palabras);
    // Null skips the vector check; an empty string would instead demand an empty result.
    if (c.esperado != nullptr) {
        EXPECT_EQ(cifrado, c.esperado);
    }
    // find() of an empty text returns 0, not npos, so the empty case would fail here.
    if (!c.texto.empty()) {
        EXPECT_EQ(cifrado.find(c.texto), std::string::npos);
    }

    // Starts with other content so that the empty case shows the output being overwritten, not
    // just left alone.
    std::string vuelta = "basura";
    EXPECT_TRUE(Utilidades::desencriptar(cifrado, vuelta));
    EXPECT_EQ(vuelta, c.texto);
    EXPECT_EQ(Utilidades::desencriptar(cifrado), c.texto);
}

INSTANTIATE_TEST_SUITE_P(Textos, CifradoTabla, ::testing::ValuesIn(casosTexto()),
                         [](const ::testing::TestParamInfo<CasoTexto>& caso) {
                             return std::string(caso.param.nombre);
                         });

TEST_F(Cifrado, LongTextUsesTheMinimumRoundCountAndMatchesTheIndependentVector) {
    // 220 bytes: 56 words, so 6 + 52 / 56 = 6 rounds. Same Python implementation.
    std::string texto;
    for (int i = 0; i < 220; ++i) texto.push_back(static_cast<char>(i));
    const std::string cifrado = eng::Base64::encode(eng::Xxtea::encipher(texto, eng::Xxtea::keyFromText(kClave)));
    EXPECT_EQ(cifrado,
              "yGrMExpfy41/hzy/wzLhW4waMky1qi1HMq5hFDx7J93yOCkWFVUB/NnQpbtZxodyQ0KF+Jc2IXVsm1KoEBXslRKqOmiK"
              "SeBmFhrzE0XxkfulEG4vYhG5jqMmIJAb+Lka1/CvCIotnCRyz1pCMgcVu2zs528vzJs/BvXB90IKCUanqmhHhEFEH8vd"
              "IPuWxB3ZliNQ7Wgo9CXlJPAT/Y0NacPmq9jpaJJfXjAJtr+ZPDyXetnR8x5rqvosC4zNeNdnn5mqZP/MhGLW5C/UP6ED"
              "km86/ZCxHp6f0M2W4Eq8Vn0=");
    // The value was built straight from Xxtea and Base64 and is read back through Utilidades,
    // which works only while both derive the key and lay out the words alike.
    EXPECT_EQ(Utilidades::desencriptar(cifrado), texto);
}

TEST_F(Cifrado, RandomTextsOfEveryLengthRoundTripUnderRandomKeys) {
    std::mt19937 rng(12345);
    for (std::size_t largo = 1; largo <= 300; ++largo) {
        std::string clave(32, '\0');
        for (char& ch : clave) ch = static_cast<char>('A' + rng() % 26);
        std::string texto(largo, '\0');
        for (char& ch : texto) ch = static_cast<char>(rng() & 0xFF);
        const eng::XxteaKey k = eng::Xxtea::keyFromText(clave);
        const std::string bytes = eng::Xxtea::encipher(texto, k);
        // Integer division rounds up to whole words: 5 bytes give (5 + 3) / 4 = 2, with the length
        // word 3, so 12 bytes.
        ASSERT_EQ(bytes.size(), 4 * ((largo + 3) / 4 + 1)) << largo;
        std::string vuelta;
        ASSERT_TRUE(eng::Xxtea::decipher(bytes, k, vuelta)) << largo;
        ASSERT_EQ(vuelta, texto) << largo;
    }
}

TEST_F(Cifrado, OnlyTheFirstSixteenBytesOfTheSettingsKeyMatter) {
    const std::string conClave = Utilidades::encriptar("sonido");
    Despliegue::fijar(Despliegue::CLAVE_AJUSTES, std::string(kClave).substr(0, 16) + "ZZZZZZZZZZZZZZZZ");
    EXPECT_EQ(Utilidades::encriptar("sonido"), conClave);
    // Only the first character differs, within the 16 that count. This key also stays in place for
    // the failed read below.
    Despliegue::fijar(Despliegue::CLAVE_AJUSTES, "X" + std::string(kClave).substr(1));
    EXPECT_NE(Utilidades::encriptar("sonido"), conClave);
    // Settings stored under one key do not read back under another.
    std::string texto;
    EXPECT_FALSE(Utilidades::desencriptar(conClave, texto));
    EXPECT_EQ(texto, "");
}

// Stored texts that cannot be a value enciphered by the game.
std::string palabrasEnBase64(std::vector<std::uint32_t> palabras, bool cifrar) {
    // The words go in as given, the last one standing as the length word. Xxtea::encipher appends
    // a correct length itself, so the false lengths are made here.
    if (cifrar) eng::Xxtea::encipherWords(palabras, eng::Xxtea::keyFromText(kClave));
    std::string bytes;
    for (std::uint32_t w : palabras) {
        // Low byte first: 0x64636261 becomes the bytes 61 62 63 64, which is "abcd".
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((w >> (8 * i)) & 0xFF));
    }
    return eng::Base64::encode(bytes);
}

TEST_F(Cifrado, DamagedStoredTextsDoNotDecipher) {
    const std::string bueno = Utilidades::encriptar("a");
    struct Caso {
        const char* nombre;
        std::string cifrado;
    };
    // Each case is meant to fail at one step. The padding case has 16 characters, so its length is
    // fine and only the "=" signs are wrong. One data word holds 1 to 4 bytes, so the lengths 5, 0
    // and 0xFFFFFFF0 are out of range. The plain words 0x61 and 1 would be a good value, but
    // deciphering scrambles them.
    const std::vector<Caso> casos = {
        {"not_base64", "no es base64!"},
        {"length_not_multiple_of_4", bueno.substr(0, bueno.size() - 1)},
        {"padding_inside", "QUJD" + bueno.substr(0, 8) + "===="},
        {"line_break", bueno.substr(0, 4) + "\n" + bueno.substr(4)},
        {"one_word_only", "AAAAAA=="},
        {"bytes_not_whole_words", "QUJDREVG"},
        {"length_word_above_range", palabrasEnBase64({0x61, 5}, true)},
        {"length_word_zero", palabrasEnBase64({0x61, 0}, true)},
        {"length_word_huge", palabrasEnBase64({0x61, 0xFFFFFFF0u}, true)},
        {"not_enciphered", palabrasEnBase64({0x61, 1}, false)},
        {"other_key", "RLhIplaPbxo="},  // "a" under the shipped development key
    };
    for (const Caso& c : casos) {
        std::string texto = "previo";
        EXPECT_FALSE(Utilidades::desencriptar(c.cifrado, texto)) << c.nombre;
        EXPECT_EQ(texto, "") << c.nombre;
        EXPECT_EQ(Utilidades::desencriptar(c.cifrado), "") << c.nombre;
    }
    // The same words with a length in range do decipher: the check is on the range.
    EXPECT_EQ(Utilidades::desencriptar(palabrasEnBase64({0x64636261, 4}, true)), "abcd");
    // Length 1 keeps the first byte of the data word and drops the rest, even though "b" and "c"
    // are not zero.
    EXPECT_EQ(Utilidades::desencriptar(palabrasEnBase64({0x00636261, 1}, true)), "a");
}

TEST(Base64, Rfc4648VectorsAndEveryByte) {
    // The pair of zero bytes needs the explicit length 2, as a string made from the bare literal
    // would stop at the first zero.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"", ""},           {"f", "Zg=="},          {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"},
        {std::string("\0\0", 2), "AAA="},
    };
    for (const auto& [bytes, texto] : casos) {
        EXPECT_EQ(eng::Base64::encode(bytes), texto);
        std::string vuelta = "x";
        EXPECT_TRUE(eng::Base64::decode(texto, vuelta)) << texto;
        EXPECT_EQ(vuelta, bytes) << texto;
    }
    std::string todos;
    for (int i = 0; i < 256; ++i) todos.push_back(static_cast<char>(i));
    std::string vuelta;
    ASSERT_TRUE(eng::Base64::decode(eng::Base64::encode(todos), vuelta));
    EXPECT_EQ(vuelta, todos);
}

TEST(Base64, RejectsWhatNoEncoderWrites) {
    // "Zh==" and "Zm9=" have the right shape but set bits that no byte uses: two characters carry
    // 12 bits for one byte, and the last 4 must be zero, as in "Zg==". The "-" and "_" belong to
    // the URL variant of the alphabet, and "Zg==Zg==" is two encodings joined.
    for (const char* malo : {"Zg=", "Z===", "====", "Zg==Zg==", "Zh==", "Zm9=", "Zm 9v", "Zm9v\n", "Zm-v",
                             "Zm_v", "Z=9v"}) {
        std::string bytes = "x";
        EXPECT_FALSE(eng::Base64::decode(malo, bytes)) << malo;
        EXPECT_EQ(bytes, "") << malo;
    }
}

}  // namespace
