// The answer board as a layout and an input: the elements, the keyboard, the boxes, a
// question put on the board, typing and deleting, the check of a complete answer, the
// clock and the message over the keyboard.
#include "match/PantallaTableroBase.h"

#include <cstdio>

#include "eng/actions.h"
#include "eng/audio.h"
#include "eng/director.h"
#include "eng/event.h"
#include "eng/label.h"
#include "eng/layer.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "match/Casillas.h"
#include "match/Teclado.h"
#include "model/Estadis.h"
#include "model/PartidaLive.h"
#include "realtime/LoadBalancingListener.h"
#include "services/BDLocal.h"
#include "services/Shake.h"
#include "services/Sonidos.h"
#include "services/Utilidades.h"

namespace {

const char* const FUENTE_LETRA = "RobotoCondensed-Bold.ttf";
const char* const IMAGEN_CASILLA = "espacio_respuesta.png";
const char* const VIDA_ON = "vida_on.png";
const char* const VIDA_OFF = "vida_off.png";
const char* const SONIDO_ON = "sonido_on.png";
const char* const SONIDO_OFF = "sonido_off.png";
const char* const MENSAJE_ESPERANDO = "alerta_esperando.png";

// x of the six life marks: the player's from the left edge in, the opponent's from the
// right edge in.
constexpr float kXVidas[PantallaTableroBase::NUM_VIDAS] = {30, 75, 120, 450, 405, 360};
constexpr float kYVidas = 405;

// The answer boxes: two rows of ten.
eng::Vec2 posicionCasilla(int i) {
    // Box 13 is column 3 of the lower row: x = 33 + 46 * 3 = 171, y = 495.
    const int columna = i % Casillas::POR_FILA;
    return eng::Vec2(33.0f + 46.0f * static_cast<float>(columna), i < Casillas::POR_FILA ? 560.0f : 495.0f);
}

eng::Color4B opaco(const eng::Color3B& c) { return eng::Color4B(c, 255); }

}  // namespace

PantallaTableroBase::PantallaTableroBase() = default;
PantallaTableroBase::~PantallaTableroBase() = default;

bool PantallaTableroBase::init() {
    // If either base fails, the board's event slots are not bound at all.
    if (!PantallaBase::init() || !PantallaJuegoBase::init()) return false;
    // What the other device sends reaches this board only through its phase checks.
    if (LoadBalancingListener* lbl = sesion()) {
        lbl->onMovimiento.set(this, [this](bool acertado, bool cambioTurno) {
            movimientoDelContrario(acertado, cambioTurno);
        });
        lbl->onPreguntas.set(this, [this](const std::string& json) { preguntasDelContrario(json); });
        lbl->onLetra.set(this, [this](const std::string& letra) { letraDelContrario(letra); });
        lbl->onPonerPregunta.set(this, [this]() { ponerPreguntaDelContrario(); });
    }
    return true;
}

// ------------------------------------------------------------------ layout

