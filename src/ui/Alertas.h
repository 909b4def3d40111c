#pragma once
// The base of every screen: its popups and the shared screen conventions.
//
// Popups. A screen hosts at most one modal popup at a time (hayPopup), the loading
// spinner (hayCargando) and the opponent-search popup (haylobby); screens test the three
// flags before they act on a touch. A modal popup is a translucent full-screen backdrop
// (fondoAlerta) added at z 100, holding a content layer (capaAlerta) with the popup's
// images, texts and buttons. A popup reports the player's choice through one entry point,
// ocultarAlerta(nodo, codigo), whose code decides what follows:
//   1 onCancel()   6 onConfirmar()   7 onSalir()   8 nothing more
//   10, 18 to 21: the friends-list popups   23: the statistics request   other: nothing
// A popup button closes through the close sequence: 0.2 s on the content layer, then
// ocultarAlerta, so the press is seen before the popup goes.
//
// Conventions every screen shares (so no screen writes them again):
//   creation        FABRICA_PANTALLA(Clase), crearPantalla()
//   back key        registrarTeclaAtras(caminoAtras), teclaAtras()
//   touches         registrarBoton(boton, accion), toqueRechazado(), tocaNodo()
//   requests        enviarPeticion(bean, accion, manejador), recibirRespuesta(...),
//                   reenviarPeticion(fallida, familia, bean, accion, manejador)
//   moving          irA(escena), volverA(escena)
//   banner          ponerBanner(), quitarBanner()
//   sharing         compartirPantalla(padre, posicion, escala)
//   timed messages  mostrarPresentadorYLuego(imagen, segundos, luego), hacerPendiente()
//   own popups      abrirPopup(alfa, desliza), registrarBotonPopup(boton, codigo),
//                   cerrarPopup(codigo)
//   layout tables   ponerElementos(padre, {Elemento::imagen(...), ...})
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "eng/list_view.h"
#include "eng/types.h"
#include "services/HacerPeticion.h"
#include "ui/Elemento.h"
#include "ui/LoginFBEnCurso.h"
#include "ui/PantallaBase.h"
#include "ui/Retenido.h"

namespace eng {
class EditBox;
class EventListenerTouchOneByOne;
class Event;
class LayerColor;
class Layer;
class Node;
class Ref;
class Scene;
class Sprite;
class Touch;
class Value;
}  // namespace eng

class Amigo;
class BaseBean;

class Alertas : public PantallaBase {
public:
    // --- close codes ---
    static constexpr int CODIGO_CANCELAR = 1;
    static constexpr int CODIGO_CONFIRMAR = 6;
    static constexpr int CODIGO_SALIR = 7;
    static constexpr int CODIGO_AMIGO_BORRADO = 8;
    static constexpr int CODIGO_BUSCAR_AMIGOS_ENEMIGOS = 10;
    static constexpr int CODIGO_AMIGOS = 18;
    static constexpr int CODIGO_AMIGOS_FB = 19;
    static constexpr int CODIGO_BUSCAR_OPONENTE = 20;
    static constexpr int CODIGO_AMIGOS_RED = 21;
    static constexpr int CODIGO_ESTADIS = 23;

    // The z-order of every popup, the spinner and the presenter.
    static constexpr int Z_POPUP = 100;
    // The tag of the opponent-search popup and of the connection overlay.
    static constexpr int TAG_POPUP_333 = 333;
    // Seconds between a popup button's tap and the closing.
    static constexpr float RETRASO_CIERRE = 0.2f;
    // The seconds a popup takes to slide in, and a screen to slide over another.
    static constexpr float TIEMPO_DESLIZAR_POPUP = 0.3f;
    static constexpr float TIEMPO_TRANSICION = 0.2f;
    // Backdrop opacities.
    static constexpr std::uint8_t ALFA_ALERTA = 155;
    static constexpr std::uint8_t ALFA_LOBBY = 200;
    static constexpr std::uint8_t ALFA_PANEL = 220;
    // Text font of every screen.
    static const char* const FUENTE;

