// The bean rules: reading every JSON type, setting, serialising and parsing.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "bean_fixture.h"
#include "model/BaseBean.h"
#include "services/BDLocal.h"
#include "support/scripted_server.h"

namespace {

// Checks how BaseBean reads, changes, writes and parses the one JSON document it holds. Tests feed
// it text with deserialize or fill it with setters, then compare the typed getters or the written
// text. escribir gives the document as it stands, while serialize also puts version, deviceID and
// token at the end, the last two taken from the local settings, so those must be set before the
// call. The outcome of the latest parse is kept beside the document and decides what getCorrecto
// and getMensaje answer.
std::vector<std::string> keys(const std::string& json) { return ScriptedServer::keysOf(json); }

// A bean holding {"v": <value>}.
BaseBean* beanWith(const std::string& value) {
    // The caller owns the bean and ends it with release(). A value that does not parse is recorded
    // as a failure, but the bean is still returned.
    auto* b = new BaseBean();
    b->deserialize(("{\"v\":" + value + "}").c_str());
    EXPECT_FALSE(b->parseFallido()) << value;
    return b;
}

struct IntCase {
    const char* json;  // the value of "v", or nullptr for an absent key
    int expected;
};

// Integers and texts are clamped to the range of int, and a text is read by its leading decimal,
// so "  -12abc" gives -12. Other types give 0, including true and any number written with a
// fraction: 42.0 is 0, not 42.
TEST_F(BeanTest, IntegerGetterReadsEveryJsonType) {
    const std::vector<IntCase> cases = {
        {nullptr, 0},        {"42", 42},           {"-7", -7},          {"0", 0},
        {"\"42\"", 42},      {"\"0042\"", 42},     {"\"  -12abc\"", -12}, {"\"\\t+5\"", 5},
        {"\"abc\"", 0},      {"\"\"", 0},          {"\"- 5\"", 0},      {"\"--5\"", 0},
        {"\"99999999999\"", INT_MAX},              {"\"-99999999999\"", INT_MIN},
        {"9999999999", INT_MAX},                   {"-9999999999", INT_MIN},
        {"18446744073709551615", INT_MAX},         {"true", 0},         {"false", 0},
        {"3.5", 0},          {"42.0", 0},          {"null", 0},         {"[42]", 0},
        {"{\"a\":1}", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json ? c.json : "(absent)");
        // An empty bean stands for the absent key. It must be made with new here, because both
        // branches end in the same release().
        BaseBean* b = c.json ? beanWith(c.json) : new BaseBean();
        EXPECT_EQ(b->getInt("v"), c.expected);
        b->release();
    }
}

struct BoolCase {
    const char* json;
    bool expected;
};

// Integers are true when not zero, and a text goes by its leading decimal: " 2x" gives 2 and so
// true, while "true" has no digits, gives 0 and reads false. This is the opposite of the local
// settings, where the stored text "true" reads true. The fraction 1.0 is false as well.
TEST_F(BeanTest, BooleanGetterReadsEveryJsonType) {
    const std::vector<BoolCase> cases = {
        {nullptr, false}, {"true", true},   {"false", false},  {"1", true},      {"0", false},
        {"-3", true},     {"9999999999", true}, {"\"1\"", true}, {"\"0\"", false}, {"\"true\"", false},
        {"\"TRUE\"", false}, {"\" 2x\"", true}, {"\"\"", false}, {"null", false},  {"1.0", false},
        {"[1]", false},   {"{}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json ? c.json : "(absent)");
        BaseBean* b = c.json ? beanWith(c.json) : new BaseBean();
        EXPECT_EQ(b->getBool("v"), c.expected);
        b->release();
    }
}

TEST_F(BeanTest, TextGetterAndArrayCountGiveDefaultsForOtherTypes) {
    struct Case {
        const char* json;
        const char* text;
        int count;
    };
    const std::vector<Case> cases = {
        {nullptr, "", 0}, {"\"abc\"", "abc", 0}, {"\"\"", "", 0}, {"\"ñandú\"", "ñandú", 0},
        {"5", "", 0},     {"true", "", 0},       {"null", "", 0}, {"{}", "", 0},
        {"[]", "", 0},    {"[1,\"a\",null]", "", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json ? c.json : "(absent)");
        BaseBean* b = c.json ? beanWith(c.json) : new BaseBean();
        // getString gives an empty text rather than null for a missing key or another type, so
        // callers can use the pointer without a check. The assertion comes first because a null
        // would make the next comparison pointless.
        ASSERT_NE(b->getString("v"), nullptr);
        EXPECT_STREQ(b->getString("v"), c.text);
        // Elements are counted whatever their type, null included, so [1,"a",null] gives 3.
        EXPECT_EQ(b->countArray("v"), c.count);
        b->release();
    }
}

TEST_F(BeanTest, ADocumentThatIsNotAnObjectReadsAsEmptyAndBecomesOneOnTheFirstSetter) {
    for (const char* text : {"[1,2]", "5", "\"texto\"", "null", "true", "[{\"correcto\":\"true\"}]"}) {
        SCOPED_TRACE(text);
        BaseBean b;
        b.deserialize(text);
        // Valid JSON that is not an object counts as a successful parse. The getters then find no
        // members and give their defaults, and the verdict inside the array of the last input is
        // not looked for.
        EXPECT_FALSE(b.parseFallido());
        EXPECT_EQ(b.getInt("v"), 0);
        EXPECT_FALSE(b.getBool("v"));
        EXPECT_STREQ(b.getString("v"), "");
        EXPECT_EQ(b.countArray("v"), 0);
        EXPECT_FALSE(b.getCorrecto());
        EXPECT_STREQ(b.getMensaje(), "ERROR_CONEXION");
        b.quitar("v");  // harmless on a non-object

        // The setter replaces the former content with an object instead of adding to it: [1,2]
        // becomes {"v":4}. The key list checked below shows that nothing else stays.
        b.setInt("v", 4);
        EXPECT_TRUE(b.documento.IsObject());
        EXPECT_EQ(b.getInt("v"), 4);
        EXPECT_EQ(keys(b.serialize()), (std::vector<std::string>{"v", "version", "deviceID", "token"}));
    }
}

// A set removes the key by moving the last member into its place, then appends it. From a, b, c,
// d, setting b first gives a, d, c and then a, d, c, b. A new key is just appended. Code that
// needs a fixed order of keys must take this into account.
TEST_F(BeanTest, ASetterMovesItsKeyToTheEndAndTheFormerLastIntoItsPlace) {
    BaseBean b;
    b.deserialize(R"({"a":1,"b":2,"c":3,"d":4})");
    b.setInt("b", 9);
    EXPECT_EQ(BaseBean::escribir(b.documento), R"({"a":1,"d":4,"c":3,"b":9})");
    b.setString("e", "nuevo");
    EXPECT_EQ(keys(BaseBean::escribir(b.documento)), (std::vector<std::string>{"a", "d", "c", "b", "e"}));

    // A key that came twice from outside is there once after it is set.
    BaseBean dup;
    dup.deserialize(R"({"a":1,"b":2,"a":3})");
    // Both copies have to go. Removing the first moves a:3 to the front, giving a, b. Removing
    // that one moves b to the front, and the new a:5 is appended after it.
    dup.setInt("a", 5);
    EXPECT_EQ(BaseBean::escribir(dup.documento), R"({"b":2,"a":5})");
    EXPECT_EQ(dup.getInt("a"), 5);
}

TEST_F(BeanTest, SettersCopyTheirTextsAndStoreIntegersAsIntegers) {
    BaseBean b;
    {
        // The string ends with this block, so the reads further down work only if the setter
        // copied its characters.
        std::string temporal = "Añil \"comillas\" \\ fin";
        b.setString("nombre", temporal.c_str());
    }
    // The source lies inside the document that the call is about to change, so its text must be
    // copied before the change can disturb it.
    b.setString("copia", b.getString("nombre"));  // a text of the document itself
    // A null text is stored as an empty text, not as a JSON null.
    b.setString("nada", static_cast<const char*>(nullptr));
    b.setInt("n", -5);
    b.setBool("si", true);
    EXPECT_STREQ(b.getString("nombre"), "Añil \"comillas\" \\ fin");
    EXPECT_STREQ(b.getString("copia"), "Añil \"comillas\" \\ fin");
    EXPECT_STREQ(b.getString("nada"), "");
    EXPECT_TRUE(b.documento["n"].IsInt());
    EXPECT_TRUE(b.documento["si"].IsBool());
    EXPECT_EQ(BaseBean::escribir(b.documento),
              R"({"nombre":"Añil \"comillas\" \\ fin","copia":"Añil \"comillas\" \\ fin","nada":"","n":-5,"si":true})");
}

TEST_F(BeanTest, SerializeKeepsTheThreeCommonKeysLastInOrderAndOnce) {
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_UID, "dev-1");
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, "tok-1");
    BaseBean b;
    b.setString("accion", "login");
    // The token set by hand must not be sent. serialize drops it and writes the one from the local
    // settings, at the end.
    b.setString("token", "viejo");  // a stale copy in the middle
    b.setString("nombre", "ana");

    const std::string first = b.serialize();
    EXPECT_EQ(first, R"({"accion":"login","nombre":"ana","version":"1","deviceID":"dev-1","token":"tok-1"})");
    // Again, after the token rotated and a field was added.
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, "tok-2");
    // This lands after the three common keys left by the first serialize, so the next call has to
    // move them behind it again.
    b.setInt("vidas1", 3);
    EXPECT_EQ(b.serialize(),
              R"({"accion":"login","nombre":"ana","vidas1":3,"version":"1","deviceID":"dev-1","token":"tok-2"})");
    // Here the common keys are already last. Setting version, deviceID and token one after another
    // with the ordinary setter would leave deviceID, version, token, because each set moves the
    // last member into the gap. Equal texts show that serialize avoids this.
    const std::string again = b.serialize();
    EXPECT_EQ(again, b.serialize()) << "serialising twice changes nothing more";

    // A bean parsed from a serialised body serialises to the same text.
    BaseBean read;
    read.deserialize(again.c_str());
    EXPECT_EQ(read.serialize(), again);
}

