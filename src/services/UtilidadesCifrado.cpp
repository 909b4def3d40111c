#include <mutex>

#include "eng/crypto.h"
#include "eng/log.h"
#include "services/Despliegue.h"
#include "services/Utilidades.h"

namespace {

eng::XxteaKey claveCifrado() {
    const std::string& clave = Despliegue::claveAjustes();
    if (clave.size() < 16) {
        // Said once per run: every setting read or written until the file is fixed goes
        // through a key that the installed base does not use.
        static std::once_flag aviso;
        std::call_once(aviso, [] {
            eng::log("Despliegue: the settings key is shorter than 16 bytes (it has %zu); texts enciphered "
                     "now cannot be read back with the installed key",
                     Despliegue::claveAjustes().size());
        });
    }
    return eng::Xxtea::keyFromText(clave);
}

}  // namespace

std::string Utilidades::encriptar(const std::string& texto) {
    if (texto.empty()) return std::string();
    return eng::Base64::encode(eng::Xxtea::encipher(texto, claveCifrado()));
}

bool Utilidades::desencriptar(const std::string& cifrado, std::string& texto) {
    texto.clear();
    if (cifrado.empty()) return true;
    std::string bytes;
    if (!eng::Base64::decode(cifrado, bytes)) return false;
    return eng::Xxtea::decipher(bytes, claveCifrado(), texto);
}

std::string Utilidades::desencriptar(const std::string& cifrado) {
    std::string texto;
    desencriptar(cifrado, texto);
    return texto;
}