    // --- members shared with the screens ---
    bool hayPopup = false;
    bool haylobby = false;
    bool hayCargando = false;
    bool fbAmigos = false;
    // The modal popup on show: its backdrop and its content layer (null when none). Held,
    // so a look at them never reaches a node that was freed meanwhile.
    Retenido<eng::LayerColor> fondoAlerta;
    Retenido<eng::Layer> capaAlerta;
    std::vector<Amigo*> listaAmigos;
    std::int32_t modoListaAmigos = 0;
    std::int32_t idUsuarioEstadis = 0;
    // The header shown while a screenshot is taken.
    Retenido<eng::Sprite> cabeceraCompartir;
    eng::Size tamanoVisible;
    // The touch listener whose copies the popup's buttons carry.
    Retenido<eng::EventListenerTouchOneByOne> listenerAlerta;
    Retenido<eng::EventListenerTouchOneByOne> listenerEstadis;
    Retenido<eng::LayerColor> capaCargando;
    std::vector<eng::Sprite*> iconosBorrar;
    std::vector<eng::Sprite*> iconosEstadis;
    bool iconoPulsado = false;
    eng::ListView* listaPopup = nullptr;
    // Buttons of the popup on show; cleared whenever a popup opens or closes, so a tap is
    // never matched against a button of a popup that is gone.
    eng::Sprite* btCancelar = nullptr;
    eng::Sprite* btConfirmar = nullptr;
    eng::Sprite* btBuscar = nullptr;
    eng::EditBox* campoBuscar = nullptr;
    eng::Sprite* btAmigos = nullptr;
    eng::Sprite* btAmigosFB = nullptr;
    eng::Sprite* btAmigosRed = nullptr;
    eng::Sprite* btBuscarOponente = nullptr;

    // --- hooks of the screens ---
    // The return key of an edit box: nothing.
    virtual void editBoxReturn(eng::EditBox* caja);
    // The Java layer's answer to a shared screenshot.
    virtual void compartidoCorrecto(eng::Ref* nodo, const eng::Value& valor);
    virtual void onCancel() = 0;
    // The opponent search was cancelled: nothing here.
    virtual void onCancelPartidaTR();
    virtual void onConfirmar() = 0;
    virtual void onSalir() = 0;

    // --- popups ---
    void mostrarCargando();
    void ocultarCargando();
    // `clave` is a text key (a text missing from the tables shows as it is); `imagen`
    // empty takes the default picture; `icono` empty shows none.
    void mostrarAlerta(const char* clave, const char* imagen, const char* icono);
    void mostrarAlerta(const std::string& clave, const std::string& imagen = "", const std::string& icono = "") {
        mostrarAlerta(clave.c_str(), imagen.c_str(), icono.c_str());
    }
    void mostrarAlertaConfirmacion(const char* clave, const char* imagen, const char* icono);
    // An image for `segundos`, then terminaPresentador(). `texto` is not shown.
    void mostrarAlertaPresentador(const char* imagen, const char* texto, bool superpuesto, float segundos);
    // The same with its own end, run in place of terminaPresentador().
    void mostrarAlertaPresentador(const char* imagen, const char* texto, bool superpuesto, float segundos,
                                  std::function<void()> alTerminar);
    // The end of a presenter: onCancel() here; a screen whose alerts and presenters act on
    // different pending actions tells the two apart here.
    virtual void terminaPresentador();
    void mostrarAlertaConexion(const char* clave);
    void mostrarAlertaLobby(std::string rival);
    void mostrarAlertaPuntuar();
    void mostrarAlertaAppAmazon();
    void mostrarCohetes();
    // Closes the modal popup that `nodo` belongs to (the content layer that ran the close
    // sequence; null or any other node: the popup on show) and dispatches `tipo`.
    void ocultarAlerta(eng::Node* nodo, std::int32_t tipo);
    // Removes the child tagged 333 (the opponent search or the connection overlay) with
    // the flags it set.
    void quitarPopup333();
    // Closes the modal popup on show at once, without any hook: hayPopup cleared, its
    // backdrop gone. Nothing when none is on show.
    void cerrarPopupSinHook();

    // --- the friend lists, user search and statistics popups ---
    virtual void mostrarAlertaBuscarUsuariosAmigosEnemigos();
    virtual void mostrarAlertaAmigosNuevaPartida();
    virtual void mostrarAlertaAmigosFBNuevaPartida();
    virtual void mostrarAlertaBuscarUsuariosNuevaPartida();
    virtual void mostrarAlertaAmigosBrenquidosNuevaPartida();
    virtual void mostrarAlertaMenuPrincipalEstadis(eng::HttpClient* client, eng::HttpResponse* response);
    // The search button of the user-search popups.
    virtual void buscarUsuarios();