// With nothing stored, the settings give empty texts. The keys are sent all the same and in the
// same order.
TEST_F(BeanTest, SerializeSendsAnEmptyDeviceIdBeforeTheJavaLayerAnswered) {
    BaseBean b;
    b.setString("accion", "crear_invitado");
    EXPECT_EQ(b.serialize(), R"({"accion":"crear_invitado","version":"1","deviceID":"","token":""})");
}

TEST_F(BeanTest, SerializeWritesCompactJsonWithUtf8AsItIs) {
    BaseBean b;
    b.setString("t", "ñ€😀\x01\n\t");
    const std::string s = b.serialize();
    EXPECT_NE(s.find("\"t\":\"ñ€😀\\u0001\\n\\t\""), std::string::npos) << s;
    EXPECT_EQ(s.find(' '), std::string::npos);
}

TEST_F(BeanTest, ASuccessfulParseReplacesTheDocumentAndAFailedOneKeepsIt) {
    BaseBean b;
    b.setString("accion", "login");
    b.setInt("idUsuario", 5);
    b.deserialize(R"({"correcto":"true","mensaje":"hola"})");
    // The new document takes the place of the old one and is not merged with it, so the field set
    // before is gone.
    EXPECT_FALSE(b.has("accion"));
    EXPECT_TRUE(b.getCorrecto());

    // Covers an object cut short, no text at all, text that is not JSON, extra text after a
    // complete object, and single quotes.
    for (const char* bad : {"{\"correcto\":\"true\"", "", "<html>500</html>", "{\"a\":1}x", "{'a':1}"}) {
        SCOPED_TRACE(bad);
        b.deserialize(bad);
        EXPECT_TRUE(b.parseFallido());
        EXPECT_STREQ(b.getString("mensaje"), "hola") << "the document is kept";
        // The kept document still holds "correcto":"true" from the earlier answer. The verdict and
        // the message must ignore it after a failed parse, or an old success would pass for the
        // new answer.
        EXPECT_FALSE(b.getCorrecto());
        EXPECT_STREQ(b.getMensaje(), "ERROR_CONEXION");
    }
    b.deserialize(nullptr);
    EXPECT_TRUE(b.parseFallido());

    b.deserialize(R"({"correcto":"false","mensaje":"usuario_no_existe"})");
    // A later good parse clears the failure, so one bean can be used for several answers.
    EXPECT_FALSE(b.parseFallido());
    EXPECT_STREQ(b.getMensaje(), "usuario_no_existe");
}

