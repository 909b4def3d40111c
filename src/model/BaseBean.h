#pragma once
// A bean: one JSON object exchanged with the game server (or with the other player),
// with typed access to its members by key. A bean keeps no fields of its own: every
// field is a member of `documento`.
//
// Reading never fails and never crashes, whatever the JSON holds:
//   integer  absent: 0; a JSON integer: its value (beyond 32 bits: the nearest end);
//            a text: its leading decimal integer (leading blanks and one sign allowed,
//            digits up to the first non-digit, no digits 0); anything else 0.
//   boolean  absent: false; a JSON boolean: its value; a JSON integer: not 0; a text:
//            its leading integer is not 0 (so "1" is true, "true" false); else false.
//   text     a text: that text, a pointer into the document valid until the bean
//            changes or dies; anything else "".
//   array    count: its number of elements, 0 when absent or not an array.
// A document that is not an object (an answer that parsed as an array or a number)
// reads as an empty object; the first setter turns it into one.
//
// Setting a key removes every member of that name first (the object's last member
// takes the removed one's place) and appends the key with its new value, so the
// setter's key is always the last member.
#include <rapidjson/document.h>

#include <cstddef>
#include <initializer_list>
#include <string>

#include "eng/ref.h"

class BaseBean : public eng::Ref {
public:
    BaseBean();
    ~BaseBean() override;

    // The request body: appends "version", "deviceID" and "token" (each once, as the
    // last three members, in this order) and writes compact JSON. Changes the document.
    virtual std::string serialize();
    // Parses an answer. On success its value replaces the whole document; on failure
    // the document keeps what it held and the failure is remembered. Nesting deeper
    // than PROFUNDIDAD_MAXIMA counts as a failure. A null text fails.
    virtual void deserialize(const char* text);

    // The answer's verdict: true only when the last parse succeeded, the document is an
    // object and "correcto" is the text "true".
    bool getCorrecto() const;
    // "ERROR_CONEXION" when the last parse failed, the document is not an object or
    // "mensaje" is absent or not a text; otherwise the "mensaje" text.
    const char* getMensaje() const;

    void setIdUsuario(int idUsuario);
    // The integer rule, except that an absent key gives the stored own user id (-1 when none).
    int getIdUsuario() const;
    void setIdFb(const char* idFB);
    bool getAutomata() const;

    // --- access by key ---
    bool has(const char* key) const;
    int getInt(const char* key) const;
    bool getBool(const char* key) const;
    const char* getString(const char* key) const;
    int countArray(const char* key) const;
    // Element i of the array under key, or null (absent, not an array, i out of range).
    const rapidjson::Value* elemento(const char* key, int i) const;
    // The member's value, or null when absent (or the document is not an object).
    const rapidjson::Value* miembro(const char* key) const;

    void setInt(const char* key, int value);
    void setBool(const char* key, bool value);
    void setString(const char* key, const char* value);  // null is stored as ""
    void setString(const char* key, const std::string& value);
    // Removes every member of that name, the last member taking each one's place.
    void quitar(const char* key);

    // Whether the last deserialize() failed.
    bool parseFallido() const { return parseFallido_; }

    // --- the trust boundary of a server answer ---
    // Whether the counts and ids of a parsed answer can be what they stand for; each
    // typed bean names its own. An answer that fails is logged and forgotten as an
    // unreadable one: its document emptied and its parse marked failed, so its verdict
    // is a refusal with "ERROR_CONEXION" and nothing of it can be read or stored.
    bool aceptarValores();

    // --- the same rules on any JSON value (elements of lists) ---
    static int enteroDe(const rapidjson::Value* v);
    static bool booleanoDe(const rapidjson::Value* v);
    static const char* textoDe(const rapidjson::Value* v);
    // A member of an object value, or null (absent, or v is not an object).
    static const rapidjson::Value* miembroDe(const rapidjson::Value* v, const char* key);
    // The leading decimal integer of a text (null gives 0; overflow gives the nearest end).
    static int enteroDeTexto(const char* s);
    // Whether a count or an id, as it came, lies in 0 .. 2^31 - 1: a JSON integer or a
    // text whose leading integer is outside is out of range. Absent, or of any other
    // type (which the integer rule reads as 0), it is not.
    static bool enRango(const rapidjson::Value* v);

    // Deepest nesting of arrays and objects accepted from outside. The game's own
    // records nest three deep; the bound keeps both reading and writing back shallow.
    static constexpr int PROFUNDIDAD_MAXIMA = 32;
    // Parses text into doc. On success doc holds the new value and the answer is true;
    // otherwise doc is left as it was (and, when registrar, the reason is logged). The
    // text is length bytes followed by a terminating zero byte (a C string, or a
    // std::string's c_str()); a zero byte inside it makes it unreadable.
    static bool parsear(rapidjson::Document& doc, const char* text, std::size_t length, bool registrar = true);
    // Compact JSON; UTF-8 is written as it is.
    static std::string escribir(const rapidjson::Value& v);

    // The JSON object. Public so that screens can hand it to the library directly;
    // prefer the accessors above.
    rapidjson::Document documento;

protected:
    // The key of the first count or id of the answer out of range (a list's field as
    // "lista.campo"), or empty when all are in range. The base has none.
    virtual std::string fueraDeRango() const { return std::string(); }
    // The first of these keys whose value is out of range, or empty.
    std::string claveFueraDeRango(std::initializer_list<const char*> claves) const;
    // The first element of the list under `lista` whose `campo` (null: the element
    // itself) is out of range, named "lista.campo", or empty.
    std::string filaFueraDeRango(const char* lista, const char* campo) const;

    // Makes the document an object (an empty one when it held anything else).
    rapidjson::Value& objeto();
    // Removes the members of that name keeping the others in their order.
    void borrarEnOrden(const char* key);
    // The base serialize steps without writing: the common fields, with or without the token.
    void ponerCamposComunes(bool conToken);
    void marcarParse(bool fallido) { parseFallido_ = fallido; }

private:
    bool parseFallido_ = false;
};
