/*
 * Turns command lines from a descriptor into calls on Entrada and writes the answers to a stdio
 * stream. Bytes gather in a buffer until a line feed completes a line; each whole line is then
 * parsed, run and answered before the next one is cut. The screen description is built apart, by
 * walking the running scene, and goes out ahead of its "ok". Reading never waits, so the caller
 * can do this between two frames, and "ok" says the call was made, not that a frame has run since.
 */
#include "mando.h"

#include <cxxabi.h>
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <typeinfo>

#include "eng/director.h"
#include "eng/edit_box.h"
#include "eng/label.h"
#include "eng/node.h"
#include "eng/scene.h"
#include "eng/sprite.h"

namespace {

// A command line longer than this is no command of ours: it is dropped whole.
constexpr std::size_t kLineaMaxima = 4096;

// typeid on a reference gives the object's own class, not eng::Node. The readable name comes in
// malloc'ed memory, hence std::free as the deleter; when demangling fails the raw name is used.
std::string nombreDeClase(const eng::Node& n) {
    int estado = 0;
    std::unique_ptr<char, void (*)(void*)> nombre(abi::__cxa_demangle(typeid(n).name(), nullptr, nullptr, &estado),
                                                   std::free);
    return estado == 0 && nombre ? nombre.get() : typeid(n).name();
}

// Keeps one item to one output line: "a\r\nb" loses its carriage return, and its line feed becomes
// a backslash and an n.
std::string enUnaLinea(const std::string& texto) {
    std::string out;
    for (char c : texto) {
        if (c == '\n') {
            out += "\\n";
        } else if (c != '\r') {
            out += c;
        }
    }
    return out;
}

void lugar(std::ostringstream& o, const char* clase, const eng::Node& n, const std::string& texto) {
    const eng::Size s = n.getContentSize();
    // The centre in the node's own space, (50, 20) for a 100 by 40 node, taken to world space.
    const eng::Vec2 c = n.convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2));
    o << clase << ' ' << std::lround(c.x) << ' ' << std::lround(c.y) << ' ' << enUnaLinea(texto) << '\n';
}

// "x y" as two numbers and nothing else.
bool leerPunto(std::istringstream& in, eng::Vec2& p) {
    double x = 0, y = 0;
    if (!(in >> x >> y)) return false;
    std::string resto;
    // A third word spoils the point: "10 20" passes, "10 20 30" does not. p is written only on
    // success.
    if (in >> resto) return false;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    p = eng::Vec2(static_cast<float>(x), static_cast<float>(y));
    return true;
}

}  // namespace

Mando::Mando(int fd, std::FILE* salida) : fd_(fd), salida_(salida) {}

bool Mando::atender() {
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        // A zero timeout makes poll answer at once, so the read below finds data or the end of the
        // stream and does not hold up the frame.
        const int n = ::poll(&p, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;  // nothing more for now
        char buf[4096];
        const ssize_t leido = ::read(fd_, buf, sizeof buf);
        if (leido < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (leido <= 0) return false;
        pendiente_.append(buf, static_cast<std::size_t>(leido));
        std::size_t fin;
        while ((fin = pendiente_.find('\n')) != std::string::npos) {
            const std::string linea = pendiente_.substr(0, fin);
            pendiente_.erase(0, fin + 1);
            ejecutar(linea);
        }
        if (pendiente_.size() > kLineaMaxima) {
            pendiente_.clear();
            responder("error line too long");
        }
    }
}

void Mando::ejecutar(const std::string& entrada) {
    std::string linea = entrada;
    // Lets lines that end in CR LF work too.
    if (!linea.empty() && linea.back() == '\r') linea.pop_back();
    std::istringstream in(linea);
    std::string orden;
    if (!(in >> orden)) return;
    eng::Vec2 p;
    if (orden == "tap") {
        if (!leerPunto(in, p)) return responder("error tap takes X Y");
        entrada_.pulsar(p);
        entrada_.soltar(p);
    } else if (orden == "back") {
        entrada_.atras();
    } else if (orden == "type") {
        // Only blanks can precede the command word, so the first "type" found is the command
        // itself. One separator is skipped and further blanks are kept: "type  hi" with two spaces
        // types " hi", and a bare "type" gives an empty text.
        const std::size_t desde = linea.find("type") + 4;
        std::string texto = desde < linea.size() ? linea.substr(desde + 1) : "";
        if (!Entrada::cajaConTeclado()) return responder("error no edit box has the keyboard");
        entrada_.escribir(texto);
    } else if (orden == "erase") {
        entrada_.borrar();
    } else if (orden == "enter") {
        entrada_.intro();
    } else if (orden == "screen") {
        std::fputs(describirPantalla().c_str(), salida_);
    } else {
        return responder("error unknown command " + orden);
    }
    responder("ok");
}

void Mando::responder(const std::string& texto) {
    std::fputs(texto.c_str(), salida_);
    std::fputc('\n', salida_);
    std::fflush(salida_);
}

std::string Mando::describirPantalla() {
    std::ostringstream o;
    eng::Director& director = eng::Director::instance();
    eng::Scene* escena = director.getRunningScene();
    if (!escena || director.isInTransition() || escena->getChildren().empty()) {
        o << "screen -\n";
        return o.str();
    }
    // The name is that of the scene's first child, not of the scene; the check above guarantees
    // there is one.
    o << "screen " << nombreDeClase(*escena->getChildren().front()) << '\n';
    escena->visitInDrawOrder([&o](eng::Node* n) {
        if (!n->isRunning() || !n->isVisibleInTree()) return;
        if (auto* l = dynamic_cast<eng::Label*>(n)) {
            if (!l->getString().empty()) lugar(o, "label", *l, l->getString());
        } else if (auto* s = dynamic_cast<eng::Sprite*>(n)) {
            lugar(o, "image", *s, s->getFrameName().empty() ? s->getImageName() : s->getFrameName());
        } else if (auto* b = dynamic_cast<eng::EditBox*>(n)) {
            lugar(o, "box", *b, b->getDisplayedText());
        }
    });
    return o.str();
}