void PantallaTableroBase::ponerDatosPartida() {
    // The order below matters: the keyboard layer must exist before the keys are hung on it, the
    // time bar before its label, and the keys and sound toggle before their listeners. A null
    // record is accepted: the opponent's name stays empty and ponerVidas leaves all the marks
    // dark.
    PartidaLive* p = datosPartidaLive;
    dejamosPulsarPartida = true;
    accionAlerta.clear();
    tiempo = TIEMPO_PREGUNTA;
    rebote = false;
    haceTrampas = false;
    if (p) estadisticas->setIdContrario(p->getInt("idUsuario"));
    visibleSize = eng::Director::instance().getVisibleSize();

    const bool conSonido = BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SONIDO);
    ponerElementos(this, {
        Elemento::imagen("tablero.jpg", 240, 400),
        Elemento::imagen(conSonido ? SONIDO_ON : SONIDO_OFF, 50, 50).escala(0.8f).en(&sonido_),
    });
    // All the keys hang on this one layer, so hiding it hides them together; tocarTecla also reads
    // its visibility to know whether a key may act.
    eng::Layer* capa = eng::Layer::create();
    capa->setPosition(0, 0);
    addChild(capa);
    teclado = capa;
    // The keys stay hidden until a question is put on the player's turn: a key tapped while
    // the board gets ready would be judged against no answer at all.
    capa->setVisible(false);
    ponerElementos(this, {
        Elemento::literal("", 240, 700, 30).caja(400, 200).centrado().color(colores::negro).en(&lblPregunta),
        Elemento::imagen("barra_tiempo.png", 240, 410).en(&barraTiempo),
    });
    barraTiempo->setVisible(false);
    char texto[16];
    std::snprintf(texto, sizeof texto, "%.2f", static_cast<double>(tiempo));
    // The figures are a child of the bar and so appear and disappear with it.
    ponerElementos(barraTiempo, {Elemento::literal(texto, 95, 37, 30).color(colores::negro).en(&lblTiempo)});
    ponerCasillasYVidas();
    ponerElementos(this, {
        Elemento::texto("tu", 30, 445, 24).color(colores::blanco).en(&lblTu),
        Elemento::literal(p ? p->getNombre() : "", 360, 435, 24)
            .caja(200, 50)
            .alineado(eng::TextHAlignment::RIGHT, eng::TextVAlignment::TOP)
            .color(colores::blanco)
            .en(&lblContrario),
    });
    ponerTeclado();
    for (int i = 0; i < NUM_CASILLAS; ++i) {
        casillas[i] = eng::Sprite::create(IMAGEN_CASILLA);
        casillas[i]->setPosition(posicionCasilla(i));
        addChild(casillas[i]);
    }

    // One listener, a copy of it on the sound toggle and on every key.
    eng::EventListenerTouchOneByOne* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Every copy runs the same handler, which tells the sound toggle and the keys apart by the
    // event's current target.
    listener->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return tocarTecla(t, e); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener->clone(), sonido_);
    for (eng::Sprite* tecla : teclas) getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener->clone(), tecla);
    ponerVidas();
}

void PantallaTableroBase::ponerCasillasYVidas() {
    // The lost-life marks are added first, so that they lie under the lit ones, and start hidden;
    // ponerVidas does not use them but changes the texture of the marks above.
    for (int i = 0; i < NUM_VIDAS; ++i) {
        vidasOff[i] = eng::Sprite::create(VIDA_OFF);
        vidasOff[i]->setPosition(kXVidas[i], kYVidas);
        vidasOff[i]->setVisible(false);
        addChild(vidasOff[i]);
    }
    for (int i = 0; i < NUM_VIDAS; ++i) {
        vidasOn[i] = eng::Sprite::create(VIDA_ON);
        vidasOn[i]->setPosition(kXVidas[i], kYVidas);
        addChild(vidasOn[i]);
    }
}

void PantallaTableroBase::ponerTeclado() {
    // The keys are frames of the keyboard's sheet.
    Utilidades::crearFicheroPlist(Teclado::HOJA);
    const auto& tabla = Teclado::teclas();
    for (std::size_t i = 0; i < tabla.size(); ++i) {
        const Teclado::Tecla& t = tabla[i];
        // The pass key is an image of its own, the other keys are frames of the sheet loaded
        // above.
        eng::Sprite* tecla = t.tipo == Teclado::Tipo::PASAR ? eng::Sprite::create(t.imagen)
                                                            : Utilidades::createImgDePlist(t.imagen);
        tecla->setPosition(t.x, t.y);
        teclado->addChild(tecla);
        // teclas keeps the order of the keyboard table: tocarTecla finds the touched sprite at
        // index i and takes its meaning from entry i of the table.
        teclas[i] = tecla;
        if (t.tipo == Teclado::Tipo::PASAR) {
            const eng::Size& s = tecla->getContentSize();
            ponerElementos(tecla, {Elemento::texto("pasar", s.width / 2, s.height / 2 + 5, 32)
                                       .color(colores::blanco)
                                       .sombra()});
        }
    }
}