// The verdict needs the exact text "true"; the boolean true is not enough. The message does not
// depend on the verdict: a text is returned as it came, and ERROR_CONEXION stands in for a missing
// or non-text one even when the verdict is true.
TEST_F(BeanTest, VerdictAndMessageFollowOnlyTheTextTrue) {
    struct Case {
        const char* answer;
        bool correcto;
        const char* mensaje;
    };
    const std::vector<Case> cases = {
        {R"({"correcto":"true"})", true, "ERROR_CONEXION"},
        {R"({"correcto":true})", false, "ERROR_CONEXION"},
        {R"({"correcto":"TRUE"})", false, "ERROR_CONEXION"},
        {R"({"correcto":"true "})", false, "ERROR_CONEXION"},
        {R"({"correcto":1})", false, "ERROR_CONEXION"},
        {R"({"mensaje":"sin_veredicto"})", false, "sin_veredicto"},
        {R"({"correcto":"false","mensaje":5})", false, "ERROR_CONEXION"},
        {R"({"correcto":"true","mensaje":"ok"})", true, "ok"},
        {R"({"correcto":"false","mensaje":"old_token"})", false, "old_token"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        BaseBean b;
        b.deserialize(c.answer);
        EXPECT_EQ(b.getCorrecto(), c.correcto);
        EXPECT_STREQ(b.getMensaje(), c.mensaje);
    }
}

TEST_F(BeanTest, NestingIsBoundedBeforeTheReaderRecurses) {
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    BaseBean ok;
    // The enclosing object takes one level itself, so PROFUNDIDAD_MAXIMA - 1 arrays inside it
    // reach the limit exactly and are accepted. One array more is refused.
    ok.deserialize(("{\"a\":" + nested(BaseBean::PROFUNDIDAD_MAXIMA - 1) + "}").c_str());
    EXPECT_FALSE(ok.parseFallido());

    BaseBean tooDeep;
    tooDeep.setInt("kept", 1);
    tooDeep.deserialize(("{\"a\":" + nested(BaseBean::PROFUNDIDAD_MAXIMA) + "}").c_str());
    EXPECT_TRUE(tooDeep.parseFallido());
    EXPECT_EQ(tooDeep.getInt("kept"), 1);

    // A million open brackets: refused at once, no stack is spent on them.
    BaseBean huge;
    huge.deserialize(std::string(1000000, '[').c_str());
    EXPECT_TRUE(huge.parseFallido());

    // Brackets inside texts are not nesting.
    BaseBean inText;
    const std::string brackets(200, '[');
    // The escaped quote between the two runs matters. A depth count that took it for the end of
    // the text would treat the second run of 200 brackets as nesting.
    inText.deserialize(("{\"a\":\"" + brackets + "\\\"" + brackets + "\"}").c_str());
    EXPECT_FALSE(inText.parseFallido());
    EXPECT_EQ(std::string(inText.getString("a")), brackets + "\"" + brackets);
}

TEST_F(BeanTest, NumbersBeyondTheRangeOfADoubleMakeTheTextUnreadable) {
    // Written back they would break the text (the writer stops at them), so a saved
    // ladder holding one would be lost at the next save.
    // A long run of digits before a large exponent once made the reader run past the end
    // of its table of powers of ten.
    for (const std::string& n : {std::string("2E308"), std::string("-1.8e308"), std::string("17976931348623159e292"),
                                 "1" + std::string(309, '0'), std::string(58, '5') + "1e308",
                                 std::string(200, '9') + "1e308"}) {
        SCOPED_TRACE(n.substr(0, 20));
        BaseBean b;
        b.setInt("kept", 1);
        b.deserialize(("{\"n\":[" + n + "]}").c_str());
        EXPECT_TRUE(b.parseFallido());
        EXPECT_EQ(b.getInt("kept"), 1);
    }
    // The largest finite double is still accepted and is written back with the same digits.
    BaseBean edge;
    edge.deserialize(R"({"n":1.7976931348623157e308})");
    EXPECT_FALSE(edge.parseFallido());
    EXPECT_NE(edge.serialize().find("1.7976931348623157e308"), std::string::npos);
}

// Numbers are read the library's default way. Integers stay exact; a fraction reads within
// a few units of its last place, and stays that close however often it is passed on (the
// game reads no fractions: they are only carried).
TEST_F(BeanTest, NumbersReadTheDefaultWayIntegersExactFractionsClose) {
    struct Caso {
        std::string texto;
        double valor;
    };
    // Besides ordinary fractions this holds the smallest and largest doubles, a long run of digits
    // with an exponent, and several spellings of zero. The values too small for a double, such as
    // 1e-400, must read as 0 and not fail.
    const Caso fracciones[] = {
        {"0.30000000000000004", 0.30000000000000004},
        {"2.2250738585072011e-308", 2.2250738585072011e-308},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"5e-324", 5e-324},
        {"-1.1030161663305387", -1.1030161663305387},
        {std::string(58, '5') + "1e200", 5.5555555555555556e258},
        {"0." + std::string(400, '0') + "1", 0.0},
        {"0e50", 0.0},
        {"-0e-30", 0.0},
        {"0.000000000000000000000000", 0.0},
        {"1e-400", 0.0},
    };
    for (const auto& c : fracciones) {
        SCOPED_TRACE(c.texto.substr(0, 40));
        BaseBean b;
        b.deserialize(("{\"n\":" + c.texto + "}").c_str());
        ASSERT_FALSE(b.parseFallido());
        // A number written with a point or an exponent stays a double even when its value is zero.
        ASSERT_TRUE(b.miembro("n")->IsDouble());
        EXPECT_DOUBLE_EQ(b.miembro("n")->GetDouble(), c.valor);
        std::string texto = b.serialize();
        // Each pass is compared with the starting value and not with the pass before, so small
        // errors that add up over the ten rounds would show.
        for (int vez = 0; vez < 10; ++vez) {
            BaseBean pasado;
            pasado.deserialize(texto.c_str());
            ASSERT_FALSE(pasado.parseFallido()) << texto;
            EXPECT_DOUBLE_EQ(pasado.miembro("n")->GetDouble(), c.valor) << texto;
            texto = pasado.serialize();
        }
    }
    // The first number is 2^53 + 1, which a double cannot hold, so a detour through double would
    // change it. The others are the lowest signed and the highest unsigned 64-bit integers.
    for (const char* entero : {"9007199254740993", "-9223372036854775808", "18446744073709551615"}) {
        SCOPED_TRACE(entero);
        BaseBean b;
        b.deserialize((std::string("{\"n\":") + entero + "}").c_str());
        BaseBean pasado;
        pasado.deserialize(b.serialize().c_str());
        // Position 1 is right after the opening brace. The comma makes sure that the number ends
        // there, and it is present because the common keys follow.
        EXPECT_EQ(pasado.serialize().find(std::string("\"n\":") + entero + ","), 1u);
    }
}

