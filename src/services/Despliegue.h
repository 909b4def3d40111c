#pragma once
// Deployment settings: the values a store build changes without touching the code
// (the local-settings cipher key, the server addresses, the realtime application and
// the web pages the game opens). They live in the package file "despliegue.json",
// read once, on first use, through FileUtils.
//
// A missing or unreadable file, or a key that is missing or not a text, logs a clear
// error and reads as the empty text: the game goes on (requests then fail as failed
// connections, and the local settings cannot be enciphered until the file is fixed).
#include <string>

class Despliegue {
public:
    // The package file name, resolved through the engine's search order.
    static constexpr const char* FICHERO = "despliegue.json";

    // Keys of the file.
    static constexpr const char* CLAVE_AJUSTES = "claveAjustes";
    static constexpr const char* SERVIDOR = "servidor";
    static constexpr const char* SERVIDOR_GLOPTERA = "servidorGloptera";
    static constexpr const char* SERVIDOR_FOTOS = "servidorFotos";
    static constexpr const char* APP_ID_TIEMPO_REAL = "appIdTiempoReal";
    static constexpr const char* VERSION_TIEMPO_REAL = "versionTiempoReal";
    static constexpr const char* SERVIDOR_TIEMPO_REAL = "servidorTiempoReal";
    static constexpr const char* URL_MARKET_ANDROID = "urlMarketAndroid";
    static constexpr const char* URL_MARKET_AMAZON = "urlMarketAmazon";
    static constexpr const char* URL_FACEBOOK = "urlFacebook";
    static constexpr const char* URL_TWITTER = "urlTwitter";

    // 32 ASCII letters and digits; the local-settings cipher uses its first 16 bytes.
    static const std::string& claveAjustes();
    // Whether the settings key has that form (false when the file is missing or unreadable).
    static bool claveAjustesValida();
    // Game server: the full address of the request endpoint (https .../peticion.php).
    static const std::string& servidor();
    // The maker's player-network endpoint (http .../aviso_dravels.php).
    static const std::string& servidorGloptera();
    // The picture service address (avatars are fetched below it).
    static const std::string& servidorFotos();
    // Realtime service application id (a GUID text) and application version.
    static const std::string& appIdTiempoReal();
    static const std::string& versionTiempoReal();
    // The realtime service's "host:port" (TCP), or empty: the service inside this process.
    static const std::string& servidorTiempoReal();
    // Web pages the game opens.
    static const std::string& urlMarketAndroid();
    static const std::string& urlMarketAmazon();
    static const std::string& urlFacebook();
    static const std::string& urlTwitter();

    // Any key by name ("" when missing). The references stay valid until recargar().
    static const std::string& valor(const std::string& clave);

    // Tests: overrides one value for the rest of the run (until recargar()), e.g. to point
    // the game at a loopback server. Loads the file first if it was not loaded yet.
    static void fijar(const std::string& clave, const std::string& valor);
    // Tests: forgets every value and every override; the next access reads the file again
    // (after the resource root changed).
    static void recargar();
    // Whether the file was read and parsed (false: values are empty).
    static bool cargado();
};