void PantallaTableroBase::ponerVidas() {
    PartidaLive* p = datosPartidaLive;
    // Every mark goes dark first, so the loops below only have to light those that remain.
    for (eng::Sprite* marca : vidasOn)
        if (marca) marca->setTexture(VIDA_OFF);
    if (!p) return;
    // Lives go from the outer edge inwards: the marks still lit are the inner ones.
    const int vidas1 = p->getVidas1();
    const int vidas2 = p->getVidas2();
    // With vidas1 = 2 the loop lights marks 1 and 2 (x 75 and 120) and leaves mark 0 (x 30) dark;
    // with vidas2 = 1 only mark 5 (x 360) is lit. A count outside 1 to 3 lights nothing, which
    // also keeps the index inside the array.
    if (vidas1 >= 1 && vidas1 <= 3)
        for (int i = 3 - vidas1; i < 3; ++i) vidasOn[i]->setTexture(VIDA_ON);
    if (vidas2 >= 1 && vidas2 <= 3)
        for (int i = 6 - vidas2; i < 6; ++i) vidasOn[i]->setTexture(VIDA_ON);
}

eng::Sprite* PantallaTableroBase::obtenerCasilla(int i) const {
    // Null for an index out of range lets callers pass a position unchecked, as comprobarRespuesta
    // does with -1 when there is nothing to type.
    return i >= 0 && i < NUM_CASILLAS ? casillas[i] : nullptr;
}

// ------------------------------------------------------------------ touches

bool PantallaTableroBase::tocarTecla(eng::Touch* toque, eng::Event* evento) {
    // Returning false leaves the touch unclaimed, so it can still reach whatever else listens for
    // it.
    if (hayPopup || hayCargando || haylobby || !dejamosPulsarPartida) return false;
    eng::Node* nodo = evento ? evento->getCurrentTarget() : nullptr;
    if (!nodo || !tocaNodo(toque, nodo)) return false;
    // Tested before the keyboard's visibility, so the sound can be switched on the opponent's turn
    // too.
    if (nodo == sonido_) {
        cambiarSonido(sonido_);
        return true;
    }
    // On the opponent's turn the keys are claimed and do nothing.
    if (!teclado || !teclado->isVisible()) return true;
    const auto& tabla = Teclado::teclas();
    for (std::size_t i = 0; i < tabla.size(); ++i) {
        if (teclas[i] != nodo) continue;
        switch (tabla[i].tipo) {
            case Teclado::Tipo::LETRA: ponerLetra(tabla[i].letra); break;
            case Teclado::Tipo::BORRAR: borrarLetra(); break;
            case Teclado::Tipo::PASAR: pasar(); break;
        }
        break;
    }
    return true;
}

void PantallaTableroBase::cambiarSonido(eng::Sprite* boton) {
    Utilidades::animacionBoton(boton);
    // The stored setting, not the picture on the button, decides which way the toggle goes;
    // volume, texture and setting then change together. Switching off only takes the volume to 0,
    // so nothing has to be started again afterwards.
    if (BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SONIDO)) {
        eng::AudioEngine::setVolume(Sonidos::audioId, 0.0f);
        boton->setTexture(SONIDO_OFF);
        BDLocal::setFalseForKey(BDLocal::BD_LOCAL_SONIDO);
    } else {
        eng::AudioEngine::setVolume(Sonidos::audioId, 0.6f);
        boton->setTexture(SONIDO_ON);
        BDLocal::setTrueForKey(BDLocal::BD_LOCAL_SONIDO);
    }
}

// ------------------------------------------------------------------ the boxes

void PantallaTableroBase::escribirCasilla(int i, const std::string& texto) {
    eng::Sprite* casilla = obtenerCasilla(i);
    if (!casilla) return;
    // A box shows one label at most.
    casilla->removeAllChildren();
    eng::Label* letra = eng::Label::createWithSystemFont(texto, FUENTE_LETRA, 40, eng::Size(50, 60),
                                                         eng::TextHAlignment::CENTER, eng::TextVAlignment::CENTER);
    letra->setTextColor(opaco(colores::negro));
    letra->setPosition(22, 26);
    casilla->addChild(letra);
}

void PantallaTableroBase::tenir(int i, const eng::Color3B& color, float segundos) {
    if (eng::Sprite* casilla = obtenerCasilla(i)) casilla->runAction(eng::TintTo::create(segundos, color));
}

void PantallaTableroBase::destellar(const eng::Color3B& color) {
    for (eng::Sprite* casilla : casillas) {
        // One round is 0.25 s to the colour and 0.25 s back to white, so four take 2 s and end on
        // white, well within the 3.1 s before the next question.
        casilla->runAction(eng::Repeat::create(
            eng::Sequence::create(eng::TintTo::create(0.25f, color), eng::TintTo::create(0.25f, BLANCO)), 4));
    }
}

