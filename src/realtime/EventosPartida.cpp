/*
 * Turns payloads from the other device into values the game can use, or refuses them with a
 * reason. A reader takes its fields from the table one after another, stops at the first bad one,
 * and writes its outputs after the last check, so a refused payload leaves the caller's values as
 * they were. Match records go through limpiarPartida, which parses, checks, strips and writes them
 * out again. In the other direction sinDatosPrivados strips the own record before sending. The
 * functions share constants but no mutable state.
 */
#include "realtime/EventosPartida.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "model/Pregunta.h"
#include "rapidjson/document.h"
#include "rapidjson/stringbuffer.h"
#include "rapidjson/writer.h"

using platform::rt::Table;
using platform::rt::Value;

namespace {

// Fields of a match record a peer may not set (see limpiarPartida).
const char* const kCamposAjenos[] = {"token", "newToken", "deviceID", "contrarios",
                                     "tachados", "nombres", "puntos_tachados", "numGanados"};
// The shorter list for the outgoing record. The ladder's lists and the count of wins are not
// removed there; a receiver drops them through kCamposAjenos.
const char* const kCamposPrivados[] = {"token", "newToken", "deviceID"};

// Integer fields of a record and the range a sound record keeps them in.
struct CampoEntero {
    const char* nombre;
    // Both ends belong to the range: "vidas1" may be 0 or 3, while 4 or -1 refuses the record.
    std::int64_t minimo;
    std::int64_t maximo;
};
const CampoEntero kEnteros[] = {
    {"idPartida", 0, INT32_MAX}, {"idUsuario", 0, INT32_MAX}, {"vidas1", 0, 3},       {"vidas2", 0, 3},
    {"ganador", INT32_MIN, INT32_MAX}, {"miTurno", 0, 1},     {"master", 0, 1},       {"ronda", 0, INT32_MAX},
    {"peticion", 0, INT32_MAX},  {"numAciertos", 0, INT32_MAX}, {"hayFallo", INT32_MIN, INT32_MAX},
};

// A null value reads as "nothing", so a missing key gives a reason such as "key 4 (letter) is
// nothing, not a text".
const char* tipoDe(const Value* v) { return v ? Value::typeName(v->type()) : "nothing"; }

// "key 4 (letter)": how the reasons name an event key.
std::string nombreDeClave(int clave, const char* nombre) {
    return "key " + std::to_string(clave) + " (" + nombre + ")";
}

// The text under an event key, or null with the reason.
const std::string* textoDeClave(const Table& t, int clave, const char* nombre, std::string& motivo) {
    const auto* texto = t.getText(clave);
    if (!texto) motivo = nombreDeClave(clave, nombre) + " is " + tipoDe(t.find(clave)) + ", not a text";
    return texto;
}

// The id above 0 under an event key, or null with the reason.
const std::int32_t* idDeClave(const Table& t, int clave, const char* nombre, std::string& motivo) {
    const auto* id = t.getInt(clave);
    if (!id) {
        motivo = nombreDeClave(clave, nombre) + " is " + tipoDe(t.find(clave)) + ", not an int";
        return nullptr;
    }
    if (*id <= 0) {
        motivo = nombreDeClave(clave, nombre) + " is not above 0";
        return nullptr;
    }
    return id;
}

// Nesting of a parsed document, walked without recursion so that a deep document from a
// peer cannot exhaust the stack; stops counting past `tope`.
int profundidad(const rapidjson::Value& raiz, int tope) {
    // Each entry is a value still to visit with its depth, the root being 1. A record object
    // holding a "preguntas" array of question objects gives 3; the texts inside add no level.
    std::vector<std::pair<const rapidjson::Value*, int>> pila{{&raiz, 1}};
    int maxima = 0;
    while (!pila.empty()) {
        // The pair is copied out before pop_back destroys it and before new entries can move the
        // vector's storage.
        auto [v, d] = pila.back();
        pila.pop_back();
        if (!v->IsObject() && !v->IsArray()) continue;
        if (d > maxima) maxima = d;
        // Children are one deeper than their parent, so the first depth past the limit is tope +
        // 1. Callers therefore test for a result greater than the limit.
        if (maxima > tope) return maxima;
        if (v->IsObject()) {
            for (auto it = v->MemberBegin(); it != v->MemberEnd(); ++it) pila.emplace_back(&it->value, d + 1);
        } else {
            for (auto it = v->Begin(); it != v->End(); ++it) pila.emplace_back(&*it, d + 1);
        }
    }
    return maxima;
}

// Removes every member of that name: a JSON object may hold a name more than once, and
// the library's removal takes only the first.
void quitarTodos(rapidjson::Value& objeto, const char* nombre) {
    while (objeto.RemoveMember(nombre)) {
    }
}

// A question field as the board reads it: its text, or "" for anything else.
std::string textoPregunta(const rapidjson::Value& p, const char* campo) {
    auto it = p.FindMember(campo);
    if (it == p.MemberEnd() || !it->value.IsString()) return std::string();
    // The explicit length keeps text after an embedded zero byte, so that textoValido sees the
    // zero and refuses it instead of judging a shortened text.
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

// Passing the allocator makes the document copy each text. Without the copy its values would point
// into strings that limpiarPreguntas destroys at the end of each turn of its loop.
rapidjson::Value preguntaLimpia(const std::string& pregunta, const std::string& respuesta, const std::string& media,
                                rapidjson::Document::AllocatorType& a) {
    rapidjson::Value q(rapidjson::kObjectType);
    q.AddMember("pregunta", rapidjson::Value(pregunta.c_str(), static_cast<rapidjson::SizeType>(pregunta.size()), a), a);
    q.AddMember("respuesta", rapidjson::Value(respuesta.c_str(), static_cast<rapidjson::SizeType>(respuesta.size()), a),
                a);
    q.AddMember("respuestaMedia", rapidjson::Value(media.c_str(), static_cast<rapidjson::SizeType>(media.size()), a), a);
    return q;
}

// The list of questions must be readable as a whole; a question that cannot be played
// (Pregunta::jugable) is emptied in place rather than refusing the record, so that the
// list keeps its length and both devices, each skipping unplayable questions by the same
// rule, stay on the same round.
bool limpiarPreguntas(rapidjson::Value& preguntas, rapidjson::Document::AllocatorType& a, std::string& motivo) {
    if (!preguntas.IsArray()) {
        motivo = "\"preguntas\" is not an array";
        return false;
    }
    if (preguntas.Empty()) {
        motivo = "\"preguntas\" is empty";
        return false;
    }
    if (preguntas.Size() > EventosPartida::MAX_PREGUNTAS) {
        motivo = "too many questions (" + std::to_string(preguntas.Size()) + ")";
        return false;
    }
    for (auto& p : preguntas.GetArray()) {
        std::string texto, respuesta, media;
        // An entry that is no object, such as the number 5, leaves all three texts empty. Its
        // empty answer then fails Pregunta::jugable, so it comes out as an emptied question like
        // any other unplayable one.
        if (p.IsObject()) {
            texto = textoPregunta(p, "pregunta");
            respuesta = textoPregunta(p, "respuesta");
            media = textoPregunta(p, "respuestaMedia");
        }
        if (!Pregunta::jugable(texto, respuesta, media)) {
            texto.clear();
            respuesta.clear();
            media.clear();
        }
        // The whole entry is replaced, which also drops any further members the peer put in it.
        // With ten questions and a bad third one the list still has ten, so "ronda" 3 points at
        // the same question as before.
        p = preguntaLimpia(texto, respuesta, media, a);
    }
    return true;
}

}  // namespace

bool EventosPartida::textoValido(const std::string& s, std::size_t minimo, std::size_t maximo, bool sinComa) {
    if (s.size() < minimo || s.size() > maximo) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    // The step depends on the character's length, so i is advanced in the body, by 1 for ASCII and
    // by largo otherwise.
    for (std::size_t i = 0; i < n;) {
        unsigned char c = p[i];
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7f || (sinComa && c == ',')) return false;
            ++i;
            continue;
        }
        std::size_t largo;
        std::uint32_t cp;
        // The first byte gives the length and the top bits of the code point; each following byte
        // adds six. For 0xC3 0xB1, cp starts as 3 and becomes (3 << 6) | 0x31 = 0xF1.
        if ((c & 0xe0) == 0xc0) {
            largo = 2;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            largo = 3;
            cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            largo = 4;
            cp = c & 0x07;
        } else {
            // A continuation byte with no first byte before it, or a byte from 0xF8 up, ends here.
            return false;
        }
        // Must come before the inner loop, which would otherwise read past the end when the text
        // stops in the middle of a character.
        if (i + largo > n) return false;
        for (std::size_t k = 1; k < largo; ++k) {
            if ((p[i + k] & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3f);
        }
        // The smallest code point that needs each length, indexed by largo. It refuses overlong
        // forms: 0xC0 0xAC decodes to 0x2C, a comma that the ASCII branch would not have seen, and
        // 0x2C is below 0x80.
        static const std::uint32_t kMinimo[] = {0, 0, 0x80, 0x800, 0x10000};
        // Four bytes can encode more than Unicode's last code point, and the surrogate range is
        // not valid in UTF-8.
        if (cp < kMinimo[largo] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        if (cp >= 0x80 && cp < 0xa0) return false;  // C1 control characters
        i += largo;
    }
    return true;
}

bool EventosPartida::limpiarPartida(const std::string& json, std::string& limpio, std::string& motivo) {
    // Tested before parsing, so an oversized text costs no parsing work.
    if (json.size() > MAX_JSON) {
        motivo = "match record of " + std::to_string(json.size()) + " bytes is too long";
        return false;
    }
    rapidjson::Document doc;
    // The iterative flag keeps the parser from recursing on nested input, since the depth is
    // checked only afterwards. The encoding flag makes broken UTF-8 inside strings a parse error.
    doc.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(json.data(), json.size());
    if (doc.HasParseError()) {
        motivo = "match record is not valid JSON";
        return false;
    }
    if (!doc.IsObject()) {
        motivo = "match record is not a JSON object";
        return false;
    }
    // Has to precede the writing below, because Accept recurses once per level.
    if (profundidad(doc, MAX_PROFUNDIDAD_JSON) > MAX_PROFUNDIDAD_JSON) {
        motivo = "match record nests too deep";
        return false;
    }
    // Done before the lookups below keep any iterator, since RemoveMember moves the last member
    // into the gap. Whatever type these fields have, they are dropped and not judged.
    for (const char* campo : kCamposAjenos) quitarTodos(doc, campo);
    for (const auto& e : kEnteros) {
        auto it = doc.FindMember(e.nombre);
        if (it == doc.MemberEnd()) continue;
        // The type test comes first because GetInt64 requires an integer. A text "3" or a number
        // written 3.0 fails it; an absent field was already let through.
        if (!it->value.IsInt64() || it->value.GetInt64() < e.minimo || it->value.GetInt64() > e.maximo) {
            motivo = std::string("\"") + e.nombre + "\" is not an integer in range";
            return false;
        }
    }
    auto nombre = doc.FindMember("nombre");
    if (nombre != doc.MemberEnd()) {
        // An empty name passes here, but a comma refuses the record, whereas leerUnido mends the
        // name it receives.
        if (!nombre->value.IsString() ||
            !textoValido(std::string(nombre->value.GetString(), nombre->value.GetStringLength()), 0, MAX_NOMBRE, true)) {
            motivo = "\"nombre\" is not a valid name";
            return false;
        }
    }
    for (const char* campo : {"idioma", "idFB"}) {
        auto it = doc.FindMember(campo);
        if (it == doc.MemberEnd()) continue;
        const std::size_t tope = std::strcmp(campo, "idioma") == 0 ? MAX_IDIOMA : MAX_ID_FB;
        if (!it->value.IsString() ||
            !textoValido(std::string(it->value.GetString(), it->value.GetStringLength()), 0, tope, true)) {
            motivo = std::string("\"") + campo + "\" is not a valid text";
            return false;
        }
    }
    auto aleatoria = doc.FindMember("aleatoria");
    if (aleatoria != doc.MemberEnd() && !aleatoria->value.IsBool()) {
        motivo = "\"aleatoria\" is not a boolean";
        return false;
    }
    auto preguntas = doc.FindMember("preguntas");
    if (preguntas == doc.MemberEnd()) {
        motivo = "match record has no questions";
        return false;
    }
    // Replaces entries inside the array without adding or removing members of the record, so the
    // iterator stays usable below.
    if (!limpiarPreguntas(preguntas->value, doc.GetAllocator(), motivo)) return false;
    auto ronda = doc.FindMember("ronda");
    // Rounds count from 0: with 10 questions, 9 is the last one accepted. GetInt64 needs no type
    // test here because the kEnteros loop has already refused a "ronda" that is not an integer.
    if (ronda != doc.MemberEnd() && ronda->value.GetInt64() >= static_cast<std::int64_t>(preguntas->value.Size())) {
        motivo = "\"ronda\" is past the last question";
        return false;
    }
    // Walks all members because FindMember would reach only the first of several with this name. A
    // record without "master" does not gain one.
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it)
        if (it->name == "master") it->value.SetInt(0);

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // The reader takes 2e308 as infinity, which the writer refuses half-way: what it had
    // written by then is no record at all.
    if (!doc.Accept(writer)) {
        motivo = "match record holds a number beyond the range of a double";
        return false;
    }
    limpio.assign(buffer.GetString(), buffer.GetSize());
    return true;
}

