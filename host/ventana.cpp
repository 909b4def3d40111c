#include "ventana.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "eng/director.h"
#include "eng/log.h"
#include "eng/node.h"

namespace {

// The share of the display's usable area the window takes at most.
constexpr double kParteDePantalla = 0.92;

eng::Size diseno() { return Entrada::diseno(); }

}  // namespace

// Owns the SDL objects. The texture goes before its renderer and the renderer before its window;
// null members are those an unfinished opening never reached. It must be created only after the
// video subsystem has started, since its destructor always shuts that down.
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
    // SDL reads this hint when a texture is created, so it has to come before the canvas texture.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        eng::log("host: no window: %s", SDL_GetError());
        return nullptr;
    }
    auto sdl = std::make_unique<Sdl>();
    const eng::Size d = diseno();
    // The canvas size stands in if neither display query answers.
    SDL_Rect util{0, 0, static_cast<int>(d.width), static_cast<int>(d.height)};
    if (SDL_GetDisplayUsableBounds(0, &util) != 0) SDL_GetDisplayBounds(0, &util);
    // The smaller ratio wins, so the whole canvas fits. With 1920 x 1040 usable and a 480 x 800
    // canvas the ratios are 3.68 and 1.196, which gives a window of 574 x 957.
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
    // Without an accelerated renderer, SDL's software one still shows the picture.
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
    // SDL may start with text input on; turning it off matches escribiendo_, which begins false.
    SDL_StopTextInput();
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<Ventana>(new Ventana(std::move(sdl), std::move(fondo)));
}

Ventana::Ventana(std::unique_ptr<Sdl> sdl, AvisoFondo fondo)
    : sdl_(std::move(sdl)),
      fondo_(std::move(fondo)),
      dibujo_(static_cast<int>(diseno().width), static_cast<int>(diseno().height)) {}

// Defined here, where Sdl is a complete type, as unique_ptr needs in order to delete it.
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
            // A window without the focus is still on show and keeps playing (another
            // game's window beside it, say); only a touch under way ends.
            case SDL_WINDOWEVENT_FOCUS_LOST:
                eng::log("host: the window lost the focus");
                entrada_.cancelar();
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: eng::log("host: the window has the focus"); break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN: verSiSeMuestra(); break;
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

// The background is the window out of sight. Decided by the window's state now, not by
// the event: a window being opened reports itself hidden for a moment before it shows,
// and that is no trip to the background.
void Ventana::verSiSeMuestra() {
    const bool oculta = (SDL_GetWindowFlags(sdl_->ventana) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
    if (oculta) {
        entrada_.cancelar();
    } else {
        repintar_ = true;
    }
    if (fondo_) fondo_(oculta);
}

// fase: 0 pressed, 1 dragged, 2 released.
void Ventana::raton(int x, int y, int fase) {
    const eng::Size d = diseno();
    // Aims at the pixel's centre and turns y upwards: on an 800-high canvas, row 0 becomes 799.5
    // and row 799 becomes 0.5.
    const eng::Vec2 p(static_cast<float>(x) + 0.5f, d.height - static_cast<float>(y) - 0.5f);
    if (fase == 0) {
        entrada_.pulsar(p);
    } else if (fase == 1) {
        entrada_.arrastrar(p);
    } else {
        entrada_.soltar(p);
    }
}

void Ventana::tecla(int tecla) {
    // Only editing and back keys are handled here; characters arrive as text events, already
    // composed by the keyboard layout.
    if (tecla == SDLK_BACKSPACE) entrada_.borrar();
    if (tecla == SDLK_RETURN || tecla == SDLK_KP_ENTER) entrada_.intro();
    if (tecla == SDLK_ESCAPE || tecla == SDLK_AC_BACK) entrada_.atras();
}

void Ventana::texto(const char* utf8) { entrada_.escribir(utf8); }

// Text input runs while a box has the keyboard, so typing elsewhere types nothing.
void Ventana::teclado() {
    const bool quiere = Entrada::cajaConTeclado() != nullptr;
    // SDL is told only when the state changes, not at every frame.
    if (quiere == escribiendo_) return;
    escribiendo_ = quiere;
    if (quiere) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

void Ventana::mostrar(eng::Node* escena) {
    // The texture is uploaded only when draw reports a new picture; a repaint for the window's
    // sake reuses the one already there.
    if (dibujo_.draw(escena)) {
        SDL_UpdateTexture(sdl_->textura, nullptr, dibujo_.pixels(), dibujo_.stride());
        repintar_ = true;
    }
    if (!repintar_) return;
    repintar_ = false;
    SDL_SetRenderDrawColor(sdl_->pintor, 0, 0, 0, 255);
    // Clearing also paints the bands around the canvas, and the back buffer cannot be relied on
    // after a present, so each repaint starts from black.
    SDL_RenderClear(sdl_->pintor);
    SDL_RenderCopy(sdl_->pintor, sdl_->textura, nullptr, nullptr);
    SDL_RenderPresent(sdl_->pintor);
}