void PantallaTableroBase::rellenarCasillasRespuesta() {
    const Casillas::Relleno relleno = Casillas::rellenar(respuesta, respuestaMedia);
    // Each entry serves both as a box number and as a byte index into respuestaMedia, so this list
    // and that text must come from the same question.
    posLetrasFaltan = relleno.faltan;
    // Neither text: once shown whole, the template is the answer, which stays out of the log.
    eng::log("rellenarCasillasRespuesta %u por escribir", static_cast<unsigned>(posLetrasFaltan.size()));
    for (int i = 0; i < NUM_CASILLAS; ++i) {
        eng::Sprite* casilla = casillas[i];
        const Casillas::Casilla& c = relleno.casillas[i];
        // A flash or tint left over from the previous question would go on changing the colour
        // after it is set to white below.
        casilla->stopAllActions();
        casilla->setVisible(c.visible);
        if (!c.visible) continue;
        escribirCasilla(i, c.texto);
        casilla->setColor(BLANCO);
    }
    if (!posLetrasFaltan.empty()) tenir(posLetrasFaltan.front(), AMARILLO_CURSOR, 0.25f);
}

// Returns a place in posLetrasFaltan, not a box number. With posLetrasFaltan = {1, 3, 4} and only
// box 1 typed, entry 0 is skipped and the result is 1, which stands for box 3. The size test comes
// first so that a position beyond the text is never read.
int PantallaTableroBase::primeraLibre() const {
    for (std::size_t k = 0; k < posLetrasFaltan.size(); ++k) {
        const auto pos = static_cast<std::size_t>(posLetrasFaltan[k]);
        if (pos < respuestaMedia.size() && respuestaMedia[pos] == '_') return static_cast<int>(k);
    }
    return -1;
}

// ------------------------------------------------------------------ typing

void PantallaTableroBase::ponerLetra(char c) {
    eng::log("ponerLetra %c", c);
    // While a reconnection is awaited the letter is dropped whole: neither sent, written nor
    // checked.
    if (esperandoReconexion) return;
    PartidaLive* p = datosPartidaLive;
    if (!p) return;
    const bool miTurno = p->getMiTurno() != 0;
    // Off the player's turn the letter is still written in its box, but it is not sent on and the
    // answer is not checked.
    if (tiempoReal && miTurno) {
        if (LoadBalancingListener* lbl = sesion()) lbl->mandarLetra(std::string(1, c));
    }
    const int k = primeraLibre();
    if (k >= 0) {
        const int pos = posLetrasFaltan[k];
        // The box shows the capital, while respuestaMedia keeps the character as it came, because
        // comprobarRespuesta compares it byte for byte with respuesta.
        escribirCasilla(pos, std::string(1, Casillas::mayuscula(c)));
        tenir(pos, BLANCO, 0.25f);
        respuestaMedia[pos] = c;
        eng::log("i %d size %u", k, static_cast<unsigned>(posLetrasFaltan.size()));
        // Typing fills the lowest blank and borrarLetra clears the highest filled box, so between
        // them the typed letters form an unbroken run and entry k + 1 is the next blank. After the
        // last letter there is no cursor to move.
        if (k + 1 < static_cast<int>(posLetrasFaltan.size())) tenir(posLetrasFaltan[k + 1], AMARILLO_CURSOR, 0.25f);
    }
    // Also when every box is full: the check runs again.
    if (miTurno) comprobarRespuesta();
}

void PantallaTableroBase::comprobarRespuesta() {
    // An answer with a blank left is neither right nor wrong yet.
    if (respuestaMedia.find('_') != std::string::npos) return;
    if (respuestaMedia == respuesta) {
        eng::log("acertamos");
        // Hidden before the result is handled, so that no further key acts on a question already
        // answered.
        teclado->setVisible(false);
        onAcertado();
        return;
    }
    // A wrong answer is not a miss: the letters stay, the clock runs on and the turn is kept, so
    // the player can delete and try again until the time is up or he passes.
    eng::log("fallamos");
    runAction(Shake::create(0.2f, 5.0f));
    for (eng::Sprite* casilla : casillas)
        casilla->runAction(eng::Sequence::create(eng::TintTo::create(0.5f, ROJO_ERROR), eng::TintTo::create(0.25f, BLANCO)));
    // The red and white tints last 0.5 + 0.25 = 0.75 s, so the cursor colour is set at 0.8 s; any
    // earlier and the tint would paint over it. It goes to the last box because that is the one
    // borrarLetra empties first.
    if (eng::Sprite* ultima = obtenerCasilla(posLetrasFaltan.empty() ? -1 : posLetrasFaltan.back())) {
        ultima->runAction(eng::Sequence::create(eng::DelayTime::create(0.8f),
                                                eng::CallFunc::create([ultima]() { ultima->setColor(AMARILLO_CURSOR); })));
    }
}