std::string EventosPartida::sinDatosPrivados(const std::string& json) {
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
    if (doc.HasParseError() || !doc.IsObject() || profundidad(doc, 64) > 64) return json;
    // Repeated names are removed too, so no second "token" stays in the text that is written out.
    for (const char* campo : kCamposPrivados) quitarTodos(doc, campo);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string EventosPartida::limpiarNombre(const std::string& nombre) {
    std::string limpio;
    limpio.reserve(nombre.size());
    // Working byte by byte cannot split a character, because in UTF-8 a comma's byte never occurs
    // inside a multi-byte one.
    for (char c : nombre)
        if (c != ',') limpio += c;
    if (limpio.size() > MAX_NOMBRE) {
        // Cut on a character boundary, never inside a multi-byte character.
        std::size_t corte = MAX_NOMBRE;
        while (corte > 0 && (static_cast<unsigned char>(limpio[corte]) & 0xc0) == 0x80) --corte;
        // For 63 ASCII letters and a two-byte character, 65 bytes in all, byte 64 is a
        // continuation byte, so the cut moves back to 63 and drops that character whole.
        limpio.resize(corte);
    }
    // Comes last because removing commas can itself empty the name: ",,," ends as "?".
    if (limpio.empty()) limpio = NOMBRE_VACIO;
    return limpio;
}

bool EventosPartida::leerUnido(const Table& t, int& idUsuario, std::string& nombre, std::string& idFb,
                               std::string& motivo) {
    const auto* id = idDeClave(t, CLAVE_ID_USUARIO, "user id", motivo);
    if (!id) return false;
    const auto* n = textoDeClave(t, CLAVE_NOMBRE, "name", motivo);
    if (!n) return false;
    // The name goes into the ladder's comma-separated list of names: a comma, an empty
    // name or a long one is mended here rather than the whole set-up dropped.
    std::string limpio = limpiarNombre(*n);
    // After limpiarNombre the length and the commas already fit, so what can still fail is the
    // encoding or a control character, as the reason says.
    if (!textoValido(limpio, 1, MAX_NOMBRE, true)) {
        motivo = "key 2 (name) is not UTF-8 or holds control characters";
        return false;
    }
    std::string fb;
    // Uses find so that an absent key, which leaves the id empty, can be told from a value of the
    // wrong type, which is refused.
    if (const auto* v = t.find(CLAVE_ID_FB)) {
        const auto* f = v->asText();
        if (!f) {
            motivo = std::string("key 3 (Facebook id) is ") + tipoDe(v) + ", not a text";
            return false;
        }
        if (!textoValido(*f, 0, MAX_ID_FB, true)) {
            motivo = "key 3 (Facebook id) is too long or holds a comma or control characters";
            return false;
        }
        fb = *f;
    }
    idUsuario = *id;
    nombre = std::move(limpio);
    idFb = std::move(fb);
    return true;
}

bool EventosPartida::leerEmpezar(const Table& t, std::string& json, int& idPartida, std::string& motivo) {
    const auto* texto = textoDeClave(t, CLAVE_JSON, "match record", motivo);
    if (!texto) return false;
    // The id is checked before the record, so a bad id is refused without parsing the JSON.
    const auto* id = idDeClave(t, CLAVE_ID_PARTIDA, "match id", motivo);
    if (!id) return false;
    std::string limpio;
    if (!limpiarPartida(*texto, limpio, motivo)) return false;
    json = std::move(limpio);
    idPartida = *id;
    return true;
}

bool EventosPartida::leerMovimiento(const Table& t, bool& acertado, bool& cambioTurno, std::string& motivo) {
    const auto* a = t.getBool(CLAVE_ACERTADO);
    const auto* c = t.getBool(CLAVE_CAMBIO_TURNO);
    // A null pointer means a missing key or a wrong type; a bool that is false is a valid value
    // and passes.
    if (!a || !c) {
        motivo = std::string("keys 8 and 5 must be bools; they are ") + tipoDe(t.find(CLAVE_ACERTADO)) + " and " +
                 tipoDe(t.find(CLAVE_CAMBIO_TURNO));
        return false;
    }
    acertado = *a;
    cambioTurno = *c;
    return true;
}

bool EventosPartida::leerPreguntas(const Table& t, std::string& json, std::string& motivo) {
    const auto* texto = textoDeClave(t, CLAVE_JSON, "match record", motivo);
    if (!texto) return false;
    std::string limpio;
    // Cleaned into a local first, so json changes only on success.
    if (!limpiarPartida(*texto, limpio, motivo)) return false;
    json = std::move(limpio);
    return true;
}

bool EventosPartida::leerLetra(const Table& t, std::string& letra, std::string& motivo) {
    const auto* texto = textoDeClave(t, CLAVE_JSON, "letter", motivo);
    if (!texto) return false;
    // An empty text gives a zero byte, so index 0 is not taken for a letter; the size test below
    // then refuses it.
    const char c = texto->empty() ? '\0' : (*texto)[0];
    // Upper case is accepted here although Pregunta::tecleable takes only lower case. A letter
    // such as "ñ" is two bytes in UTF-8 and fails the size test.
    const bool tecla = texto->size() == 1 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
    if (*texto != "BORRAR" && !tecla) {
        motivo = "key 4 (letter) is neither \"BORRAR\" nor one letter or digit";
        return false;
    }
    letra = *texto;
    return true;
}
