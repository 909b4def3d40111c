// Texts by language and the string helpers of Utilidades.
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "eng/device.h"
#include "eng/file_utils.h"
#include "services/Utilidades.h"

eng::ValueMap Utilidades::diccionario;

namespace {

// The language is looked at only when a load happens, so a later change of device language shows
// up only after olvidarDiccionario has emptied the table.
void cargarDiccionarioSiVacio() {
    if (!Utilidades::diccionario.empty()) return;
    const char* tabla = Utilidades::idiomaEspanol() ? "idiomas/string_es.plist" : "idiomas/string_en.plist";
    Utilidades::diccionario = eng::FileUtils::instance().valueMapFromFile(tabla);
}

// The text of the key; false when the table has none (or an empty one, or a value
// that is not a text).
bool textoDe(const std::string& clave, std::string& texto) {
    cargarDiccionarioSiVacio();
    auto it = Utilidades::diccionario.find(clave);
    // The type is tested before the text is taken, so a number or a nested map under the key
    // counts as no text and the caller falls back to the key.
    if (it == Utilidades::diccionario.end() || !it->second.isString()) return false;
    texto = it->second.asString();
    return !texto.empty();
}

// A printf-style format with text arguments only: "%s" takes the next argument, "%%"
// is a percent sign; anything else is copied as it stands.
std::string formatear(const std::string& formato, const std::vector<const std::string*>& args) {
    std::string out;
    out.reserve(formato.size() + 32);
    std::size_t siguiente = 0;
    // The format "%s de %s: 100%%" with "3" and "5" gives "3 de 5: 100%". Arguments are appended
    // to the output and not scanned again, so a "%s" inside an argument stays as it is.
    for (std::size_t i = 0; i < formato.size(); ++i) {
        char c = formato[i];
        // The length test keeps formato[i + 1] inside the text; a "%" in last place is simply
        // copied.
        if (c == '%' && i + 1 < formato.size()) {
            char d = formato[i + 1];
            if (d == '%') {
                out += '%';
                ++i;
                continue;
            }
            // Once the arguments run out this fails, the "%" is copied below and the "s" follows
            // on the next turn.
            if (d == 's' && siguiente < args.size()) {
                out += *args[siguiente++];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// The arguments are borrowed as pointers, so they must outlive the call; the public forms pass the
// addresses of their own parameters, which do.
std::string textoFormateado(const std::string& clave, const std::vector<const std::string*>& args) {
    std::string texto;
    return textoDe(clave, texto) ? formatear(texto, args) : clave;
}

}  // namespace

std::string Utilidades::obtenerCadenaIdioma(const std::string& clave) {
    std::string texto;
    return textoDe(clave, texto) ? texto : clave;
}

std::string Utilidades::obtenerCadenaIdioma(const std::string& clave, const std::string& arg1) {
    return textoFormateado(clave, {&arg1});
}

std::string Utilidades::obtenerCadenaIdioma(const std::string& clave, const std::string& arg1,
                                            const std::string& arg2) {
    return textoFormateado(clave, {&arg1, &arg2});
}

// The third character must be missing or a separator, so "ES-mx" passes and "est" does not. The
// casts to unsigned char are needed because tolower is undefined for negative values.
bool Utilidades::idiomaEspanol() {
    std::string idioma = eng::Device::language();
    return idioma.size() >= 2 && std::tolower(static_cast<unsigned char>(idioma[0])) == 'e' &&
           std::tolower(static_cast<unsigned char>(idioma[1])) == 's' &&
           (idioma.size() == 2 || idioma[2] == '-' || idioma[2] == '_');
}

void Utilidades::olvidarDiccionario() { diccionario.clear(); }

std::string& Utilidades::trim(std::string& texto) {
    std::size_t fin = texto.find_last_not_of(' ');
    // An empty text or one of spaces only ends here; past this point a character other than a
    // space exists, so both erases have a valid position.
    if (fin == std::string::npos) {
        texto.clear();
        return texto;
    }
    texto.erase(fin + 1);
    texto.erase(0, texto.find_first_not_of(' '));
    return texto;
}

std::vector<std::string> Utilidades::split(const std::string& texto, const std::string& separador,
                                           bool conVacios) {
    std::vector<std::string> piezas;
    if (separador.empty()) {
        piezas.push_back(texto);
        return piezas;
    }
    std::size_t inicio = 0;
    while (true) {
        std::size_t pos = texto.find(separador, inicio);
        // For "a,,b," and "," the pieces are "a", "", "b" and "", or just "a" and "b" without
        // conVacios. After a final separator inicio equals the size, which substr accepts and
        // answers with an empty text.
        std::string pieza = texto.substr(inicio, pos == std::string::npos ? std::string::npos : pos - inicio);
        if (conVacios || !pieza.empty()) piezas.push_back(pieza);
        if (pos == std::string::npos) break;
        inicio = pos + separador.size();
    }
    return piezas;
}

std::vector<int> Utilidades::stringToVectorInt(const std::string& texto, char separador) {
    std::vector<int> numeros;
    std::size_t inicio = 0;
    while (true) {
        std::size_t pos = texto.find(separador, inicio);
        // Whatever follows the last separator is dropped here: "7,x,12,9" gives 7, 0 and 12.
        if (pos == std::string::npos) break;
        // strtol stops at the separator or at anything else that is not a digit; the
        // piece is copied so that the read never runs past it.
        std::string pieza = texto.substr(inicio, pos - inicio);
        long valor = std::strtol(pieza.c_str(), nullptr, 10);
        // Needed where long is wider than int; where they are equally wide, strtol has already
        // clamped the value itself.
        if (valor > INT_MAX) valor = INT_MAX;
        if (valor < INT_MIN) valor = INT_MIN;
        numeros.push_back(static_cast<int>(valor));
        inicio = pos + 1;
    }
    return numeros;
}

std::vector<std::string> Utilidades::stringToVectorString(const std::string& texto, char separador) {
    std::vector<std::string> piezas;
    std::size_t inicio = 0;
    while (true) {
        std::size_t pos = texto.find(separador, inicio);
        if (pos == std::string::npos) {
            // Unlike split with conVacios, "a,,b," gives "a", "" and "b" with no empty piece at
            // the end, and an empty text gives an empty list.
            if (inicio < texto.size()) piezas.push_back(texto.substr(inicio));
            break;
        }
        piezas.push_back(texto.substr(inicio, pos - inicio));
        inicio = pos + 1;
    }
    return piezas;
}

std::string Utilidades::formatearNumero(int numero) {
    std::string texto = std::to_string(numero);
    // Skips the minus sign in the count, so -123 is not taken for a four-digit number.
    std::size_t primerDigito = numero < 0 ? 1 : 0;
    // Marks go in from the right; one goes in only with a digit still in front of it.
    for (std::size_t pos = texto.size(); pos > primerDigito + 3;) {
        // For -1234567 pos goes from 8 to 5, giving -1234.567, then to 2, giving -1.234.567, and
        // the loop ends. Working from the right leaves the positions still to be visited unchanged
        // by each insertion.
        pos -= 3;
        texto.insert(pos, 1, '.');
    }
    return texto;
}

bool Utilidades::empiezaPorSinMayusculas(const std::string& texto, const char* prefijo) {
    std::size_t n = std::char_traits<char>::length(prefijo);
    // Keeps texto[i] in range for the whole loop below.
    if (texto.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(texto[i])) != prefijo[i]) return false;
    return true;
}

bool Utilidades::isValidEmailAddress(const char* texto) {
    if (!texto) return false;
    // An empty text has its terminator here, which fails the letter test.
    unsigned char primero = static_cast<unsigned char>(texto[0]);
    if (!((primero >= 'a' && primero <= 'z') || (primero >= 'A' && primero <= 'Z'))) return false;
    const char* arroba = std::strrchr(texto, '@');
    const char* punto = std::strrchr(texto, '.');
    if (!arroba || !punto) return false;
    if (punto < arroba) return false;
    // Refuses a text that ends in its last dot, such as "a@b.".
    return punto[1] != '\0';
}
