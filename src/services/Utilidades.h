#pragma once
// Stateless helpers shared by every screen: the local-settings cipher, the common
// check of a server answer, texts by language, UI helpers, string helpers.
// Each group lives in its own .cpp file.
#include <rapidjson/fwd.h>

#include <string>
#include <vector>

#include "eng/types.h"
#include "eng/value.h"

class BaseBean;
namespace eng {
class EditBox;
class HttpResponse;
class Node;
class Sprite;
}

class Utilidades {
public:
    // --- Local-settings cipher (UtilidadesCifrado.cpp) ---
    // The stored form of a local-settings key or value: XXTEA over the text's bytes with
    // the length word appended, under the first 16 bytes of the deployment's settings
    // key, then base64. The empty text stays empty.
    static std::string encriptar(const std::string& texto);
    // The inverse. A text that cannot be deciphered (bad base64, wrong key, length word
    // out of range) gives the empty text here; the two-result form tells it apart.
    static std::string desencriptar(const std::string& cifrado);
    static bool desencriptar(const std::string& cifrado, std::string& texto);

    // --- Server answers (UtilidadesRespuesta.cpp) ---
    // The common check of every answer of the game server. Throws MensajeError
    // "ERROR_CONEXION" when there is no response, the exchange failed or the answer is
    // empty; otherwise parses the answer into the bean (its own deserialize), refuses an
    // accepted answer whose counts or ids are out of range as unreadable
    // (BaseBean::aceptarValores), stores a
    // non-empty "newToken" as the session token, and accepts the answer when "correcto"
    // is the text "true" (answers true). A refusal throws, when lanzar, the text of
    // "old_token" in the device language for an expired session or else the bean's
    // getMensaje() ("ERROR_CONEXION" for an unreadable answer); without lanzar it
    // answers false.
    static bool recibirDatos(eng::HttpResponse* response, BaseBean* bean, bool lanzar);
    // A request or answer text as it may be logged: the values of "token", "newToken",
    // "pass", "passNuevo" and a question's "respuesta" (at any depth) replaced by "***".
    static std::string textoSinSecretos(const std::string& texto);
    // The same for a value already read: written with those values left out.
    static std::string textoSinSecretos(const rapidjson::Value& valor);

    // --- Texts, UI and string helpers (UtilidadesTextos.cpp, UtilidadesUI.cpp) ---
    // Texts by language. The table ("idiomas/string_es.plist" when the device language
    // is Spanish, else "idiomas/string_en.plist") is read at the first lookup that finds
    // `diccionario` empty, so a missing table is tried again at the next lookup; once
    // read it stays for the run. A key without a text, or with an empty one, gives the
    // key itself (unformatted in the forms with arguments).
    static eng::ValueMap diccionario;
    static std::string obtenerCadenaIdioma(const std::string& clave);
    // The key's text used as a format for text arguments: each "%s" takes the next
    // argument and "%%" is a percent sign. Any other "%" sequence, and a "%s" beyond the
    // arguments given, stays as written, so a table text can never read past its
    // arguments.
    static std::string obtenerCadenaIdioma(const std::string& clave, const std::string& arg1);
    static std::string obtenerCadenaIdioma(const std::string& clave, const std::string& arg1,
                                           const std::string& arg2);
    // Whether the device language is Spanish ("es", "es-ES", "es_MX"...).
    static bool idiomaEspanol();
    // Forgets the table read so far (the next lookup reads it again); for tests and a
    // change of language.
    static void olvidarDiccionario();

    // Sprites and frame animations from sprite sheets.
    // A sprite of that frame of the frame cache; a frame no loaded sheet has is logged and
    // the sprite is made from the image file of that name instead.
    static eng::Sprite* createImgDePlist(const std::string& nombreFrame);
    // Loads a sprite sheet (plist and texture) into the frame cache.
    static void crearFicheroPlist(const std::string& fichero);
    // Frames "<nombre>_1.png" .. "<nombre>_<frames>.png" of a loaded sheet, shown once at
    // `delay` seconds a frame by a sprite added to `capa` at `z`, which then removes
    // itself. Answers the sprite (nullptr without a layer).
    static eng::Sprite* mostrarAnimacion(eng::Node* capa, const std::string& nombre, eng::Vec2 posicion,
                                         int frames, float delay, int z);
    // The same frames repeated for ever; the sprite stays until its parent removes it.
    static eng::Sprite* mostrarAnimacionInfinita(eng::Node* capa, const std::string& nombre,
                                                 eng::Vec2 posicion, int frames, float delay, int z);
    // The press feedback of a button: up by 0.2 over its scale in 0.05 s and back in
    // 0.05 s. A press during a press starts again from the scale the node had before the
    // first one, so quick taps never leave it enlarged.
    static void animacionBoton(eng::Node* nodo);
    // The tag of the press action on a node.
    static constexpr int TAG_ANIMACION_BOTON = 0x5b07;

    // The styled edit box of the account screens. tipo 1: masked password; tipo 2: the
    // e-mail keyboard; any other: plain text. The caller adds it to its screen.
    static eng::EditBox* campoInput(const std::string& placeholder, eng::Vec2 posicion, eng::Size tamano,
                                    int maxLongitud, int tipo);

    // String helpers.
    // Removes the space characters (only ' ') at both ends, in place; answers the text.
    static std::string& trim(std::string& texto);
    // The pieces between the separators, the one after the last included; empty pieces
    // only when conVacios. An empty separator gives the whole text.
    static std::vector<std::string> split(const std::string& texto, const std::string& separador,
                                          bool conVacios);
    // The integers of a separator-terminated list ("1,2,3,"): a last piece without a
    // separator after it is not read; a piece that does not start with a number reads 0
    // (leading blanks skipped); values beyond the int range are clamped to it.
    static std::vector<int> stringToVectorInt(const std::string& texto, char separador);
    // The pieces between separators; an empty piece before a separator is kept, the piece
    // after the last separator only when it is not empty.
    static std::vector<std::string> stringToVectorString(const std::string& texto, char separador);
    // The decimal text with "." between groups of three digits: 1.234.567; a sign never
    // gets a mark right after it (-123, -1.234).
    static std::string formatearNumero(int numero);
    // True only when the text is not null, starts with an ASCII letter, holds "@" and
    // ".", its last "." stands after its last "@" and is not the last character.
    static bool isValidEmailAddress(const char* texto);
    static bool isValidEmailAddress(const std::string& texto) { return isValidEmailAddress(texto.c_str()); }
    // Whether the text starts with the prefix, the text's ASCII letters read in lower case
    // (the prefix is written in lower case: "http://").
    static bool empiezaPorSinMayusculas(const std::string& texto, const char* prefijo);

    // Messages and effects.
    // The analytics event: "trackGoogleAnalytics" with "myId" = the event name.
    static void trackGoogleAnalytics(const std::string& evento);
    // One rocket of the celebration fireworks, from `origen` to `destino` on `capa`.
    static void cohete(eng::Node* capa, eng::Vec2 origen, eng::Vec2 destino);
    // Opens a web address that came from outside (the server, the Java layer) in the
    // browser or store only when it is an http or https address; anything else is
    // logged and refused. Answers whether it was opened.
    static bool abrirDireccionWeb(const std::string& direccion);
    // Whether a text is an http:// or https:// address with a host.
    static bool esDireccionWeb(const std::string& direccion);
};
