// Real input and the screen, for the real-window benchmark (bench/ventana.mjs):
// sends pointer and keyboard events through the display server's test
// extension and reads regions of the screen back, so that a measure runs from
// the moment the server has taken the input to the moment a region of the
// screen shows something else. Reads one command a line on standard input and
// answers one line on standard output. Coordinates are of the root window.
//
//   mide T Q N x y w h ... ACCIONES the input, then for each of the N regions the ms
//                                   until it first differs from what it showed before
//                                   it, and until its last change before Q ms without
//                                   any, all within T ms (-1 -1 when nothing changed)
//   estable Q T x y w h             waits until the region has not changed for Q ms;
//                                   ms waited, -1 after T ms
//   guarda K x y w h                keeps what the region shows under the name K
//   difiere K                       how many pixels of region K differ from what was kept
//   haz ACCIONES                    the input alone
//
// ACCIONES: m x y (pointer to), b N / s N (press / release button N), c N (click),
// k KEYSYM (press and release a key), K KEYSYM / U KEYSYM (press / release a key),
// p MS (pause).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Reloj = std::chrono::steady_clock;

Display* pantalla = nullptr;

// A region of the screen read through shared memory.
class Zona {
 public:
  Zona(int x, int y, int w, int h) : x_(x), y_(y) {
    imagen_ = XShmCreateImage(pantalla, DefaultVisual(pantalla, 0), DefaultDepth(pantalla, 0), ZPixmap, nullptr,
                              &shm_, w, h);
    shm_.shmid = shmget(IPC_PRIVATE, imagen_->bytes_per_line * imagen_->height, IPC_CREAT | 0600);
    shm_.shmaddr = imagen_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    shm_.readOnly = False;
    XShmAttach(pantalla, &shm_);
    XSync(pantalla, False);
    shmctl(shm_.shmid, IPC_RMID, nullptr);
    leer();
  }
  ~Zona() {
    XShmDetach(pantalla, &shm_);
    XDestroyImage(imagen_);
    shmdt(shm_.shmaddr);
  }
  Zona(const Zona&) = delete;
  Zona& operator=(const Zona&) = delete;

  // Reads the screen; true when it differs from the previous reading.
  bool leer() {
    XShmGetImage(pantalla, DefaultRootWindow(pantalla), imagen_, x_, y_, AllPlanes);
    const std::size_t n = std::size_t(imagen_->bytes_per_line) * imagen_->height;
    const bool distinta = anterior_.size() == n && std::memcmp(anterior_.data(), imagen_->data, n) != 0;
    anterior_.assign(imagen_->data, imagen_->data + n);
    return distinta;
  }
  // Pixels that differ from another reading of the same size.
  long diferencias(const std::vector<char>& otra) const {
    long n = 0;
    const int paso = imagen_->bits_per_pixel / 8;
    for (std::size_t i = 0; i + paso <= otra.size() && i + paso <= anterior_.size(); i += paso)
      if (std::memcmp(&otra[i], &anterior_[i], 3) != 0) ++n;
    return n;
  }
  const std::vector<char>& lectura() const { return anterior_; }

 private:
  int x_, y_;
  XImage* imagen_ = nullptr;
  XShmSegmentInfo shm_{};
  std::vector<char> anterior_;
};

double ms(Reloj::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void dormir(double milis) {
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(milis));
}

// Runs the input actions left in the stream; false on a word it does not know.
bool acciones(std::istringstream& entrada) {
  std::string accion;
  while (entrada >> accion) {
    if (accion == "m") {
      int x = 0, y = 0;
      entrada >> x >> y;
      XTestFakeMotionEvent(pantalla, -1, x, y, 0);
    } else if (accion == "b" || accion == "s" || accion == "c") {
      unsigned boton = 1;
      entrada >> boton;
      if (accion != "s") XTestFakeButtonEvent(pantalla, boton, True, 0);
      if (accion != "b") XTestFakeButtonEvent(pantalla, boton, False, 0);
    } else if (accion == "k" || accion == "K" || accion == "U") {
      std::string nombre;
      entrada >> nombre;
      const KeyCode tecla = XKeysymToKeycode(pantalla, XStringToKeysym(nombre.c_str()));
      if (tecla == 0) return false;
      if (accion != "U") XTestFakeKeyEvent(pantalla, tecla, True, 0);
      if (accion != "K") XTestFakeKeyEvent(pantalla, tecla, False, 0);
    } else if (accion == "p") {
      double milis = 0;
      entrada >> milis;
      XSync(pantalla, False);
      dormir(milis);
    } else {
      return false;
    }
  }
  XSync(pantalla, False);
  return true;
}

