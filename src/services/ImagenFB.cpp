/*
 * Shows a picture from a cache file or downloads it into that file first. cargar() turns the
 * address into a file name with nombreCache(), uses the cached file if allowed, and otherwise
 * sends a GET whose answer reaches ponerImagen(). The two share rutaImagen, set before the request
 * leaves and read when the answer arrives. mostrarDefecto() is the common way out for a refused
 * address or for data that is not an image.
 */
#include "services/ImagenFB.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "eng/file_utils.h"
#include "eng/http_client.h"
#include "eng/image.h"
#include "eng/log.h"
#include "services/Despliegue.h"
#include "services/Utilidades.h"

namespace {

const char* const kRutaPerfil = "picture?type=square&width=100&height=100";

// FNV-1a over the bytes, forwards and backwards: 128 bits of the address.
std::string huella(const std::string& texto) {
    // The product is meant to wrap at 64 bits, which unsigned arithmetic guarantees. The cast to
    // unsigned char matters where char is signed: a byte such as 0xC3 would otherwise be
    // sign-extended and change the upper bits too.
    auto fnv = [](auto begin, auto end) {
        std::uint64_t h = 14695981039346656037ull;
        for (auto it = begin; it != end; ++it) {
            h ^= static_cast<unsigned char>(*it);
            h *= 1099511628211ull;
        }
        return h;
    };
    char buf[40];
    // Zero padding makes each half exactly 16 digits, so the name always has 32 and fits in the
    // buffer with its terminator.
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(fnv(texto.begin(), texto.end())),
                  static_cast<unsigned long long>(fnv(texto.rbegin(), texto.rend())));
    return buf;
}

// "scheme:", "", host, id, "picture?..." of a profile-picture address.
bool formaDePerfil(const std::vector<std::string>& piezas) {
    // The count is tested first because the indexes after it rely on five pieces. compare() copes
    // with a last piece shorter than seven characters and just finds it different.
    return piezas.size() == 5 && (piezas[0] == "https:" || piezas[0] == "http:") && piezas[1].empty() &&
           !piezas[2].empty() && piezas[4].compare(0, 7, "picture") == 0;
}

}  // namespace

ImagenFB* ImagenFB::crear(const std::string& imagenDefecto) {
    auto* imagen = new ImagenFB();
    imagen->initWithFile(imagenDefecto);
    imagen->imagenDefecto_ = imagenDefecto;
    imagen->setVisible(false);
    // Hands over the reference from new, so the caller owns none and must retain the sprite if it
    // wants to keep it.
    imagen->autorelease();
    return imagen;
}