    // ==== Friend lists, user search and statistics popup (AlertasAmigos.cpp, AlertasBusqueda.cpp) ====
    // The engine event a friend pick sends to start a friend duel. Its user data is a
    // Usuario {"nombre", "idFB", "idioma"}, autoreleased: a listener that keeps it retains it.
    static constexpr const char* EVENTO_PARTIDA_REAL_AMIGO = "partida_real_amigo";
    // Rows a list popup shows at most, however long the answer.
    static constexpr int MAX_FILAS_LISTA = 500;
    // The play-with-friends menu: friends, Facebook friends, the player network (when the
    // local flag allows it) and the search by user name.
    void mostrarAlertaNuevaPartida();
    void recibirListaAmigosNuevaPartida(eng::HttpClient* client, eng::HttpResponse* response);
    // A pick in the friends list or in the opponent-search results: a friend duel.
    void selectedAmigoNuevaPartida(eng::Ref* sender, eng::ListView::EventType type);
    // The Java layer's Facebook friends.
    void recibirListaAmigosFBNuevaPartida(eng::Ref* nodo, const eng::Value& valor);
    void selectedAmigoFBNuevaPartida(eng::Ref* sender, eng::ListView::EventType type);
    void recibirNombreFB(eng::HttpClient* client, eng::HttpResponse* response);
    void recibirListaAmigosBrenquidosNuevaPartida(eng::HttpClient* client, eng::HttpResponse* response);
    void selectedAmigoBrenquidosNuevaPartida(eng::Ref* sender, eng::ListView::EventType type);
    void recibirAvisoAmigoGloptera(eng::HttpClient* client, eng::HttpResponse* response);
    // The user-search results: opponents, and users to add as friends.
    void mostrarUsuariosBuscados(eng::HttpClient* client, eng::HttpResponse* response);
    void mostrarUsuariosBuscadosAmigosEnemigos(eng::HttpClient* client, eng::HttpResponse* response);
    void selectedAmigoEnemigo(eng::Ref* sender, eng::ListView::EventType type);

private:
    enum class TipoListaAmigos { AMIGOS, FACEBOOK, RED };
    void pedirListaAmigos(TipoListaAmigos tipo);
    static const char* accionListaAmigos(TipoListaAmigos tipo);
    HacerPeticion::Manejador manejadorListaAmigos(TipoListaAmigos tipo);
    void recibirListaAmigos(TipoListaAmigos tipo, eng::HttpResponse* response);
    // Builds a list popup of that kind from rows this screen now owns (one reference each).
    void mostrarListaAmigos(TipoListaAmigos tipo, std::vector<Amigo*> amigos);
    // One row of a list of that kind: the name, the avatar and, in the game's friends
    // list, the row icons (which carry clones of `listenerIconos`).
    eng::Button* filaAmigo(TipoListaAmigos tipo, const Amigo& ami, eng::EventListenerTouchOneByOne* listenerIconos);
    eng::ListView* crearListaPopup(eng::Node* capa, float alto, float y);
    void olvidarFilas();
    bool toqueIconoFila(eng::Touch* toque, eng::Event* evento);
    void finToqueIconoFila(eng::Touch* toque, eng::Event* evento);
    // Whether a pick must be ignored because its touch began on a row icon.
    bool eleccionDeIcono(const eng::ListView* lista) const;
    // The row of `listaAmigos` that a finished selection of the list `sender` picked, with
    // the list in `lista`; -1 for the start of a selection, a pick under the spinner or an
    // index off the rows.
    long filaElegida(eng::Ref* sender, eng::ListView::EventType type, eng::ListView*& lista) const;
    void empezarDueloAmigo(const std::string& nombre, const std::string& idFB);
    void avisarPartidaTiempoReal(int idJugador2);
    void errorConexionLuego();
    // Both user-search popups: the opponent search, or (amigosEnemigos) the search for a
    // user to add as a friend.
    void mostrarBusquedaUsuarios(bool amigosEnemigos);
    void ejecutarBusqueda(bool amigosEnemigos);
    void recibirBusqueda(eng::HttpResponse* response, bool amigosEnemigos);
    // The one row of a search that shows no user: the text of `clave`, picking nothing.
    void filaDeAviso(eng::ListView* lista, const std::string& clave);
    bool toqueEstadis(eng::Touch* toque, eng::Event* evento);
    bool toqueCompartirEstadis(eng::Touch* toque, eng::Event* evento);