std::unique_ptr<Zona> region(std::istringstream& entrada) {
  int x = 0, y = 0, w = 0, h = 0;
  entrada >> x >> y >> w >> h;
  if (w <= 0 || h <= 0) return nullptr;
  return std::make_unique<Zona>(x, y, w, h);
}

std::string mide(std::istringstream& entrada) {
  double limite = 0, quieto = 0;
  int n = 0;
  entrada >> limite >> quieto >> n;
  std::vector<std::unique_ptr<Zona>> regiones;
  for (int i = 0; i < n; ++i) {
    regiones.push_back(region(entrada));
    if (!regiones.back()) return "error región";
  }
  for (auto& r : regiones) r->leer();
  if (!acciones(entrada)) return "error acción";
  const auto inicio = Reloj::now();
  std::vector<double> primero(n, -1), ultimo(n, -1);
  const auto terminada = [&](int i) {
    const double ahora = ms(Reloj::now() - inicio);
    return ahora >= limite || (primero[i] >= 0 && ahora - ultimo[i] >= quieto);
  };
  for (;;) {
    bool todas = true;
    for (int i = 0; i < n; ++i) {
      if (terminada(i)) continue;
      todas = false;
      if (!regiones[i]->leer()) continue;
      ultimo[i] = ms(Reloj::now() - inicio);
      if (primero[i] < 0) primero[i] = ultimo[i];
    }
    if (todas) break;
    dormir(1);
  }
  std::ostringstream salida;
  salida.setf(std::ios::fixed);
  salida.precision(1);
  for (int i = 0; i < n; ++i) salida << primero[i] << ' ' << ultimo[i] << ' ';
  return salida.str();
}

std::string estable(std::istringstream& entrada) {
  double quieto = 0, limite = 0;
  entrada >> quieto >> limite;
  auto r = region(entrada);
  if (!r) return "error región";
  const auto inicio = Reloj::now();
  auto cambio = inicio;
  while (ms(Reloj::now() - cambio) < quieto) {
    if (ms(Reloj::now() - inicio) > limite) return "-1";
    if (r->leer()) cambio = Reloj::now();
    dormir(5);
  }
  return std::to_string(long(ms(Reloj::now() - inicio)));
}

}  // namespace

int main() {
  pantalla = XOpenDisplay(nullptr);
  int evento = 0, error = 0, mayor = 0, menor = 0;
  if (!pantalla || !XTestQueryExtension(pantalla, &evento, &error, &mayor, &menor) || !XShmQueryExtension(pantalla)) {
    std::fprintf(stderr, "sin pantalla con XTEST y MIT-SHM\n");
    return 1;
  }
  std::map<std::string, std::unique_ptr<Zona>> guardadas;
  std::map<std::string, std::vector<char>> lecturas;
  std::string linea;
  while (std::getline(std::cin, linea)) {
    std::istringstream entrada(linea);
    std::string orden;
    entrada >> orden;
    std::string respuesta;
    if (orden == "mide") {
      respuesta = mide(entrada);
    } else if (orden == "estable") {
      respuesta = estable(entrada);
    } else if (orden == "guarda") {
      std::string nombre;
      entrada >> nombre;
      guardadas[nombre] = region(entrada);
      respuesta = guardadas[nombre] ? "ok" : "error región";
      if (guardadas[nombre]) lecturas[nombre] = guardadas[nombre]->lectura();
    } else if (orden == "difiere") {
      std::string nombre;
      entrada >> nombre;
      if (!guardadas.count(nombre)) {
        respuesta = "error nombre";
      } else {
        guardadas[nombre]->leer();
        respuesta = std::to_string(guardadas[nombre]->diferencias(lecturas[nombre]));
      }
    } else if (orden == "haz") {
      respuesta = acciones(entrada) ? "ok" : "error acción";
    } else {
      respuesta = "error orden";
    }
    std::cout << respuesta << std::endl;
  }
  XCloseDisplay(pantalla);
  return 0;
}