// Only an absent key falls back to the stored id, which itself reads -1 when missing. A key that
// is present with the text "abc" gives 0, even though 77 is stored.
TEST_F(BeanTest, UserIdFallsBackToTheStoredOwnIdOnlyWhenAbsent) {
    BaseBean b;
    EXPECT_EQ(b.getIdUsuario(), -1) << "no stored id";
    BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 77);
    EXPECT_EQ(b.getIdUsuario(), 77);
    b.deserialize(R"({"idUsuario":"abc"})");
    EXPECT_EQ(b.getIdUsuario(), 0) << "present but unreadable";
    b.setIdUsuario(12);
    EXPECT_EQ(b.getIdUsuario(), 12);
    b.setIdFb("1234567890");
    EXPECT_STREQ(b.getString("idFB"), "1234567890");
}

// Parse, write, parse, write: the two writes must be equal, and nothing may crash,
// whatever the input.
TEST_F(BeanTest, RoundTripOfNastyInputsIsStable) {
    const std::vector<std::string> inputs = {
        R"({})",
        R"({"a":"\u00e9\u20ac\ud83d\ude00","b":"\u0000x","c":"\/\b\f\n\r\t"})",
        "{\"raw\":\"\xff\xfe invalid utf-8 \xc3\"}",
        R"({"n":[0,-0,1e308,-1e308,5e-324,2.2250738585072011e-308,0.1,123456789012345678901234567890]})",
        R"({"i":[2147483647,-2147483648,9223372036854775807,-9223372036854775808,18446744073709551615]})",
        R"({"z":[0e50,-0e-30,0.000000000000000000000000,0E400,1e-400]})",
        R"({"":"empty key","a":{"":{"":[]}}})",
        R"({"x":1,"x":2,"x":{"x":3}})",
        R"({"token":"t","version":5,"deviceID":null,"accion":"login","version":"9"})",
        R"([1,2,3])",
        R"("solo un texto")",
        R"(12345)",
        R"(null)",
        "{\"deep\":" + std::string(30, '[') + std::string(30, ']') + "}",
        "{\"long\":\"" + std::string(100000, 'x') + "\"}",
        R"({"bad":)",
        R"({"a":1}{"b":2})",
        "\xef\xbb\xbf{\"bom\":1}",
        R"({"lone":"\ud800"})",
        R"(   {"spaces" : [ 1 , 2 ]   }   )",
    };
    for (const auto& in : inputs) {
        SCOPED_TRACE(in.substr(0, 80));
        BaseBean first;
        // An unreadable input leaves the bean empty, and serialize then writes just the common
        // keys. The second parse therefore has valid text to read for good and bad inputs alike.
        first.deserialize(in.c_str());
        const std::string w1 = first.serialize();
        BaseBean second;
        second.deserialize(w1.c_str());
        EXPECT_FALSE(second.parseFallido()) << "our own output always parses";
        const std::string w2 = second.serialize();
        EXPECT_EQ(w1, w2);
    }
}

}  // namespace
