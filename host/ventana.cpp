#include "ventana.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "eng/director.h"
#include "eng/edit_box.h"
#include "eng/event.h"
#include "eng/log.h"
#include "eng/node.h"
#include "eng/scene.h"

namespace {

// The share of the display's usable area the window takes at most.
constexpr double kParteDePantalla = 0.92;

eng::Size diseno() {
    eng::Size d = eng::Director::instance().getDesignResolutionSize();
    if (!(d.width > 0) || !(d.height > 0)) d = eng::Size(480, 800);
    return d;
}

// The edit boxes the player can reach in the running scene, back to front.
std::vector<eng::EditBox*> cajasEnPantalla() {
    std::vector<eng::EditBox*> cajas;
    eng::Scene* escena = eng::Director::instance().getRunningScene();
    if (!escena || eng::Director::instance().isInTransition()) return cajas;
    escena->visitInDrawOrder([&](eng::Node* n) {
        if (auto* c = dynamic_cast<eng::EditBox*>(n); c && c->isRunning() && c->isVisibleInTree()) cajas.push_back(c);
    });
    return cajas;
}

// The box in front with the keyboard open, if any.
eng::EditBox* cajaConTeclado() {
    const std::vector<eng::EditBox*> cajas = cajasEnPantalla();
    for (auto it = cajas.rbegin(); it != cajas.rend(); ++it)
        if ((*it)->isKeyboardOpen()) return *it;
    return nullptr;
}

}  // namespace

struct Ventana::Sdl {
    SDL_Window* ventana = nullptr;
    SDL_Renderer* pintor = nullptr;
    SDL_Texture* textura = nullptr;
    ~Sdl() {
        if (textura) SDL_DestroyTexture(textura);
        if (pintor) SDL_DestroyRenderer(pintor);
        if (ventana) SDL_DestroyWindow(ventana);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

std::unique_ptr<Ventana> Ventana::abrir(const std::string& titulo, AvisoFondo fondo) {
    // Ctrl-C stays the host's: SDL turns no signal into a closed window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        eng::log("host: no window: %s", SDL_GetError());
        return nullptr;
    }
    auto sdl = std::make_unique<Sdl>();
    const eng::Size d = diseno();
    SDL_Rect util{0, 0, static_cast<int>(d.width), static_cast<int>(d.height)};
    if (SDL_GetDisplayUsableBounds(0, &util) != 0) SDL_GetDisplayBounds(0, &util);
    const double escala = std::min(kParteDePantalla * util.w / d.width, kParteDePantalla * util.h / d.height);
    const int ancho = std::max(1, static_cast<int>(std::lround(d.width * escala)));
    const int alto = std::max(1, static_cast<int>(std::lround(d.height * escala)));
    sdl->ventana = SDL_CreateWindow(titulo.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ancho, alto,
                                    SDL_WINDOW_RESIZABLE);
    if (!sdl->ventana) {
        eng::log("host: no window: %s", SDL_GetError());
        return nullptr;
    }
    sdl->pintor = SDL_CreateRenderer(sdl->ventana, -1, SDL_RENDERER_ACCELERATED);
    if (!sdl->pintor) sdl->pintor = SDL_CreateRenderer(sdl->ventana, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl->pintor) {
        eng::log("host: the window cannot be drawn: %s", SDL_GetError());
        return nullptr;
    }
    // The canvas keeps its shape in any window size, with black bands; mouse places come
    // in canvas pixels.
    SDL_RenderSetLogicalSize(sdl->pintor, static_cast<int>(d.width), static_cast<int>(d.height));
    // The renderer's pixels are 0x00RRGGBB words, SDL's RGB888.
    sdl->textura = SDL_CreateTexture(sdl->pintor, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     static_cast<int>(d.width), static_cast<int>(d.height));
    if (!sdl->textura) {
        eng::log("host: the window cannot be drawn: %s", SDL_GetError());
        return nullptr;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl->pintor, &info);
    eng::log("host: window %d x %d, drawn by %s", ancho, alto, info.name ? info.name : "?");
    SDL_StopTextInput();
    return std::unique_ptr<Ventana>(new Ventana(std::move(sdl), std::move(fondo)));
}

Ventana::Ventana(std::unique_ptr<Sdl> sdl, AvisoFondo fondo)
    : sdl_(std::move(sdl)),
      fondo_(std::move(fondo)),
      dibujo_(static_cast<int>(diseno().width), static_cast<int>(diseno().height)) {}

Ventana::~Ventana() = default;

bool Ventana::atender() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) raton(e.button.x, e.button.y, 0);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.state & SDL_BUTTON_LMASK) raton(e.motion.x, e.motion.y, 1);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) raton(e.button.x, e.button.y, 2);
            break;
        case SDL_KEYDOWN:
            if (!e.key.repeat || e.key.keysym.sym == SDLK_BACKSPACE) tecla(e.key.keysym.sym);
            break;
        case SDL_TEXTINPUT: texto(e.text.text); break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST:
                if (pulsado_) {
                    pulsado_ = false;
                    eng::Director::instance().getEventDispatcher()->touchCancelled(1, eng::Vec2());
                }
                if (fondo_) fondo_(true);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                if (fondo_) fondo_(false);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED: repintar_ = true; break;
            default: break;
            }
            break;
        default: break;
        }
    }
    teclado();
    return true;
}