    // The add-a-friend row of the friends list on show.
    eng::Sprite* filaAniadirAmigo_ = nullptr;
    // The touch that began on a row icon (its row's pick is not a pick).
    Retenido<eng::Touch> toqueIcono_;
    // The search popup a user search was sent from: its answer goes there or nowhere.
    Retenido<eng::Layer> capaBusqueda_;
    // Which search the user-search popup on show runs.
    bool busquedaAmigosEnemigos_ = false;

public:
    // ==== end of the friend lists block ====

    // --- Facebook log-in and sharing (AlertasFacebook.cpp) ---
    virtual void loginFB();
    // The Java layer's answers to "loginFB".
    void loginFBCompleto(eng::Ref* nodo, const eng::Value& valor);
    void loginFBError(eng::Ref* nodo, const eng::Value& valor);
    // A Facebook log-in failed: the spinner goes and the "error_fb" alert shows.
    void mostrarErrorFB();
    // The game server's answer to "guardar_id_fb".
    void recivirLoginFBCompleto(eng::HttpClient* client, eng::HttpResponse* response);
    virtual void capturaCompartir(bool ok, const std::string& fichero);
    virtual void mostrarAlertaCompartirCorrecto(eng::Node* capa);

    // --- conventions ---
    // Creation: runs init() on a new screen; hands it to reference counting on success,
    // deletes it on failure (nullptr then).
    template <class T>
    static T* crearPantalla(T* pantalla) {
        if (pantalla && pantalla->init()) {
            pantalla->autorelease();
            return pantalla;
        }
        delete pantalla;
        return nullptr;
    }
    // A new scene holding the screen as its only child (an empty scene when the screen
    // failed to initialise).
    static eng::Scene* escenaCon(eng::Layer* pantalla);

    // Back key: the release of the back key runs teclaAtras(); `caminoAtras` makes the
    // screen to go back to (null: the back key leaves nothing).
    void registrarTeclaAtras(std::function<eng::Scene*()> caminoAtras);
    // a. "ESCAPE"; b. no popup and no spinner: back to caminoAtras, "ATRAS"; c. "CANCEL",
    // then, unless the spinner shows, the banner and the close of the popup as a cancel.
    virtual void teclaAtras();

    // Touches: a button of the screen; a tap is refused while a popup or the spinner
    // shows (and the opponent search, with rechazarConLobby), must fall inside the
    // button, makes it pop (unless pulsa is false), runs the action and is claimed.
    void registrarBoton(eng::Node* boton, std::function<void()> accion, bool pulsa = true);
    // A button whose screen says otherwise of the refusal too: by the convention, only
    // while the spinner shows, or never.
    enum class Rechazo { CONVENCION, SOLO_CARGANDO, NUNCA };
    void registrarBoton(eng::Node* boton, std::function<void()> accion, Rechazo rechazo, bool pulsa);
    bool toqueRechazado() const;
    // Whether the touch falls inside the node's own rectangle.
    static bool tocaNodo(eng::Touch* toque, eng::Node* nodo);
    bool rechazarConLobby = false;

    // Requests: shows the spinner (not for a request whose answer nobody reads), puts the
    // stored own user id (unless conIdUsuario is false) and the action, and sends. A
    // request's re-sends are counted on the request itself (HacerPeticion::reenviar).
    struct OpcionesPeticion {
        bool conIdUsuario = true;
    };
    void enviarPeticion(BaseBean& bean, const char* accion, const HacerPeticion::Manejador& manejador);
    void enviarPeticion(BaseBean& bean, const char* accion, const HacerPeticion::Manejador& manejador,
                        const OpcionesPeticion& opciones);
    // Sends again, from a handler's catch block, the request that failed, rebuilt from
    // `bean` as enviarPeticion builds it, when the family allows another send; answers
    // whether it did (false: give up).
    bool reenviarPeticion(eng::HttpResponse* fallida, HacerPeticion::Familia familia, BaseBean& bean,
                          const char* accion, const HacerPeticion::Manejador& manejador);
    bool reenviarPeticion(eng::HttpResponse* fallida, HacerPeticion::Familia familia, BaseBean& bean,
                          const char* accion, const HacerPeticion::Manejador& manejador,
                          const OpcionesPeticion& opciones);
    // The common start of a response handler: hides the spinner (unless told not to) and
    // reads the answer into `bean`. False with the thrown text in `error` on a failure.
    bool recibirRespuesta(eng::HttpResponse* response, BaseBean& bean, std::string& error,
                          bool ocultaCargando = true);

    // Moving between screens: deeper (slides in from the right) and back (from the left).
    static void irA(eng::Scene* escena);
    static void volverA(eng::Scene* escena);