void PantallaTableroBase::borrarLetra() {
    PartidaLive* p = datosPartidaLive;
    if (!p) return;
    if (tiempoReal && p->getMiTurno() != 0) {
        // A deletion travels by the same call as the letters; the whole word sets it apart, since
        // ponerLetra sends a single character.
        if (LoadBalancingListener* lbl = sesion()) lbl->mandarLetra("BORRAR");
    }
    // Searches from the end for the last typed letter. With posLetrasFaltan = {1, 3, 4} and boxes
    // 1 and 3 typed, box 4 is skipped as blank, box 3 is emptied and takes the cursor colour, and
    // box 4 goes back to white. With nothing typed the loop ends without a change.
    for (int k = static_cast<int>(posLetrasFaltan.size()) - 1; k >= 0; --k) {
        const int pos = posLetrasFaltan[k];
        if (static_cast<std::size_t>(pos) >= respuestaMedia.size() || respuestaMedia[pos] == '_') continue;
        eng::log("borrarLetra %c", respuestaMedia[pos]);
        escribirCasilla(pos, "_");
        respuestaMedia[pos] = '_';
        tenir(pos, AMARILLO_CURSOR, 0.25f);
        if (k + 1 < static_cast<int>(posLetrasFaltan.size())) tenir(posLetrasFaltan[k + 1], BLANCO, 0.25f);
        return;
    }
}

// ------------------------------------------------------------------ a question

void PantallaTableroBase::ponerNuevaPregunta() {
    PartidaLive* p = datosPartidaLive;
    if (!p) return;
    eng::log("ronda antes pregunta %d", p->getRonda());
    Pregunta* q = nullptr;
    while ((q = p->getPreguntas(p->getRonda())) != nullptr) {
        std::string motivo;
        if (q->jugable(&motivo)) break;
        // A blank entry is one the other device could not play either; anything else the
        // server should not have sent.
        if (*q->getRespuesta() || *q->getRespuestaMedia())
            eng::log("ERROR: la pregunta %d no se puede jugar y se salta: %s", p->getRonda(), motivo.c_str());
        else
            eng::log("pregunta %d vacia: se salta", p->getRonda());
        q->release();
        p->setRonda(p->getRonda() + 1);
    }
    if (!q) {
        esperarPregunta();
        return;
    }
    eng::log("correcto");
    respuesta = q->getRespuesta();
    respuestaMedia = q->getRespuestaMedia();
    lblPregunta->setString(q->getPregunta());
    eng::log("nueva pregunta %s (%s)", q->getPregunta(), q->getRespuestaMedia());
    q->release();

    enCurso_ = true;
    esperando_ = false;
    if (cargandoPorPregunta_) {
        cargandoPorPregunta_ = false;
        ocultarCargando();
    }
    // The question to leave, or to ask again, has no more reason to be on show.
    if (accionAlerta == SALIR_SIN_PREGUNTAS || accionAlerta == REINTENTAR_PREGUNTAS) cerrarPopupSinAccion();
    tiempo = TIEMPO_PREGUNTA;
    barraTiempo->setVisible(false);
    const bool miTurno = p->getMiTurno() != 0;
    if (miTurno) Sonidos::sonarAnimTiempo();
    lblTu->setTextColor(opaco(miTurno ? colores::verde : colores::blanco));
    lblContrario->setTextColor(opaco(miTurno ? colores::blanco : colores::verde));
    Utilidades::crearFicheroPlist("tiempo_anim.plist");
    Utilidades::mostrarAnimacion(this, "tiempo_anim", esSolo ? eng::Vec2(240, 418) : eng::Vec2(240, 410), 14, 0.02f,
                                 10);
    programar(RETRASO_BARRA, [this]() { mostrarImagenTiempo(); });
    schedule(&PantallaTableroBase::bajarTiempo, INTERVALO_RELOJ);
    rellenarCasillasRespuesta();
    if (miTurno) {
        teclado->setVisible(true);
        quitarMensajeTeclado();
    } else {
        teclado->setVisible(false);
        mostrarMensajeTeclado(MENSAJE_ESPERANDO);
    }
}