// The id becomes part of both an address and a file name; with digits only, it cannot bring in a
// slash or a dot.
bool ImagenFB::esIdFacebook(const std::string& idFB) {
    if (idFB.empty() || idFB.size() > 32) return false;
    for (char c : idFB)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string ImagenFB::direccionFotoPerfil(const std::string& idFB) {
    if (!esIdFacebook(idFB)) return std::string();
    std::string servidor = Despliegue::servidorFotos();
    if (servidor.empty()) return std::string();
    // With or without a final slash in the settings the result is the same address, which
    // nombreCache() compares in full.
    if (servidor.back() != '/') servidor += '/';
    return servidor + idFB + "/" + kRutaPerfil;
}

std::string ImagenFB::nombreCache(const std::string& direccion, const std::string& nombre) {
    if (!Utilidades::esDireccionWeb(direccion)) return std::string();
    std::vector<std::string> piezas = Utilidades::split(direccion, "/", true);
    // `nombre` only decides whether the profile form is considered; its text never enters the file
    // name.
    if (nombre.empty() && formaDePerfil(piezas)) {
        const std::string& id = piezas[3];
        if (!esIdFacebook(id)) return std::string();
        // The deployment's own profile pictures keep the name of the id alone.
        if (direccion == direccionFotoPerfil(id)) return id + ".jpg";
    }
    return "img_" + huella(direccion) + ".jpg";
}

void ImagenFB::mostrarDefecto() {
    if (getImageName() != imagenDefecto_) setTexture(imagenDefecto_);
    setVisible(true);
}

void ImagenFB::cargar(const std::string& direccion, bool usarCache, const std::string& nombre) {
    std::string fichero = nombreCache(direccion, nombre);
    if (fichero.empty()) {
        eng::log("direccion de imagen rechazada: %s", direccion.c_str());
        // With the path empty, ponerImagen() ignores the answer of a download still under way.
        rutaImagen.clear();
        mostrarDefecto();
        return;
    }
    rutaImagen = eng::FileUtils::instance().writablePath() + fichero;
    eng::log("nombre imagen = %s", rutaImagen.c_str());

    // Without usarCache the stored file is not read, but a good download still replaces it.
    if (usarCache && eng::FileUtils::instance().isFileExist(rutaImagen)) {
        eng::log("carga cache");
        int w = 0, h = 0;
        // Only the success of reading the size matters here; the width and height are not used.
        if (eng::Image::sizeOf(rutaImagen, w, h)) {
            setTexture(rutaImagen);
            setVisible(true);
        } else {
            eng::log("imagen de cache danada %s", rutaImagen.c_str());
            eng::FileUtils::instance().removeFile(rutaImagen);
            mostrarDefecto();
        }
        return;
    }

    auto* peticion = new eng::HttpRequest();
    peticion->setRequestType(eng::HttpRequest::Type::GET);
    peticion->setUrl(direccion);
    peticion->setTimeouts(10, 15);
    peticion->setFollowRedirects(true);
    // The request keeps the sprite alive until its answer has been handled or the
    // request is dropped.
    retain();
    // Pairs with the retain() above: the callback owns a copy of this pointer, and the sprite is
    // released when the last copy goes, whether or not the callback ever ran.
    std::shared_ptr<ImagenFB> guarda(this, [](ImagenFB* imagen) { imagen->release(); });
    peticion->setResponseCallback([guarda](eng::HttpClient* cliente, eng::HttpResponse* respuesta) {
        guarda->ponerImagen(cliente, respuesta);
    });
    // At once, ahead of any queued request: a list's pictures never wait behind the
    // game server's requests.
    eng::HttpClient::getInstance()->sendImmediate(peticion);
    peticion->release();
}

void ImagenFB::ponerImagen(eng::HttpClient* /*cliente*/, eng::HttpResponse* respuesta) {
    // No answer and a failed one both become 0, so a single test covers them and every status but
    // 200.
    long codigo = respuesta && respuesta->succeeded() ? respuesta->responseCode() : 0;
    if (codigo != 200) {
        eng::log("Error al cargar imagen FB %ld", codigo);
        return;
    }
    if (rutaImagen.empty()) return;

    // Written beside the cache file and checked before it takes the cache file's place,
    // so a body that is not a picture never lands in the cache.
    eng::FileUtils& ficheros = eng::FileUtils::instance();
    const std::vector<char>& datos = respuesta->responseData();
    // It lies in the cache file's own folder, so the rename stays on one file system and replaces
    // an older picture in one step.
    std::string temporal = rutaImagen + ".descarga";
    int w = 0, h = 0;
    // The order matters: each step runs only if the one before succeeded, so the rename is reached
    // only by a written file that reads as an image. If a step fails, an earlier cache file is
    // left as it was.
    bool guardada = !datos.empty() && ficheros.writeFile(temporal, std::string(datos.begin(), datos.end())) &&
                    eng::Image::sizeOf(temporal, w, h) && std::rename(temporal.c_str(), rutaImagen.c_str()) == 0;
    if (!guardada) {
        ficheros.removeFile(temporal);
        eng::log("la respuesta no es una imagen: %s", rutaImagen.c_str());
        mostrarDefecto();
        return;
    }
    eng::log("guarda imagen = %s", rutaImagen.c_str());
    setTexture(rutaImagen);
    // Added to the current position, so (100, 40) becomes (125, 65), and again at each further
    // download. Pictures from the cache and the default picture are not moved.
    if (desplazada) setPosition(getPositionX() + 25, getPositionY() + 25);
    setVisible(true);
}