    // The advertising banner.
    static void ponerBanner();
    static void quitarBanner();

    // Sharing a screenshot: without a stored Facebook id, a log-in first; else the banner
    // goes, the header "cabecera_texto.png" is put on `padre` and the screen captured.
    // One share at a time: while one runs (from the tap to the Java layer's answer, a
    // failed capture or a failed log-in) another is refused, so no second header is put
    // up over the first.
    void compartirPantalla(eng::Node* padre, const eng::Vec2& posicion, float escala);
    bool compartiendo() const { return compartiendo_; }
    // Takes the screenshot into `fichero`, completing with capturaCompartir.
    virtual void capturarPantalla(const std::string& fichero);
    // Takes the share header off the screen, wherever it sits; nothing when none is up.
    void quitarCabeceraCompartir();

    // Timed messages: shows the presenter and keeps `luego` for the screen's onCancel()
    // to run with hacerPendiente().
    void mostrarPresentadorYLuego(const char* imagen, float segundos, std::function<void()> luego,
                                  bool superpuesto = false);
    // Runs and forgets the pending action; false when there was none.
    bool hacerPendiente();

    // A screen's own modal popup: the frame (backdrop of that opacity in fondoAlerta at z
    // 100, content layer in capaAlerta, sliding in from the top or not, hayPopup set).
    // Answers the content layer; null, and nothing done, while a popup is on show.
    eng::Layer* abrirPopup(std::uint8_t alfa, bool desliza);
    // The frame without the refusal (popups that answer a request the screen made while
    // no popup was open).
    eng::Layer* abrirPopupSinComprobar(std::uint8_t alfa, bool desliza);
    // A button of the popup on show that closes it with `codigo`; with `antes`, runs it
    // first and claims the touch (Elemento::cierra).
    void registrarBotonPopup(eng::Node* boton, int codigo, std::function<void()> antes = nullptr);
    // The close sequence on the popup on show; nothing when none shows or it is already
    // closing.
    void cerrarPopup(int codigo);

    // Builds a layout table onto `padre`, registering its buttons; answers the nodes made,
    // in the table's order.
    std::vector<eng::Node*> ponerElementos(eng::Node* padre, std::initializer_list<Elemento> tabla);

protected:
    Alertas();
    ~Alertas() override;

private:
    // The Facebook log-in this screen runs: ends with the screen at the latest.
    LoginFBEnCurso loginFB_;
    // The Facebook id sent with "guardar_id_fb".
    std::string idFBEnviado_;
    // A share runs (see compartirPantalla).
    bool compartiendo_ = false;

    // The generic popup-button handler.
    bool toquePopup(eng::Touch* toque, eng::Event* evento);
    bool toqueLobby(eng::Touch* toque, eng::Event* evento);
    // The answer to the rate prompt: the analytics event, the new countdown, the store page.
    void responderPuntuar(const char* analitica, int puntuar, bool abrirTienda);
    // Starts the close sequence on a popup content layer.
    void secuenciaCierre(eng::Node* capa, int codigo);
    void olvidarBotonesPopup();
    void quitarListenersDeHijos(eng::Node* nodo);
    void despacharCodigo(std::int32_t tipo);
    eng::EventListenerTouchOneByOne* nuevoListenerPopup(bool (Alertas::*manejador)(eng::Touch*, eng::Event*));
    void ponerEnBoton(eng::EventListenerTouchOneByOne* listener, eng::Node* boton);
    // What enviarPeticion and reenviarPeticion send: the spinner, the own id, the action,
    // then the serialised body.
    std::string prepararPeticion(BaseBean& bean, const char* accion, const HacerPeticion::Manejador& manejador,
                                 const OpcionesPeticion& opciones);

    std::function<eng::Scene*()> caminoAtras_;
    std::function<void()> pendiente_;
    // What the buttons of the popup on show other than the named members do: close with
    // a code, after an action of their own when they have one.
    struct BotonPopup {
        int codigo = -1;
        std::function<void()> antes;
    };
    std::map<eng::Node*, BotonPopup> botonesPopup_;
};

// Declares a screen's factories: create() (allocate, init, reference counting) and
// createScene() (a new scene with the screen as its only child).
#define FABRICA_PANTALLA(Clase)                                              \
    static Clase* create() { return Alertas::crearPantalla(new Clase()); }  \
    static eng::Scene* createScene() { return Alertas::escenaCon(create()); }
