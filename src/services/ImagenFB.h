#pragma once
// A sprite that stands hidden in a list or popup until its picture (a Facebook profile
// picture or a promoted game's picture) is read from the cache in the writable folder or
// downloaded, and then shows it.
//
// Cache names. A profile picture of the deployment's picture service is cached as
// "<Facebook id>.jpg"; any other address as "img_<32 hex digits>.jpg", made from the
// whole address, so that two addresses never share a file. A profile-picture address
// whose id is not all digits is never requested nor used as a name.
//
// Failures. An answer other than 200 (or no answer) leaves the sprite hidden. A 200
// answer that is not an image, or a cached file that is not one, shows the default
// picture (the placeholder the sprite was made from); the damaged file is removed so a
// later load fetches it again.
#include <string>

#include "eng/sprite.h"

namespace eng {
class HttpClient;
class HttpResponse;
}

class ImagenFB : public eng::Sprite {
public:
    // A hidden sprite of the placeholder image, handed to the engine's reference counting.
    static ImagenFB* crear(const std::string& imagenDefecto);

    // Finds or fetches the picture at `direccion` and shows it. `nombre` is the naming
    // text: empty for a Facebook profile picture, the picture's address for a promoted
    // game.
    void cargar(const std::string& direccion, bool usarCache, const std::string& nombre);
    // The answer handler of a download.
    void ponerImagen(eng::HttpClient* cliente, eng::HttpResponse* respuesta);

    // When true, a downloaded picture is moved by (+25, +25) as it is shown.
    bool desplazada = false;
    // The cache file of the picture (empty until cargar).
    std::string rutaImagen;

    // The profile-picture address of a Facebook id at the deployment's picture service,
    // or the empty text when the id is not all digits (1 to 32 of them).
    static std::string direccionFotoPerfil(const std::string& idFB);
    static bool esIdFacebook(const std::string& idFB);
    // The cache file name (without folder) of an address and naming text, or the empty
    // text when the address must not be fetched.
    static std::string nombreCache(const std::string& direccion, const std::string& nombre);

    const std::string& imagenDefecto() const { return imagenDefecto_; }

protected:
    ImagenFB() = default;

private:
    void mostrarDefecto();

    std::string imagenDefecto_;
};