// fase: 0 pressed, 1 dragged, 2 released.
void Ventana::raton(int x, int y, int fase) {
    const eng::Size d = diseno();
    const eng::Vec2 p(static_cast<float>(x) + 0.5f, d.height - static_cast<float>(y) - 0.5f);
    eng::EventDispatcher* eventos = eng::Director::instance().getEventDispatcher();
    if (fase == 0) {
        if (p.x < 0 || p.y < 0 || p.x > d.width || p.y > d.height) return;
        // A click on an edit box gives it the keyboard, as a tap does on a phone.
        const std::vector<eng::EditBox*> cajas = cajasEnPantalla();
        eng::EditBox* tocada = nullptr;
        for (auto it = cajas.rbegin(); it != cajas.rend() && !tocada; ++it)
            if ((*it)->getWorldBoundingBox().containsPoint(p)) tocada = *it;
        for (eng::EditBox* c : cajas)
            if (c != tocada) c->closeKeyboard();
        if (tocada) {
            tocada->openKeyboard();
            return;
        }
        pulsado_ = true;
        eventos->touchBegan(1, p);
    } else if (pulsado_ && fase == 1) {
        eventos->touchMoved(1, p);
    } else if (pulsado_ && fase == 2) {
        pulsado_ = false;
        eventos->touchEnded(1, p);
    }
}

void Ventana::tecla(int tecla) {
    eng::EditBox* caja = cajaConTeclado();
    if (caja) {
        if (tecla == SDLK_BACKSPACE) caja->deleteBackward();
        if (tecla == SDLK_RETURN || tecla == SDLK_KP_ENTER) caja->pressReturn();
        // On a phone the back key first closes the keyboard.
        if (tecla == SDLK_ESCAPE) caja->closeKeyboard();
        return;
    }
    if (tecla == SDLK_ESCAPE || tecla == SDLK_AC_BACK) {
        eng::EventDispatcher* eventos = eng::Director::instance().getEventDispatcher();
        eventos->keyPressed(eng::KeyCode::BACK);
        eventos->keyReleased(eng::KeyCode::BACK);
    }
}

void Ventana::texto(const char* utf8) {
    if (eng::EditBox* caja = cajaConTeclado()) caja->typeText(utf8);
}

// Text input runs while a box has the keyboard, so typing elsewhere types nothing.
void Ventana::teclado() {
    const bool quiere = cajaConTeclado() != nullptr;
    if (quiere == escribiendo_) return;
    escribiendo_ = quiere;
    if (quiere) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

void Ventana::mostrar(eng::Node* escena) {
    if (dibujo_.draw(escena)) {
        SDL_UpdateTexture(sdl_->textura, nullptr, dibujo_.pixels(), dibujo_.stride());
        repintar_ = true;
    }
    if (!repintar_) return;
    repintar_ = false;
    SDL_SetRenderDrawColor(sdl_->pintor, 0, 0, 0, 255);
    SDL_RenderClear(sdl_->pintor);
    SDL_RenderCopy(sdl_->pintor, sdl_->textura, nullptr, nullptr);
    SDL_RenderPresent(sdl_->pintor);
}