void PantallaTableroBase::mostrarImagenTiempo() {
    if (barraTiempo) barraTiempo->setVisible(true);
}

void PantallaTableroBase::programar(float segundos, std::function<void()> paso) {
    // The delay is an action with a tag rather than a timer, so a step still pending can be
    // dropped before paso runs.
    eng::Action* a = eng::Sequence::create(eng::DelayTime::create(segundos), eng::CallFunc::create(std::move(paso)));
    a->setTag(TAG_PASO);
    runAction(a);
}

// ------------------------------------------------------------------ the clock

void PantallaTableroBase::pasoDelReloj(float dt, const char* logFin, const char* textoCero, unsigned pulsos) {
    // The value before the step is kept so that crossing the 10 s mark can be recognised exactly
    // once.
    const float antes = tiempo;
    tiempo -= dt;
    if (tiempo > 0) {
        char texto[32];
        std::snprintf(texto, sizeof texto, "%.2f", static_cast<double>(tiempo));
        lblTiempo->setString(texto);
    } else {
        // A fixed text, since the last step normally overshoots and would show a negative figure.
        lblTiempo->setString(textoCero);
    }
    // From 10.005 to 9.995 the condition holds and the pulse starts; on the next step the earlier
    // value is already under 10, so no second pulse is added. If one long step goes from above 10
    // straight below 0, this branch takes it and the time-out follows on the next step.
    if (antes > AVISO_TIEMPO && tiempo <= AVISO_TIEMPO) {
        eng::log("parpadea el tiempo");
        eng::Sequence* pulso = eng::Sequence::create(
            eng::DelayTime::create(0.1f), eng::ScaleTo::create(0.1f, 2.0f), eng::ScaleTo::create(0.1f, 1.0f),
            eng::DelayTime::create(0.1f), eng::ScaleTo::create(0.1f, 2.0f), eng::ScaleTo::create(0.1f, 1.0f),
            eng::DelayTime::create(0.1f));
        // One pulse is seven parts of 0.1 s, 0.7 s in all, and a count of 0 repeats it for ever.
        // The casts give both branches the common type that the conditional operator needs.
        lblTiempo->runAction(pulsos > 0 ? static_cast<eng::Action*>(eng::Repeat::create(pulso, pulsos))
                                        : static_cast<eng::Action*>(eng::RepeatForever::create(pulso)));
    } else if (tiempo <= 0) {
        eng::log("%s", logFin);
        // A time-out takes the same path as the pass key. This branch is reached again on every
        // step while the clock runs and tiempo is not set anew.
        pasar();
    }
}

// ------------------------------------------------------------------ the keyboard message

void PantallaTableroBase::mostrarMensajeTeclado(const std::string& imagen) {
    visibleSize = eng::Director::instance().getVisibleSize();
    // Removed before the new image is tried, so at most one message is up; if the image cannot be
    // loaded, none is left and mensajeTeclado stays null.
    quitarMensajeTeclado();
    eng::Sprite* mensaje = eng::Sprite::create(imagen);
    if (!mensaje->hasImage()) return;
    // It stands on the bottom edge, over the keyboard.
    mensaje->setPosition(240, mensaje->getContentSize().height / 2);
    addChild(mensaje);
    // Starts transparent, otherwise the image would show at full strength before the fade begins.
    mensaje->setOpacity(0);
    mensaje->runAction(eng::FadeIn::create(0.3f));
    mensajeTeclado = mensaje;
}

void PantallaTableroBase::quitarMensajeTeclado() {
    if (!mensajeTeclado) return;
    mensajeTeclado->removeFromParentAndCleanup(true);
    // Clearing the pointer makes a second call harmless; ponerNuevaPregunta relies on this,
    // calling it whether or not a message is up.
    mensajeTeclado = nullptr;
}
